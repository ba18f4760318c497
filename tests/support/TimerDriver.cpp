/*
 * Runs registered QTimers on a simulated clock: advance() fires, earliest first, each active timer
 * whose due time falls within the step. Before each firing it moves the positions of running fake
 * graphs forward to that moment. refresh() notices timers that became active since its last look
 * and schedules them one interval ahead.
 */
#include "support/TimerDriver.h"

#include <QTimer>

#include <algorithm>

void TimerDriver::add(QTimer *timer, std::function<void()> handler)
{
    m_entries.push_back({timer, std::move(handler)});
    refresh();
}

void TimerDriver::refresh()
{
    for (Entry &e : m_entries) {
        const bool active = e.timer->isActive();
        // A zero interval counts as 1 ms, so such a timer cannot fire endlessly at a single
        // instant.
        if (active && !e.wasActive)
            e.due = m_now + std::max(1, e.timer->interval());
        e.wasActive = active;
    }
}

void TimerDriver::moveGraphs(int64_t toMs)
{
    const double seconds = double(toMs - m_now) / 1000.0;
    if (seconds <= 0)
        return;
    const auto &all = m_graphs.graphs();
    for (; m_seen < all.size(); ++m_seen)
        m_live.push_back(all[m_seen]);
    // Graphs created since the last call are picked up through m_seen, and released ones are
    // dropped.
    std::erase_if(m_live, [](const auto &graph) { return graph->released; });
    for (const auto &graph : m_live) {
        if (graph->runState != tunora::FakeGraphState::Run::Running || !graph->position)
            continue;
        double position = *graph->position + seconds * graph->rate.value_or(1.0);
        if (graph->duration)
            position = std::min(position, *graph->duration);
        graph->position = position;
    }
}

void TimerDriver::advance(int64_t ms)
{
    const int64_t until = m_now + ms;
    for (;;) {
        refresh();
        Entry *next = nullptr;
        for (Entry &e : m_entries)
            if (e.wasActive && e.due <= until && (!next || e.due < next->due))
                next = &e;
        if (!next)
            break;
        moveGraphs(next->due);
        m_now = next->due;
        // The timer is rescheduled before its handler runs; if the handler stops it, refresh() on
        // the next pass marks it inactive and it no longer fires.
        next->due = m_now + std::max(1, next->timer->interval());
        next->handler();
    }
    moveGraphs(until);
    m_now = until;
    refresh();
}
