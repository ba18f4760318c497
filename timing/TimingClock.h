#pragma once

#include <QDateTime>
#include <QTime>

#include <functional>
#include <optional>

// Decides, at each tick of the event timer, which second of the wall clock that tick stands
// for. The timer is re-armed for just after the next second starts, so drift never skips a
// second; a tick that lands in a second already handled does nothing, so no second is handled
// twice. Seconds that pass while the program is busy are not made up.
class TimingClock
{
public:
    using Source = std::function<QDateTime()>;

    TimingClock();

    void setSource(Source source);
    QDateTime now() const;
    QTime timeOfDay() const;

    // The time of day (whole seconds) to handle at this tick, or nothing when this wall-clock
    // second has been handled already.
    std::optional<QTime> takeSecond();

    // How long the timer waits from `now` so that it lands just after the next second starts.
    static int msecsToNextTick(const QDateTime &now);

    static constexpr int TickMargin = 15;
    static constexpr int MaxStepBack = 2;

private:
    Source m_source;
    std::optional<qint64> m_lastSecond;
};
