/*
 * Checks how TimeFormat renders and reads times of day, in the 24-hour pattern and in the 12-hour
 * pattern with the locale's AM/PM words. Fixed tables pin exact outputs and the texts that are
 * accepted or rejected. readByPattern is a regular-expression reference, and random texts built
 * from pieces must read the same way through it and through parse, under both an English and a
 * Korean locale. Further tests cover TimeWords, which must render and read exactly as TimeFormat
 * does, rerendering between the patterns, due times built from a clock time plus a preload, and
 * the caption that selects the 24-hour pattern.
 */
#include "timing/TimeFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

namespace {

// US English is used so that the locale's AM/PM words are the plain "AM" and "PM" that the
// expected strings are written with.
const QLocale english(QLocale::English, QLocale::UnitedStates);

struct FormatCase
{
    QTime time;
    bool twentyFourHour;
    const char *expected;
};

TEST(TimeFormat, FormatsBothPatterns)
{
    // Midnight and noon are the edges of the 12-hour pattern: hour 0 renders as 12 AM and hour 12
    // as 12 PM. Hours are padded to two digits, so 1 PM gives "01", not "1".
    const FormatCase cases[] = {
        {QTime(13, 5, 9), true, "13:05:09"},       {QTime(13, 5, 9), false, "01:05:09 PM"},
        {QTime(0, 0, 0), true, "00:00:00"},        {QTime(0, 0, 0), false, "12:00:00 AM"},
        {QTime(12, 0, 0), false, "12:00:00 PM"},   {QTime(11, 59, 59), false, "11:59:59 AM"},
        {QTime(23, 59, 59), false, "11:59:59 PM"}, {QTime(1, 0, 0), false, "01:00:00 AM"},
    };
    // The streamed time names the failing case in the test output.
    for (const FormatCase &c : cases)
        EXPECT_EQ(TimeFormat::format(c.time, c.twentyFourHour, english),
                  QString::fromLatin1(c.expected))
            << c.time.toString().toStdString();
}

TEST(TimeFormat, TwelveHourPatternUsesTheLocaleWords)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    const QString text = TimeFormat::format(QTime(15, 0, 0), false, korean);
    // The PM word comes from the locale and is not written out, so this holds for whatever word Qt
    // supplies for Korean. 15:00 renders as "03:00:00", one space, then that word, and parse must
    // read it back.
    EXPECT_EQ(text, QStringLiteral("03:00:00 ") + korean.pmText());
    EXPECT_EQ(TimeFormat::parse(text, korean), QTime(15, 0, 0));
}

struct ParseCase
{
    const char *text;
    std::optional<QTime> expected;
};

