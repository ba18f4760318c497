#include "timing/TimeFormat.h"

#include <gtest/gtest.h>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

struct FormatCase
{
    QTime time;
    bool twentyFourHour;
    const char *expected;
};

TEST(TimeFormat, FormatsBothPatterns)
{
    const FormatCase cases[] = {
        {QTime(13, 5, 9), true, "13:05:09"},       {QTime(13, 5, 9), false, "01:05:09 PM"},
        {QTime(0, 0, 0), true, "00:00:00"},        {QTime(0, 0, 0), false, "12:00:00 AM"},
        {QTime(12, 0, 0), false, "12:00:00 PM"},   {QTime(11, 59, 59), false, "11:59:59 AM"},
        {QTime(23, 59, 59), false, "11:59:59 PM"}, {QTime(1, 0, 0), false, "01:00:00 AM"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(TimeFormat::format(c.time, c.twentyFourHour, english),
                  QString::fromLatin1(c.expected))
            << c.time.toString().toStdString();
}

TEST(TimeFormat, TwelveHourPatternUsesTheLocaleWords)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    const QString text = TimeFormat::format(QTime(15, 0, 0), false, korean);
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

TEST(TimeFormat, RerenderKeepsUnreadableText)
{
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
    EXPECT_TRUE(TimeFormat::parse(TimeFormat::dueText(QTime(12, 0, 0), 1e300, true, english)));
    EXPECT_EQ(TimeFormat::dueText(QTime(23, 59, 57), 5, false, english),
              QStringLiteral("12:00:02 AM"));
}

TEST(TimeFormat, OnlyTheExactCaptionSelectsTwentyFourHours)
{
    EXPECT_TRUE(TimeFormat::is24Hour(QStringLiteral("24hs")));
    EXPECT_FALSE(TimeFormat::is24Hour(QStringLiteral("AM - PM")));
    EXPECT_FALSE(TimeFormat::is24Hour(QStringLiteral("24HS")));
    EXPECT_FALSE(TimeFormat::is24Hour(QString()));
}

} // namespace
