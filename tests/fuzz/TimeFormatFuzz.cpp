// The time-of-day parser: whatever it accepts reads as the digits written, and the time it
// gives comes back unchanged through both display patterns.
#include "FuzzTarget.h"

#include "timing/TimeFormat.h"

#include <array>
#include <optional>

namespace {

// Locales whose morning and afternoon words differ in script and length.
const std::array<QLocale, 6> &locales()
{
    static const std::array<QLocale, 6> all = {
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Korean),
        QLocale(QLocale::Arabic, QLocale::Egypt),         QLocale(QLocale::German),
        QLocale(QLocale::Chinese, QLocale::China),        QLocale::c(),
    };
    return all;
}

// The three numbers exactly as written, with no range check, so "100:00:00" gives an hour of 100.
struct Clock
{
    int hour;
    int minute;
    int second;
};

// Reads a run of ASCII digits starting at at and moves at past it; returns -1 when no such digit
// is there, so "0" gives 0 and stays apart from a missing number. From "07:" at 0 it gives 7 and
// leaves at on the colon.
int asciiNumber(const QString &text, qsizetype &at)
{
    int value = -1;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        value = (value < 0 ? 0 : value * 10) + (text[at].unicode() - u'0');
        ++at;
    }
    return value;
}

// The "h:m:s" written at the start of the text in ASCII digits, read without the parser.
std::optional<Clock> writtenClock(const QString &text)
{
    // isDigit also accepts digits of other scripts, so the skip stops there too; asciiNumber then
    // finds no ASCII digit and the result is empty, which the check after parsing turns into a
    // demand that accepted times use ASCII digits.
    qsizetype at = 0;
    while (at < text.size() && !text[at].isDigit())
        ++at;
    Clock clock{};
    int *parts[] = {&clock.hour, &clock.minute, &clock.second};
    // The hour comes first, and each later part needs a ':' right before it; whatever follows the
    // seconds, such as " PM", is left unread.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != u':')
                return std::nullopt;
            ++at;
        }
        *parts[i] = asciiNumber(text, at);
        if (*parts[i] < 0)
            return std::nullopt;
    }
    return clock;
}

// The first byte picks the locale in the fuzz target, and the rest is the text.
QByteArray seed(int locale, const char *text)
{
    return QByteArray(1, char(locale)) + QByteArray(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no byte to pick a locale with.
    if (size == 0)
        return 0;
    // The first byte modulo the six locales, so byte 4 and byte 10 both pick the fifth.
    const QLocale &locale = locales()[data[0] % locales().size()];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const std::optional<QTime> time = TimeFormat::parse(text, locale);
    // For both patterns, rerendering twice must give what rerendering once gave, and text the
    // parser rejects must come back unchanged.
    for (bool twentyFourHour : {true, false}) {
        const QString once = TimeFormat::rerender(text, twentyFourHour, locale);
        FUZZ_CHECK(TimeFormat::rerender(once, twentyFourHour, locale) == once);
        FUZZ_CHECK(time.has_value() || once == text);
    }
    if (!time)
        return 0;

    // Any accepted time must be valid and carry no milliseconds.
    FUZZ_CHECK(time->isValid() && time->msec() == 0);
    const std::optional<Clock> written = writtenClock(text);
    FUZZ_CHECK(written.has_value());
    FUZZ_CHECK(written->minute == time->minute() && written->second == time->second());
    // Hours compare modulo 12 because the written hour may be in 12-hour form: 12 and 0 both give
    // 0, and 7 written with "pm" and 19 both give 7.
    FUZZ_CHECK(written->hour % 12 == time->hour() % 12);

    for (bool twentyFourHour : {true, false}) {
        // Formatting in either pattern and parsing again in the same locale must return the very
        // same time.
        const QString shown = TimeFormat::format(*time, twentyFourHour, locale);
        FUZZ_CHECK(TimeFormat::parse(shown, locale) == time);
    }
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    tunora::fuzz::Corpus corpus;
    // Seeds cover accepted times, the edges 23:59:59 and 24:00:00, out-of-range fields, a wrong
    // suffix, and spacing and words of the other locales.
    corpus.seeds = {
        seed(0, "10:00:00 AM"),
        seed(0, "12:00:00 am"),
        seed(0, "12:59:59 PM"),
        seed(0, "  7:05:09pm  "),
        seed(0, "23:59:59"),
        seed(0, "24:00:00"),
        seed(0, "13:00:00 PM"),
        seed(0, "1:2:3"),
        seed(0, "10:60:00"),
        seed(0, "100:00:00"),
        seed(0, "10:00:00 XM"),
        seed(1, "10:00:00 \xec\x98\xa4\xec\xa0\x84"),
        seed(2, "10:00:00 \xd9\x85"),
        seed(2, "\xd9\xa1\xd9\xa2:\xd9\xa3\xd9\xa4:\xd9\xa5\xd9\xa6"),
        seed(4, "10:00:00 \xe4\xb8\x8b\xe5\x8d\x88"),
        seed(5, "\t10:00:00\xc2\xa0PM\n"),
    };
    // Splice fragments: separators, suffixes in both cases, digits at the edges of hour and minute
    // ranges, and words, spaces and digits from the other locales.
    corpus.tokens = {":",
                     " ",
                     "AM",
                     "PM",
                     "am",
                     "pm",
                     "0",
                     "1",
                     "2",
                     "5",
                     "9",
                     "12",
                     "59",
                     "\xec\x98\xa4\xec\xa0\x84",
                     "\xd9\x85",
                     "\xe4\xb8\x8a\xe5\x8d\x88",
                     "\xc2\xa0",
                     "\xd9\xa3",
                     "\xef\xbc\x91",
                     "\t",
                     "\n"};
    return corpus;
}
