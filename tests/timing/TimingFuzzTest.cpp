/*
 * Stress-tests TimeFormat and TimingFile. Every second of the day must read back from both time
 * patterns. Random byte strings must parse into events whose fields never hold a line end or a
 * semicolon. Random event lists must survive serialize followed by parse unchanged. Fixed seeds
 * make every run repeatable.
 */
#include "timing/TimeFormat.h"
#include "timing/TimingFile.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(TimingFuzz, EveryTimeOfDayRoundTripsInBothPatterns)
{
    // Every second of the day is checked, so both midnight and noon edges are included.
    for (int second = 0; second < TimeFormat::SecondsPerDay; ++second) {
        const QTime time = QTime(0, 0).addSecs(second);
        for (bool twentyFourHour : {true, false}) {
            const QString text = TimeFormat::format(time, twentyFourHour, english);
            ASSERT_EQ(TimeFormat::parse(text, english), time) << text.toStdString();
        }
    }
}

TEST(TimingFuzz, RandomFilesParseAndRandomEventsRoundTrip)
{
    std::mt19937 random(20240501);
    // Bytes weighted toward the ones the format gives meaning to.
    const QByteArray alphabet(";;;;\r\r\n\n:0123456789APM /.tmg\xc3\xa9");
    for (int round = 0; round < 2000; ++round) {
        QByteArray data;
        const int size = int(random() % 200);
        for (int i = 0; i < size; ++i)
            data += (random() % 4 == 0) ? char(random() % 256)
                                        : alphabet[int(random() % alphabet.size())];
        const QList<TimingEvent> events = TimingFile::parse(data);
        // Each event came from one line, and no event has a field that spans a line end.
        ASSERT_LE(events.size(), data.count('\r') + data.count('\n') + 1);
        for (const TimingEvent &event : events)
            for (const QString &field : {event.time, event.path, event.target})
                ASSERT_FALSE(field.contains(u'\r') || field.contains(u'\n') ||
                             field.contains(u';'));
    }

    // The field characters leave out ;, CR and LF, which a field cannot hold, and include
    // non-ASCII letters so that UTF-8 paths are exercised.
    const QString fieldChars = QStringLiteral("abc XYZ/\\.:-_0123456789éü");
    auto randomField = [&] {
        QString text;
        const int size = int(random() % 12);
        for (int i = 0; i < size; ++i)
            text += fieldChars[int(random() % fieldChars.size())];
        return text;
    };
    for (int round = 0; round < 500; ++round) {
        QList<TimingEvent> events;
        // Zero to seven events, so the empty list is covered too.
        const int count = int(random() % 8);
        for (int i = 0; i < count; ++i)
            events.append({randomField(), randomField(), randomField()});
        ASSERT_EQ(TimingFile::parse(TimingFile::serialize(events)), events);
    }
}

} // namespace
