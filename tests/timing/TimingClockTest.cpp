/*
 * Checks TimingClock, which hands out the seconds of a wall-clock source one at a time. takeSecond
 * returns a time of day only when the source has reached a second it has not yet taken, and
 * msecsToNextTick gives the wait until the next tick. FakeWallClock supplies a source that returns
 * its `now` member, so each test moves time by assigning to `now` between calls.
 */
#include "timing/TimingClock.h"

#include <gtest/gtest.h>

namespace {

struct FakeWallClock
{
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(11, 59, 54, 900));
    TimingClock::Source source()
    {
        // The lambda captures this, so the clock sees every later change to now, and the fake must
        // outlive the clock.
        return [this] { return now; };
    }
};

TEST(TimingClock, EachWallClockSecondIsTakenOnce)
{
    FakeWallClock wall;
    TimingClock clock;
    clock.setSource(wall.source());

    EXPECT_EQ(clock.takeSecond(), QTime(11, 59, 54));
    // A tick that lands early, still in the same second, handles nothing.
    wall.now = wall.now.addMSecs(50);
    EXPECT_EQ(clock.takeSecond(), std::nullopt);
    // A late tick still handles the next second once.
    wall.now = QDateTime(QDate(2024, 5, 1), QTime(11, 59, 55, 990));
    EXPECT_EQ(clock.takeSecond(), QTime(11, 59, 55));
    EXPECT_EQ(clock.takeSecond(), std::nullopt);
}

TEST(TimingClock, SecondsPassedWhileBusyAreNotMadeUp)
{
    FakeWallClock wall;
    TimingClock clock;
    clock.setSource(wall.source());
    ASSERT_TRUE(clock.takeSecond());
    // Jumping seven seconds from 11:59:54.9 yields only 12:00:01, not the six seconds that were
    // skipped.
    wall.now = wall.now.addSecs(7);
    EXPECT_EQ(clock.takeSecond(), QTime(12, 0, 1));
    wall.now = wall.now.addSecs(1);
    EXPECT_EQ(clock.takeSecond(), QTime(12, 0, 2));
}

TEST(TimingClock, SameTimeOfDayOnTheNextDayIsANewSecond)
{
    FakeWallClock wall;
    TimingClock clock;
    clock.setSource(wall.source());
    ASSERT_TRUE(clock.takeSecond());
    // The same reading one day later counts as a new second, so the date is part of what was
    // taken.
    wall.now = wall.now.addDays(1);
    EXPECT_EQ(clock.takeSecond(), QTime(11, 59, 54));
}

TEST(TimingClock, SmallStepBackIsNotRepeatedButAClockResetIsFollowed)
{
    FakeWallClock wall;
    TimingClock clock;
    clock.setSource(wall.source());
    ASSERT_TRUE(clock.takeSecond());
    wall.now = wall.now.addSecs(1);
    ASSERT_TRUE(clock.takeSecond());
    // A step back of 1.2 s lands at 11:59:54.7, a second already taken, so nothing is returned. A
    // step back of an hour is followed and yields 10:59:54.
    wall.now = wall.now.addMSecs(-1200);
    EXPECT_EQ(clock.takeSecond(), std::nullopt);
    wall.now = wall.now.addSecs(-3600);
    EXPECT_EQ(clock.takeSecond(), QTime(10, 59, 54));
}

TEST(TimingClock, NextTickLandsJustAfterTheNextSecondStarts)
{
    const QDate day(2024, 5, 1);
    // From any millisecond within 8:00:00, including 999, the wait must reach 8:00:01 plus
    // TickMargin milliseconds.
    for (int ms : {0, 1, 500, 985, 999}) {
        const QDateTime now(day, QTime(8, 0, 0, ms));
        const QDateTime tick = now.addMSecs(TimingClock::msecsToNextTick(now));
        EXPECT_EQ(tick.time().second(), 1) << ms;
        EXPECT_EQ(tick.time().msec(), TimingClock::TickMargin) << ms;
    }
}

} // namespace
