#pragma once

#include "platform/mediagraph/MediaGraph.h"

namespace tunora {

// A file whose length is already known and that may never be played: nothing is built until
// the first run, which renders the file through a graph of the installed factory and hands it
// the position, rate, volume and balance set so far. Until then it answers as a rendered,
// stopped graph does: the length, and what it was given.
class LengthFirstGraph : public MediaGraph
{
public:
    LengthFirstGraph(QString path, double length);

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
    bool rendered();

    QString m_path;
    double m_length = 0.0;
    std::unique_ptr<MediaGraph> m_graph; // once run
    bool m_renderFailed = false;
    double m_cue = 0.0;
    double m_rate = 1.0;
    std::optional<int32_t> m_volume;
    std::optional<int32_t> m_balance;
};

} // namespace tunora
