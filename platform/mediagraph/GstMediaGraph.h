#pragma once

#include "platform/mediagraph/MediaGraph.h"

#include <chrono>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;

namespace tunora {

// One local audio file through a GStreamer playbin. The audio sink is autoaudiosink unless
// TUNORA_AUDIO_SINK holds a gst-launch description of another.
class GstMediaGraph : public MediaGraph
{
public:
    GstMediaGraph();
    ~GstMediaGraph() override;
    GstMediaGraph(const GstMediaGraph &) = delete;
    GstMediaGraph &operator=(const GstMediaGraph &) = delete;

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

    // Opens the file in the background, so that a later renderFile of the same file, unchanged,
    // through the same audio output, takes over the opened pipeline and returns at once.
    static void prepare(const QString &path);
    // Waits until the background work asked for so far is done: files opened ahead, and the
    // closing of released graphs.
    static void settle();

    // How long opening (and the first run's preroll) may wait for the pipeline.
    static constexpr std::chrono::milliseconds prerollBound{5000};

private:
    enum class WaitResult
    {
        Done,
        Failed,
        TimedOut
    };

    struct BusHandler;
    friend struct BusHandler;
    void applyStreamVolume();
    bool render(const QString &path, const QByteArray &sinkDescription);
    bool takePrepared(const QString &path, const QByteArray &sinkDescription);
    void takeOver(GstMediaGraph &other);
    bool makeFilter();
    bool preroll();
    bool startFromCue();
    WaitResult waitAsyncDone(std::chrono::milliseconds bound);
    void drainBus();
    bool seekTo(double seconds, double rate);
    void release();
    GstElement *volumeElement() const;

    GstElement *m_playbin = nullptr;
    GstElement *m_filter = nullptr;    // volume ! audiopanorama, owned
    GstElement *m_volume = nullptr;    // inside m_filter
    GstElement *m_panorama = nullptr;  // inside m_filter; absent without the plugin
    GstElement *m_audioSink = nullptr; // inside m_playbin
    // The sink's own stream volume (a sound server's), owned; m_volume stays at unity then.
    GstElement *m_streamVolume = nullptr;
    GstBus *m_bus = nullptr;
    std::optional<double> m_duration;
    // Until a run the pipeline rests in READY and these wait to be applied: a sink left
    // prerolled for long, or paused, starts sounding late. Pausing goes back to this state.
    bool m_started = false;
    bool m_filterJoined = false;
    double m_cuePosition = 0.0;
    double m_rate = 1.0;
    // Set on the caller's thread, applied again from GStreamer's when a start completes.
    std::mutex m_volumeLock;
    int32_t m_volumeSet = 0;
    int32_t m_balance = 0;
    float m_panoramaSet = 0.0f;
};

// Initialises GStreamer (once) and makes every Player build a GstMediaGraph.
void installGstMediaGraph();

} // namespace tunora
