// The timing file parser: any bytes give events of one line each, and writing the events
// out and reading them again gives the same events.
#include "FuzzTarget.h"

#include "timing/TimingFile.h"

namespace {

bool isField(const QString &field)
{
    // Only a carriage return ends a line; a line feed on its own is part of the text.
    return !field.contains(u'\r') && !field.contains(u';');
}

// A U+FEFF that starts the file is read as a byte-order mark, so the first event's time
// cannot start with one.
QList<TimingEvent> withoutLeadingBom(QList<TimingEvent> events)
{
    if (!events.isEmpty() && events.first().time.startsWith(QChar(0xfeff)))
        events.first().time.remove(0, 1);
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<TimingEvent> events = TimingFile::parse(bytes);

    // Every event comes from a line of its own holding at least one ";".
    FUZZ_CHECK(events.size() <= bytes.count('\r') + 1);
    FUZZ_CHECK(events.size() <= bytes.count(';'));
    for (const TimingEvent &event : events)
        FUZZ_CHECK(isField(event.time) && isField(event.path) && isField(event.target));

    const QByteArray written = TimingFile::serialize(events);
    FUZZ_CHECK(written.count("\r\n") == events.size());
    FUZZ_CHECK(TimingFile::parse(written) == withoutLeadingBom(events));
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    tunora::fuzz::Corpus corpus;
    corpus.seeds = {
        "",
        "10:00:00 AM;/music/news.mp3;Ads\r\n",
        "22:30:00;/music/a b.mp3;Music\r\n07:00:00;/jingles/id.mp3\r\n",
        "no separator\r\n\r\n;\r\n;;\r\n;;;;\r\n",
        "1:2:3;p;t\nLF only;p\rCR only;p\r\n\n",
        "\xef\xbb\xbf"
        "10:00:00;/m\xc3\xa9t\xc3\xa9o.mp3;Ads",
        "\xff\xfe;bad \xc3 utf-8;\xe2\x82\r\n",
        QByteArray("nul\0inside;path\0;Ads\r\n", 23),
    };
    corpus.tokens = {";",        "\r",       "\n",           "\r\n",  ":",
                     " AM",      " PM",      "Ads",          "Music", "/music/x.mp3",
                     "12:00:00", "\xc3\xa9", "\xef\xbb\xbf", "\xff"};
    return corpus;
}
