/*
 * Answers for a media graph while putting off the real one: until the first run it reports the
 * given length and keeps cue, rate, volume and balance itself, after range checks. rendered()
 * builds the real graph through createMediaGraph once and replays the kept settings into it, and
 * every later call forwards to that graph. A failed render is remembered and makes the stand-alone
 * answers fail.
 */
#include "platform/mediagraph/LengthFirstGraph.h"

#include <cmath>
#include <utility>

namespace tunora {

LengthFirstGraph::LengthFirstGraph(QString path, double length)
    : m_path(std::move(path)), m_length(length)
{
}

bool LengthFirstGraph::rendered()
{
    // A built graph or a recorded failure ends the call, so a file that cannot be rendered is
    // tried only once.
    if (m_graph)
        return true;
    if (m_renderFailed)
        return false;
    m_graph = createMediaGraph();
    if (!m_graph || !m_graph->renderFile(m_path)) {
        m_graph.reset();
        m_renderFailed = true;
        return false;
    }
    // Only settings that were given, or that moved from their defaults, are replayed, so an
    // untouched graph keeps its own.
    if (m_volume)
        m_graph->setVolume(*m_volume);
    if (m_balance)
        m_graph->setBalance(*m_balance);
    if (m_rate != 1.0)
        m_graph->setRate(m_rate);
    if (m_cue != 0.0)
        m_graph->setPosition(m_cue);
    return true;
}

bool LengthFirstGraph::renderFile(const QString &path)
{
    // Renders at once; clearing the failure flag gives the new path its own try, while kept
    // settings carry over into the new graph.
    m_graph.reset();
    m_renderFailed = false;
    m_path = path;
    const bool ok = rendered();
    if (ok) {
        if (const auto length = m_graph->duration())
            m_length = *length;
    }
    return ok;
}

bool LengthFirstGraph::run()
{
    return rendered() && m_graph->run();
}

bool LengthFirstGraph::pause()
{
    // Not running yet: nothing to halt.
    return m_graph ? m_graph->pause() : !m_renderFailed;
}

bool LengthFirstGraph::stop()
{
    return m_graph ? m_graph->stop() : !m_renderFailed;
}

std::optional<double> LengthFirstGraph::duration()
{
    // Before rendering, the length given at construction is answered without opening the file.
    return m_graph ? m_graph->duration() : std::optional<double>(m_length);
}

std::optional<double> LengthFirstGraph::position()
{
    if (m_graph)
        return m_graph->position();
    if (m_renderFailed)
        return std::nullopt;
    return m_cue;
}

bool LengthFirstGraph::setPosition(double seconds)
{
    if (m_graph)
        return m_graph->setPosition(seconds);
    if (m_renderFailed || !std::isfinite(seconds) || seconds < 0)
        return false;
    m_cue = seconds;
    return true;
}

std::optional<double> LengthFirstGraph::rate()
{
    if (m_graph)
        return m_graph->rate();
    if (m_renderFailed)
        return std::nullopt;
    return m_rate;
}

bool LengthFirstGraph::setRate(double rate)
{
    if (m_graph)
        return m_graph->setRate(rate);
    if (m_renderFailed || !std::isfinite(rate) || rate <= 0)
        return false;
    m_rate = rate;
    return true;
}

std::optional<int32_t> LengthFirstGraph::volume()
{
    if (m_graph)
        return m_graph->volume();
    if (m_renderFailed)
        return std::nullopt;
    return m_volume.value_or(0);
}

bool LengthFirstGraph::setVolume(int32_t hundredthsDb)
{
    if (m_graph)
        return m_graph->setVolume(hundredthsDb);
    // Range checks against the MediaGraph scale happen here, since the replay in rendered() does
    // not look at the setters' results.
    if (m_renderFailed || hundredthsDb > 0 || hundredthsDb < -10000)
        return false;
    m_volume = hundredthsDb;
    return true;
}

std::optional<int32_t> LengthFirstGraph::balance()
{
    if (m_graph)
        return m_graph->balance();
    if (m_renderFailed)
        return std::nullopt;
    return m_balance.value_or(0);
}

bool LengthFirstGraph::setBalance(int32_t hundredthsDb)
{
    if (m_graph)
        return m_graph->setBalance(hundredthsDb);
    if (m_renderFailed || hundredthsDb > 10000 || hundredthsDb < -10000)
        return false;
    m_balance = hundredthsDb;
    return true;
}

QStringList LengthFirstGraph::outputNames()
{
    if (m_graph)
        return m_graph->outputNames();
    // Output names need no file, so a throwaway factory graph answers without rendering anything.
    const std::unique_ptr<MediaGraph> any = createMediaGraph();
    return any ? any->outputNames() : QStringList();
}

} // namespace tunora
