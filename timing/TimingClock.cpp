#include "timing/TimingClock.h"

TimingClock::TimingClock() : m_source([] { return QDateTime::currentDateTime(); }) {}

void TimingClock::setSource(Source source)
{
    m_source = source ? std::move(source) : Source([] { return QDateTime::currentDateTime(); });
    m_lastSecond.reset();
}

QDateTime TimingClock::now() const
{
    return m_source();
}

QTime TimingClock::timeOfDay() const
{
    const QTime time = now().time();
    return QTime(time.hour(), time.minute(), time.second());
}

std::optional<QTime> TimingClock::takeSecond()
{
    const QDateTime current = now();
    // Seconds since the epoch tell a second apart from the same time of day on another day.
    const qint64 second = current.toMSecsSinceEpoch() / 1000;
    // A small step back (the system clock being corrected) would repeat seconds already
    // handled; a larger one is a new setting of the clock and is followed.
    if (m_lastSecond && second <= *m_lastSecond && *m_lastSecond - second <= MaxStepBack)
        return std::nullopt;
    m_lastSecond = second;
    const QTime time = current.time();
    return QTime(time.hour(), time.minute(), time.second());
}

int TimingClock::msecsToNextTick(const QDateTime &now)
{
    const int intoSecond = static_cast<int>(now.toMSecsSinceEpoch() % 1000);
    return 1000 - intoSecond + TickMargin;
}