TEST(TimeFormat, ParsesBothPatternsAndRejectsTheRest)
{
    // Accepted: one-digit fields, lowercase words and surrounding spaces. Rejected: hour 24, 13
    // with a word, a minute or second of 60, only two fields, an unknown word, empty text, a word
    // with no digits and a leading sign.
    const ParseCase cases[] = {
        {"13:05:09", QTime(13, 5, 9)},
        {"01:05:09 PM", QTime(13, 5, 9)},
        {"1:05:09 pm", QTime(13, 5, 9)},
        {"12:00:00 AM", QTime(0, 0, 0)},
        {"12:00:00 PM", QTime(12, 0, 0)},
        {"12:30:00 am", QTime(0, 30, 0)},
        {"00:00:00", QTime(0, 0, 0)},
        {"7:3:1", QTime(7, 3, 1)},
        {" 09:00:00 AM ", QTime(9, 0, 0)},
        {"24:00:00", std::nullopt},
        {"13:00:00 PM", std::nullopt},
        {"10:60:00", std::nullopt},
        {"10:00:60", std::nullopt},
        {"10:00", std::nullopt},
        {"10:00:00 XM", std::nullopt},
        {"", std::nullopt},
        {"noon", std::nullopt},
        {"-5:00:00 PM", std::nullopt},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(TimeFormat::parse(QString::fromLatin1(c.text), english), c.expected) << c.text;
}

// The shapes every timing file and the list write are read by a short path; the others by the
// full pattern. Both must read a text alike, also at the edge between them.
TEST(TimeFormat, PlainAndUnusualShapesReadAlike)
{
    // The word may touch the seconds or be set off by several spaces, a tab or a trailing newline.
    // A split word, a three-digit field and trailing punctuation are rejected. "00:00:00 AM" reads
    // as midnight, so hour 0 is allowed with AM.
    const ParseCase cases[] = {
        {"12:00:00 PM", QTime(12, 0, 0)},  {"12:00:00PM", QTime(12, 0, 0)},
        {"12:00:00  PM", QTime(12, 0, 0)}, {"12:00:00\tpm", QTime(12, 0, 0)},
        {"12:00:00 PM ", QTime(12, 0, 0)}, {"\t12:00:00 PM", QTime(12, 0, 0)},
        {"12:00:00 P M", std::nullopt},    {"12:00:000", std::nullopt},
        {"123:00:00", std::nullopt},       {"12:00:00 ", QTime(12, 0, 0)},
        {"1:2:3 am", QTime(1, 2, 3)},      {"01:02:03 Am", QTime(1, 2, 3)},
        {"00:00:00 AM", QTime(0, 0, 0)},   {"12:00:00 AMX", std::nullopt},
        {"12:00:00 ~", std::nullopt},      {"12:00:00 PM\n", QTime(12, 0, 0)},
        {"12:0:00 pm", QTime(12, 0, 0)},   {"9:59:59", QTime(9, 59, 59)},
        {"09:5:59 PM", QTime(21, 5, 59)},  {"13:00:00 AM", std::nullopt},
        {"12:00:00 :", std::nullopt},      {"12:00:00 AM:", std::nullopt},
    };
    // Tabs and newlines are percent-encoded so that the failure message stays on one line.
    for (const ParseCase &c : cases)
        EXPECT_EQ(TimeFormat::parse(QString::fromLatin1(c.text), english), c.expected)
            << QByteArray(c.text).toPercentEncoding().toStdString();
}

// The time read by the full pattern alone, as a reference for texts of every shape.
std::optional<QTime> readByPattern(const QString &text, const QLocale &locale)
{
    // Each field has one or two digits, followed optionally by a word that starts at the first
    // non-space after the seconds. The leading \s* lets the word touch the seconds, as in
    // "12:00:00PM", and the lazy .*? before the final \s* keeps trailing spaces out of the word.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\s*(\\S.*?))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).toInt();
    const QString word = match.captured(4);
    // Minutes and seconds are range-checked here; the allowed hour range depends on whether a word
    // follows.
    if (minute > 59 || second > 59)
        return std::nullopt;
    // Without a word, the 24-hour pattern applies and hours 0 to 23 are valid.
    if (word.isEmpty())
        return hour > 23 ? std::nullopt : std::optional<QTime>(QTime(hour, minute, second));
    auto is = [&word](const QString &other) {
        return word.compare(other, Qt::CaseInsensitive) == 0;
    };
    // A word counts when it equals, ignoring case, either the locale's word or the English one, so
    // "pm" is also read under the Korean locale.
    const bool am = is(TimeFormat::amText(locale)) || is(QStringLiteral("AM"));
    const bool pm = is(TimeFormat::pmText(locale)) || is(QStringLiteral("PM"));
    // With a word, hours 0 to 12 pass, which is why "00:00:00 AM" is accepted.
    if ((!am && !pm) || hour > 12)
        return std::nullopt;
    // 12 AM maps to 0, 12 PM stays 12, and any other PM hour gains 12. So 09 PM gives 21, and 00
    // PM gives 12.
    hour = am ? (hour == 12 ? 0 : hour) : (hour == 12 ? 12 : hour + 12);
    return QTime(hour, minute, second);
}

TEST(TimeFormat, RandomTextsReadAsThePatternReadsThem)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    // The pieces include whole times, separators, AM/PM words in mixed case, stray letters, a
    // non-ASCII digit, the Korean PM word and a no-break space. Random joins of them often land
    // near the accepted shapes.
    const QString pieces[] = {
        QStringLiteral("0"),      QStringLiteral("1"),        QStringLiteral("2"),
        QStringLiteral("5"),      QStringLiteral("9"),        QStringLiteral(":"),
        QStringLiteral(":"),      QStringLiteral(" "),        QStringLiteral("\t"),
        QStringLiteral("AM"),     QStringLiteral("pm"),       QStringLiteral("P"),
        QStringLiteral("x"),      QStringLiteral("."),        QStringLiteral("\u0662"),
        korean.pmText(),          QStringLiteral("12:30:45"), QStringLiteral("1:2:3"),
        QStringLiteral("\u00a0"),
    };
    // A fixed seed makes any failure repeat on every run.
    std::mt19937 random(20261216);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        // Each text has one to eight pieces.
        const int count = int(random() % 8) + 1;
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        // Each text is checked under both locales because their accepted words differ. ASSERT
        // stops at the first mismatch instead of reporting thousands of them.
        for (const QLocale &locale : {english, korean})
            ASSERT_EQ(TimeFormat::parse(text, locale), readByPattern(text, locale))
                << text.toStdString();
    }
}

