/*
 * Stands in for the media back end in tests: each FakeMediaGraph logs every call into a
 * FakeGraphState it shares with the factory and answers from that state. The factory installs
 * build, prepare and header-length callbacks for its lifetime and keeps each graph's state, so
 * tests can inspect a graph after the player has released it. Once `answers` turns false, every
 * later call on that graph fails.
 */
#include "platform/mediagraph/FakeMediaGraph.h"

namespace tunora {

FakeMediaGraph::FakeMediaGraph(std::shared_ptr<FakeGraphState> state,
                               QMap<QString, double> durations, QSet<QString> failing)
    : m_state(std::move(state)), m_durations(std::move(durations)), m_failing(std::move(failing))
{
}

FakeMediaGraph::~FakeMediaGraph()
{
    // Marked on the shared state, so a test still sees the release after the graph itself is gone.
    m_state->released = true;
    m_state->runState = FakeGraphState::Run::Stopped;
}

// The call is logged even on a broken graph; the result tells setters whether to change the state
// at all.
bool FakeMediaGraph::record(const QString &call)
{
    m_state->calls << call;
    return m_state->answers;
}

bool FakeMediaGraph::renderFile(const QString &path)
{
    // Set before the lookup, so lastFor also finds a graph whose render failed.
    m_state->file = path;
    record(QStringLiteral("renderFile(%1)").arg(path));
    if (m_state->onRender)
        m_state->onRender(path);
    // An unknown or failing file breaks the graph for good: answers turns false, so e.g. a later
    // run() returns false and duration() gives nullopt.
    if (!m_durations.contains(path) || m_failing.contains(path)) {
        m_state->answers = false;
        m_state->duration.reset();
        return false;
    }
    m_state->rendered = true;
    m_state->duration = m_durations.value(path);
    m_state->position = 0.0;
    return true;
}

bool FakeMediaGraph::run()
{
    if (!record(QStringLiteral("run")))
        return false;
    m_state->runState = FakeGraphState::Run::Running;
    return true;
}

bool FakeMediaGraph::pause()
{
    if (!record(QStringLiteral("pause")))
        return false;
    m_state->runState = FakeGraphState::Run::Paused;
    return true;
}

bool FakeMediaGraph::stop()
{
    if (!record(QStringLiteral("stop")))
        return false;
    m_state->runState = FakeGraphState::Run::Stopped;
    return true;
}

std::optional<double> FakeMediaGraph::duration()
{
    // Getters are not logged and give nullopt on a broken graph.
    return m_state->answers ? m_state->duration : std::nullopt;
}

std::optional<double> FakeMediaGraph::position()
{
    return m_state->answers ? m_state->position : std::nullopt;
}

bool FakeMediaGraph::setPosition(double seconds)
{
    if (!record(QStringLiteral("setPosition(%1)").arg(seconds)))
        return false;
    m_state->position = seconds;
    return true;
}

std::optional<double> FakeMediaGraph::rate()
{
    return m_state->answers ? m_state->rate : std::nullopt;
}

bool FakeMediaGraph::setRate(double rate)
{
    if (!record(QStringLiteral("setRate(%1)").arg(rate)))
        return false;
    m_state->rate = rate;
    return true;
}

std::optional<int32_t> FakeMediaGraph::volume()
{
    return m_state->answers ? m_state->volume : std::nullopt;
}

bool FakeMediaGraph::setVolume(int32_t hundredthsDb)
{
    if (!record(QStringLiteral("setVolume(%1)").arg(hundredthsDb)))
        return false;
    m_state->volume = hundredthsDb;
    return true;
}

std::optional<int32_t> FakeMediaGraph::balance()
{
    return m_state->answers ? m_state->balance : std::nullopt;
}

bool FakeMediaGraph::setBalance(int32_t hundredthsDb)
{
    if (!record(QStringLiteral("setBalance(%1)").arg(hundredthsDb)))
        return false;
    m_state->balance = hundredthsDb;
    return true;
}

QStringList FakeMediaGraph::outputNames()
{
    // Always gives both names, broken graph or not.
    record(QStringLiteral("outputNames"));
    return {QStringLiteral("fake audio output"), QStringLiteral("fake file writer")};
}

FakeMediaGraphFactory::FakeMediaGraphFactory()
{
    setMediaGraphFactory(
        [this]() -> std::unique_ptr<MediaGraph> {
            if (m_unavailable)
                return nullptr;
            auto state = std::make_shared<FakeGraphState>();
            // Copied at creation, as are the durations and failing set, so later setters reach
            // only graphs built afterwards.
            state->onRender = m_onRender;
            m_graphs.push_back(state);
            return std::make_unique<FakeMediaGraph>(state, m_durations, m_failing);
        },
        [this](const QString &path) { m_prepared << path; },
        [this](const QString &path) -> std::optional<double> {
            const auto known = m_headerLengths.constFind(path);
            if (known == m_headerLengths.constEnd())
                return std::nullopt;
            return *known;
        });
}

FakeMediaGraphFactory::~FakeMediaGraphFactory()
{
    // The installed callbacks capture `this`, so they are removed before it goes away.
    setMediaGraphFactory({});
}

std::shared_ptr<FakeGraphState> FakeMediaGraphFactory::last() const
{
    return m_graphs.empty() ? nullptr : m_graphs.back();
}

std::shared_ptr<FakeGraphState> FakeMediaGraphFactory::lastFor(const QString &file) const
{
    // Searched newest first, so the most recent graph for the file wins.
    for (auto it = m_graphs.rbegin(); it != m_graphs.rend(); ++it) {
        if ((*it)->file == file)
            return *it;
    }
    return nullptr;
}

} // namespace tunora
