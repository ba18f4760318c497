#pragma once

#include "platform/mediagraph/MediaGraph.h"

#include <QMap>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace tunora {

// What one fake graph was told and what it answers. It outlives the graph, so a test can
// look at a graph that its player has already released.
struct FakeGraphState
{
    enum class Run
    {
        Stopped,
        Running,
        Paused
    };

    QString file;
    bool rendered = false;
    bool released = false;
    Run runState = Run::Stopped;
    std::optional<double> duration;
    std::optional<double> position = 0.0;
    std::optional<double> rate = 1.0;
    std::optional<int32_t> volume = 0;
    std::optional<int32_t> balance = 0;
    bool answers = true; // false: every call fails, as a broken graph would
    QStringList calls;   // "renderFile(path)", "run", "setVolume(-441)", ...
    // Runs inside renderFile, before the file is looked up, as a slow open would let
    // other things happen meanwhile.
    std::function<void(const QString &path)> onRender;
};

class FakeMediaGraph : public MediaGraph
{
public:
    FakeMediaGraph(std::shared_ptr<FakeGraphState> state, QMap<QString, double> durations,
                   QSet<QString> failing);
    ~FakeMediaGraph() override;

    bool renderFile(const QString &path) override;
    bool run() override;
    bool pause() override;
    bool stop() override;
    std::optional<double> duration() override;
    std::optional<double> position() override;
    bool setPosition(double seconds) override;
    std::optional<double> rate() override;
    bool setRate(double rate) override;
    std::optional<int32_t> volume() override;
    bool setVolume(int32_t hundredthsDb) override;
    std::optional<int32_t> balance() override;
    bool setBalance(int32_t hundredthsDb) override;
    QStringList outputNames() override;

private:
    bool record(const QString &call);

    std::shared_ptr<FakeGraphState> m_state;
    QMap<QString, double> m_durations;
    QSet<QString> m_failing;
};

// Installs itself as the media graph factory for its lifetime and keeps the state of
// every graph it built, in order of creation.
class FakeMediaGraphFactory
{
public:
    FakeMediaGraphFactory();
    ~FakeMediaGraphFactory();
    FakeMediaGraphFactory(const FakeMediaGraphFactory &) = delete;
    FakeMediaGraphFactory &operator=(const FakeMediaGraphFactory &) = delete;

    // Files the graphs know: their duration in seconds. Any other file fails to render.
    void setDuration(const QString &file, double seconds) { m_durations[file] = seconds; }
    // A known file whose rendering fails all the same.
    void setFailing(const QString &file) { m_failing.insert(file); }
    // Build no graph at all, as a machine without the back end.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    // A length the back end tells from the file alone, without rendering it (measureMediaFile).
    void setHeaderLength(const QString &file, double seconds) { m_headerLengths[file] = seconds; }
    // Given to every graph built from now on; see FakeGraphState::onRender.
    void setOnRender(std::function<void(const QString &path)> onRender)
    {
        m_onRender = std::move(onRender);
    }

    const std::vector<std::shared_ptr<FakeGraphState>> &graphs() const { return m_graphs; }
    // Files the program asked to have opened ahead, in order.
    const QStringList &prepared() const { return m_prepared; }
    std::shared_ptr<FakeGraphState> last() const;
    // The newest graph that rendered the given file, or nullptr.
    std::shared_ptr<FakeGraphState> lastFor(const QString &file) const;

private:
    QMap<QString, double> m_durations;
    QMap<QString, double> m_headerLengths;
    QSet<QString> m_failing;
    bool m_unavailable = false;
    std::function<void(const QString &path)> m_onRender;
    std::vector<std::shared_ptr<FakeGraphState>> m_graphs;
    QStringList m_prepared;
};

} // namespace tunora