TEST(TimeFormat, ListWordsRenderAndReadAsTheLocaleDoes)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    for (const QLocale &locale : {english, korean}) {
        const TimeWords words(locale);
        // A step of 997 seconds is not a whole number of minutes, so the sampled times vary in
        // hour, minute and second.
        for (int second = 0; second < TimeFormat::SecondsPerDay; second += 997) {
            const QTime time = QTime(0, 0).addSecs(second);
            for (bool twentyFourHour : {true, false}) {
                const QString text = words.format(time, twentyFourHour);
                EXPECT_EQ(text, TimeFormat::format(time, twentyFourHour, locale));
                // isFormatted must be true only for the exact text of that time in that pattern.
                // The time one second later, the other pattern and an added trailing space must
                // all fail.
                EXPECT_TRUE(words.isFormatted(text, time, twentyFourHour));
                EXPECT_FALSE(words.isFormatted(text, time.addSecs(1), twentyFourHour));
                EXPECT_FALSE(words.isFormatted(text, time, !twentyFourHour));
                EXPECT_FALSE(words.isFormatted(text + u' ', time, twentyFourHour));
                EXPECT_EQ(words.parse(text), time);
            }
        }
        // A text from the wrong half of the day, or a 24-hour text missing the hour's leading
        // zero, is not counted as formatted.
        EXPECT_FALSE(words.isFormatted(QStringLiteral("01:00:00 AM"), QTime(13, 0, 0), false));
        EXPECT_FALSE(words.isFormatted(QStringLiteral("1:00:00"), QTime(1, 0, 0), true));
    }
}

TEST(TimeFormat, RerenderKeepsUnreadableText)
{
    // rerender turns a readable time into the other pattern, and it returns text it cannot read
    // unchanged.
    EXPECT_EQ(TimeFormat::rerender(QStringLiteral("01:00:00 PM"), true, english),
              QStringLiteral("13:00:00"));
    EXPECT_EQ(TimeFormat::rerender(QStringLiteral("13:00:00"), false, english),
              QStringLiteral("01:00:00 PM"));
    EXPECT_EQ(TimeFormat::rerender(QStringLiteral("soon"), true, english), QStringLiteral("soon"));
}

struct DueCase
{
    QTime now;
    double preload;
    const char *due;
};

TEST(TimeFormat, DueTextAddsRoundedPreloadAndWrapsAtMidnight)
{
    // dueText adds the preload, rounded to whole seconds, to now; it drops milliseconds and wraps
    // past midnight in either direction. Halves round to the even second: 2.5 adds 2, 3.5 adds 4
    // and -2.5 subtracts 2. A preload of 86401 adds 1 second, ten whole days add nothing, and NaN
    // adds nothing.
    const DueCase cases[] = {
        {QTime(11, 59, 55), 5, "12:00:00"},
        {QTime(12, 0, 0), 0, "12:00:00"},
        {QTime(12, 0, 3), -3, "12:00:00"},
        {QTime(23, 59, 57), 5, "00:00:02"},
        {QTime(23, 59, 58), 5, "00:00:03"},
        {QTime(0, 0, 1), -3, "23:59:58"},
        {QTime(12, 0, 0), 2.5, "12:00:02"},
        {QTime(12, 0, 0), 3.5, "12:00:04"},
        {QTime(12, 0, 0), -2.5, "11:59:58"},
        {QTime(12, 0, 0), 2.6, "12:00:03"},
        {QTime(12, 0, 0, 999), 0, "12:00:00"},
        {QTime(12, 0, 0), 86400 + 1, "12:00:01"},
        {QTime(12, 0, 0), 10.0 * 86400, "12:00:00"},
        {QTime(12, 0, 0), std::numeric_limits<double>::quiet_NaN(), "12:00:00"},
    };
    for (const DueCase &c : cases)
        EXPECT_EQ(TimeFormat::dueText(c.now, c.preload, true, english), QString::fromLatin1(c.due))
            << c.now.toString().toStdString() << " + " << c.preload;
    // A preload far beyond the int range must still give a readable time.
    EXPECT_TRUE(TimeFormat::parse(TimeFormat::dueText(QTime(12, 0, 0), 1e300, true, english)));
    // The wrapped hour 0 renders as 12 AM in the 12-hour pattern.
    EXPECT_EQ(TimeFormat::dueText(QTime(23, 59, 57), 5, false, english),
              QStringLiteral("12:00:02 AM"));
}

TEST(TimeFormat, OnlyTheExactCaptionSelectsTwentyFourHours)
{
    // Only the exact caption "24hs" selects the 24-hour pattern; a different letter case or an
    // empty caption does not.
    EXPECT_TRUE(TimeFormat::is24Hour(QStringLiteral("24hs")));
    EXPECT_FALSE(TimeFormat::is24Hour(QStringLiteral("AM - PM")));
    EXPECT_FALSE(TimeFormat::is24Hour(QStringLiteral("24HS")));
    EXPECT_FALSE(TimeFormat::is24Hour(QString()));
}

} // namespace
