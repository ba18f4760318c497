#pragma once

#include "platform/mediagraph/FakeMediaGraph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// Runs the windows' timers on a simulated clock, as the event loop would run them, with no
// real time passing: every active timer fires at its interval, earliest first, and the fake
// graphs that run move their position on with the clock.
class TimerDriver
{
public:
    explicit TimerDriver(const tunora::FakeMediaGraphFactory &graphs) : m_graphs(graphs) {}

    // The handler runs whenever the timer is due. Timers fire in the order added when due
    // at the same instant.
    void add(QTimer *timer, std::function<void()> handler);

    // Moves the clock on by ms milliseconds, firing every timer that falls due.
    void advance(int64_t ms);
    int64_t now() const { return m_now; }

private:
    struct Entry
    {
        QTimer *timer;
        std::function<void()> handler;
        bool wasActive = false;
        int64_t due = 0;
    };
    // Notes timers started or stopped since the last look.
    void refresh();
    void moveGraphs(int64_t toMs);

    const tunora::FakeMediaGraphFactory &m_graphs;
    // Graphs not yet released, and how many of the factory's graphs have been looked at.
    std::vector<std::shared_ptr<tunora::FakeGraphState>> m_live;
    size_t m_seen = 0;
    std::vector<Entry> m_entries;
    int64_t m_now = 0;
};
