// The timing file parser: any bytes give events of one line each, and writing the events
// out and reading them again gives the same events.
#include "FuzzTarget.h"

#include "timing/TimingFile.h"

namespace {

// A path as long as the system takes, the time and the target.
constexpr qsizetype kLongestLine = 4096 + 64;

bool isField(const QString &field)
{
    return !field.contains(u'\r') && !field.contains(u'\n') && !field.contains(u';');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qint64 leftOut = 0;
    const QList<TimingEvent> events = TimingFile::parse(bytes, &leftOut);

    // Every event comes from a line of its own holding at least one ";".
    const qsizetype lineEnds = bytes.count('\r') + bytes.count('\n');
    FUZZ_CHECK(events.size() + leftOut <= lineEnds + 1);
    FUZZ_CHECK(events.size() <= bytes.count(';'));
    FUZZ_CHECK(leftOut * kLongestLine < bytes.size() || leftOut == 0);
    for (const TimingEvent &event : events)
        FUZZ_CHECK(isField(event.time) && isField(event.path) && isField(event.target));

    // Written as UTF-8, a line of the code page can grow past the limit; the others come
    // back as they were.
    QList<TimingEvent> kept;
    for (const TimingEvent &event : events)
        if (TimingFile::serialize({event}).size() - 2 <= kLongestLine)
            kept.append(event);
    const QByteArray written = TimingFile::serialize(events);
    FUZZ_CHECK(written.count("\r\n") == events.size());
    qint64 writtenLeftOut = 0;
    FUZZ_CHECK(TimingFile::parse(written, &writtenLeftOut) == kept);
    FUZZ_CHECK(writtenLeftOut == events.size() - kept.size());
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
        "\xef\xbb\xbf\xef\xbb\xbf"
        "10:00:00;p;Ads\r\n\xef\xbb\xbf;\xef\xbb\xbf\r\n",
        "\xff\xfe;bad \xc3 utf-8;\xe2\x82\r\n",
        "12:00:00;C:\\Listes\\\xe9t\xe9.m3u;Music\r\n",
        QByteArray("nul\0inside;path\0;Ads\r\n", 23),
        "12:00:00;" + QByteArray(4150, '\xe9') + ";Ads\r\n",
        "12:00:00;" + QByteArray(5000, 'p') + ";Ads\r\n13:00:00;q;Music",
    };
    corpus.tokens = {";",        "\r",       "\n",           "\r\n",  ":",
                     " AM",      " PM",      "Ads",          "Music", "/music/x.mp3",
                     "12:00:00", "\xc3\xa9", "\xef\xbb\xbf", "\xff",  "\xe9"};
    return corpus;
}
