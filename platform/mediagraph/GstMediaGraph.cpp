#include "platform/mediagraph/GstMediaGraph.h"

#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "platform/mediagraph/HeaderLength.h"
#include "platform/mediagraph/MpegAudioLength.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtGlobal>

#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <utility>

namespace tunora {

namespace {

// playbin's GstPlayFlags are private to the plugin. Audio only; the volume is the sink's
// own or our element, as playbin's soft volume leaks one element per pipeline in 1.22.
constexpr guint playFlagAudio = 1u << 1;

// The element inside the audio sink that sets the volume of its stream on the sound server
// (pulsesink does), or nullptr. Returns a reference.
GstElement *streamVolumeOf(GstElement *playbin)
{
    GstElement *sink = nullptr;
    g_object_get(playbin, "audio-sink", &sink, nullptr);
    if (!sink)
        return nullptr;
    GstElement *found = nullptr;
    if (GST_IS_STREAM_VOLUME(sink))
        found = GST_ELEMENT(gst_object_ref(sink));
    else if (GST_IS_BIN(sink))
        found = gst_bin_get_by_interface(GST_BIN(sink), GST_TYPE_STREAM_VOLUME);
    gst_object_unref(sink);
    return found;
}

double gainOf(int32_t hundredthsDb)
{
    return hundredthsDb == -10000 ? 0.0 : std::pow(10.0, hundredthsDb / 2000.0);
}

bool gstReady()
{
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

QByteArray audioSinkDescription()
{
    return qgetenv("TUNORA_AUDIO_SINK").trimmed();
}

GstElement *makeAudioSink(const QByteArray &description)
{
    if (description.isEmpty())
        return gst_element_factory_make("autoaudiosink", nullptr);
    GError *error = nullptr;
    GstElement *sink = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    if (error) {
        qWarning("TUNORA_AUDIO_SINK: %s", error->message);
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    return sink;
}

gint64 toNanoseconds(double seconds)
{
    return static_cast<gint64>(std::llround(seconds * GST_SECOND));
}

} // namespace

namespace {

// Files opened in the background for graphs that will render them soon.
struct PreparedFile
{
    QString path;
    QByteArray sink;
    qint64 size = -1;
    QDateTime modified;
    bool opening = true;
    std::unique_ptr<GstMediaGraph> graph; // set once opened
};

struct Preparations
{
    // Both deck windows may each have a next song waiting; more is left over.
    static constexpr size_t kept = 4;

    std::mutex lock;
    std::condition_variable opened;
    std::deque<PreparedFile> files;
    // Declared last, so it is destroyed first: it waits for the opening under way.
    QThreadPool worker;

    Preparations()
    {
        worker.setMaxThreadCount(1);
        worker.setExpiryTimeout(-1);
    }
    ~Preparations()
    {
        // Graphs left over close through the worker too.
        worker.waitForDone();
        std::deque<PreparedFile> left;
        {
            const std::lock_guard guard(lock);
            left.swap(files);
        }
        left.clear();
        worker.waitForDone();
    }
};

Preparations &preparations()
{
    static Preparations instance;
    return instance;
}

bool sameFile(const PreparedFile &file, const QFileInfo &now)
{
    return now.size() == file.size && now.lastModified() == file.modified;
}

} // namespace

struct GstMediaGraph::BusHandler
{
    static GstBusSyncReply onMessage(GstBus *, GstMessage *message, gpointer self);
};

GstBusSyncReply GstMediaGraph::BusHandler::onMessage(GstBus *, GstMessage *message, gpointer self)
{
    // Nobody reads the bus while a file plays, so only what the waits look at is queued.
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        // A start that was not waited for may have made the sink's stream while a volume was
        // being set, which the sink then drops: the stream keeps the volume it was made with.
        static_cast<GstMediaGraph *>(self)->applyStreamVolume();
        return GST_BUS_PASS;
    case GST_MESSAGE_ERROR:
        return GST_BUS_PASS;
    default:
        gst_message_unref(message); // a dropping handler owns the message
        return GST_BUS_DROP;
    }
}

void GstMediaGraph::applyStreamVolume()
{
    const std::lock_guard lock(m_volumeLock);
    if (m_streamVolume)
        g_object_set(m_streamVolume, "volume", gainOf(m_volumeSet), nullptr);
}

GstMediaGraph::GstMediaGraph() = default;

GstMediaGraph::~GstMediaGraph()
{
    release();
}

void GstMediaGraph::release()
{
    GstElement *playbin = std::exchange(m_playbin, nullptr);
    GstElement *filter = std::exchange(m_filter, nullptr);
    GstBus *bus = std::exchange(m_bus, nullptr);
    GstElement *streamVolume = nullptr;
    {
        const std::lock_guard lock(m_volumeLock);
        streamVolume = std::exchange(m_streamVolume, nullptr);
        m_volumeSet = 0;
    }
    if (playbin) {
        // The sound ends here, and GStreamer's threads stop calling back into this graph.
        GstState state = GST_STATE_VOID_PENDING;
        GstState pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(playbin, &state, &pending, 0);
        if (state > GST_STATE_READY || pending > GST_STATE_READY)
            gst_element_set_state(playbin, GST_STATE_READY);
    }
    if (bus)
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    if (playbin || filter || bus || streamVolume) {
        // Closing the output waits on the sound server: nobody needs to wait for that.
        preparations().worker.start([playbin, filter, bus, streamVolume] {
            if (playbin) {
                gst_element_set_state(playbin, GST_STATE_NULL);
                gst_object_unref(playbin);
            }
            for (GstObject *object :
                 {GST_OBJECT_CAST(filter), GST_OBJECT_CAST(bus), GST_OBJECT_CAST(streamVolume)})
                if (object)
                    gst_object_unref(object);
        });
    }
    m_volume = nullptr;
    m_panorama = nullptr;
    m_audioSink = nullptr;
    m_duration.reset();
    m_started = false;
    m_filterJoined = false;
    m_cuePosition = 0.0;
    m_rate = 1.0;
    m_balance = 0;
    m_panoramaSet = 0.0f;
}

void GstMediaGraph::settle()
{
    preparations().worker.waitForDone();
}

void GstMediaGraph::drainBus()
{
    while (GstMessage *message = gst_bus_pop(m_bus))
        gst_message_unref(message);
}

GstMediaGraph::WaitResult GstMediaGraph::waitAsyncDone(std::chrono::milliseconds bound)
{
    const auto types = GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR);
    GstMessage *message =
        gst_bus_timed_pop_filtered(m_bus, GstClockTime(bound.count()) * GST_MSECOND, types);
    if (!message)
        return WaitResult::TimedOut;
    const bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    gst_message_unref(message);
    return failed ? WaitResult::Failed : WaitResult::Done;
}

bool GstMediaGraph::preroll()
{
    drainBus();
    switch (gst_element_set_state(m_playbin, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE:
        return false;
    case GST_STATE_CHANGE_ASYNC:
        return waitAsyncDone(prerollBound) == WaitResult::Done;
    default:
        return true;
    }
}

void GstMediaGraph::prepare(const QString &path)
{
    if (path.isEmpty() || !gstReady())
        return;
    Preparations &all = preparations();
    const QByteArray sink = audioSinkDescription();
    const QFileInfo info(path);
    std::unique_ptr<GstMediaGraph> dropped;
    {
        const std::lock_guard lock(all.lock);
        for (const PreparedFile &file : all.files)
            if (file.path == path && file.sink == sink && (file.opening || sameFile(file, info)))
                return;
        if (all.files.size() >= Preparations::kept) {
            const auto oldest = std::find_if(all.files.begin(), all.files.end(),
                                             [](const PreparedFile &f) { return !f.opening; });
            if (oldest == all.files.end())
                return;
            dropped = std::move(oldest->graph);
            all.files.erase(oldest);
        }
        all.files.push_back({path, sink, info.size(), info.lastModified(), true, nullptr});
    }
    // Releasing a pipeline waits on the sound server too: that goes to the background as well.
    all.worker.start([path, sink, dropped = std::shared_ptr<GstMediaGraph>(std::move(dropped))] {
        auto graph = std::make_unique<GstMediaGraph>();
        const bool ok = graph->render(path, sink);
        Preparations &all = preparations();
        const std::lock_guard lock(all.lock);
        const auto file = std::find_if(all.files.begin(), all.files.end(), [&](const auto &f) {
            return f.opening && f.path == path && f.sink == sink;
        });
        if (file != all.files.end()) {
            if (ok) {
                file->graph = std::move(graph);
                file->opening = false;
            } else {
                all.files.erase(file);
            }
        }
        all.opened.notify_all();
    });
}

bool GstMediaGraph::takePrepared(const QString &path, const QByteArray &sinkDescription)
{
    Preparations &all = preparations();
    std::unique_ptr<GstMediaGraph> prepared;
    {
        std::unique_lock lock(all.lock);
        const auto find = [&] {
            return std::find_if(all.files.begin(), all.files.end(), [&](const auto &f) {
                return f.path == path && f.sink == sinkDescription;
            });
        };
        auto file = find();
        if (file == all.files.end())
            return false;
        // Opening it again here would only race the opening under way.
        all.opened.wait_for(lock, prerollBound, [&] {
            file = find();
            return file == all.files.end() || !file->opening;
        });
        if (file == all.files.end() || file->opening)
            return false;
        const bool unchanged = sameFile(*file, QFileInfo(path));
        prepared = std::move(file->graph);
        all.files.erase(file);
        if (!unchanged) {
            all.worker.start([stale = std::shared_ptr<GstMediaGraph>(std::move(prepared))] {});
            return false;
        }
    }
    takeOver(*prepared);
    return true;
}

void GstMediaGraph::takeOver(GstMediaGraph &other)
{
    m_playbin = std::exchange(other.m_playbin, nullptr);
    m_filter = std::exchange(other.m_filter, nullptr);
    m_volume = std::exchange(other.m_volume, nullptr);
    m_panorama = std::exchange(other.m_panorama, nullptr);
    m_audioSink = std::exchange(other.m_audioSink, nullptr);
    m_bus = std::exchange(other.m_bus, nullptr);
    m_duration = std::exchange(other.m_duration, std::nullopt);
    m_started = std::exchange(other.m_started, false);
    m_filterJoined = std::exchange(other.m_filterJoined, false);
    m_cuePosition = std::exchange(other.m_cuePosition, 0.0);
    m_rate = std::exchange(other.m_rate, 1.0);
    m_balance = std::exchange(other.m_balance, 0);
    m_panoramaSet = std::exchange(other.m_panoramaSet, 0.0f);
    {
        const std::scoped_lock lock(m_volumeLock, other.m_volumeLock);
        m_streamVolume = std::exchange(other.m_streamVolume, nullptr);
        m_volumeSet = std::exchange(other.m_volumeSet, 0);
    }
    if (m_bus)
        gst_bus_set_sync_handler(m_bus, BusHandler::onMessage, this, nullptr);
}

bool GstMediaGraph::renderFile(const QString &path)
{
    release();
    if (!gstReady())
        return false;
    const QByteArray sink = audioSinkDescription();
    if (isRegularFile(path) && takePrepared(path, sink))
        return m_duration.has_value();
    return render(path, sink);
}

bool GstMediaGraph::render(const QString &path, const QByteArray &sinkDescription)
{

    // A FIFO or a device would block the source or be read endlessly: plain files only.
    if (!isRegularFile(path))
        return false;
    const QByteArray localPath = localFileName(path);
    gchar *uri = gst_filename_to_uri(localPath.constData(), nullptr);
    if (!uri)
        return false;

    m_playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *sink = m_playbin ? makeAudioSink(sinkDescription) : nullptr;
    if (!m_playbin || !sink) {
        g_free(uri);
        if (sink)
            gst_object_unref(sink);
        release();
        return false;
    }
    gst_object_ref_sink(m_playbin);
    g_object_set(m_playbin, "uri", uri, "flags", playFlagAudio, "audio-sink", sink, nullptr);
    m_audioSink = sink;
    g_free(uri);
    if (!makeFilter()) {
        release();
        return false;
    }

    m_bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(m_bus, BusHandler::onMessage, this, nullptr);

    if (!preroll()) {
        release();
        return false;
    }
    gint64 nanoseconds = 0;
    if (gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &nanoseconds) && nanoseconds >= 0)
        m_duration = double(nanoseconds) / GST_SECOND;
    else
        m_duration = mpegAudioLength(path);

    // A sound server buffers what it is sent well ahead of what it plays, so a gain applied
    // to the samples is heard late: a fade would lag behind the other deck's. The server
    // applies its stream volume as it plays, so that is the one to set where there is one.
    {
        const std::lock_guard lock(m_volumeLock);
        m_streamVolume = streamVolumeOf(m_playbin);
    }

    gst_element_set_state(m_playbin, GST_STATE_READY);
    return m_duration.has_value();
}

bool GstMediaGraph::makeFilter()
{
    m_volume = gst_element_factory_make("volume", nullptr);
    if (!m_volume)
        return false;
    m_filter = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr)));
    gst_bin_add(GST_BIN(m_filter), m_volume);
    GstElement *last = m_volume;
    // The default panorama method mixes the channels; "simple" only attenuates one of them.
    m_panorama = gst_element_factory_make("audiopanorama", nullptr);
    if (m_panorama) {
        gst_util_set_object_arg(G_OBJECT(m_panorama), "method", "simple");
        gst_bin_add(GST_BIN(m_filter), m_panorama);
        if (!gst_element_link(m_volume, m_panorama))
            return false;
        last = m_panorama;
    }
    GstPad *sinkPad = gst_element_get_static_pad(m_volume, "sink");
    GstPad *srcPad = gst_element_get_static_pad(last, "src");
    const bool ghosted = gst_element_add_pad(m_filter, gst_ghost_pad_new("sink", sinkPad)) &&
                         gst_element_add_pad(m_filter, gst_ghost_pad_new("src", srcPad));
    gst_object_unref(sinkPad);
    gst_object_unref(srcPad);
    return ghosted;
}

bool GstMediaGraph::startFromCue()
{
    // The filter joins at the first run, so an open that only learns the length stays lean.
    if (!m_filterJoined) {
        g_object_set(m_playbin, "audio-filter", m_filter, nullptr);
        m_filterJoined = true;
    }
    if (m_cuePosition == 0.0 && m_rate == 1.0) {
        // From the start at normal speed nothing needs the prerolled pipeline first: it
        // prerolls and starts on GStreamer's own threads while the caller goes on. Without
        // a stream yet the sink keeps the volume for the stream it makes.
        applyStreamVolume();
        m_started = true;
        return gst_element_set_state(m_playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    if (!preroll())
        return false;
    // Rebuilding the audio chain may reset the sink's volume.
    applyStreamVolume();
    if (!seekTo(m_cuePosition, m_rate))
        return false;
    m_started = true;
    return gst_element_set_state(m_playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool GstMediaGraph::run()
{
    if (!m_playbin)
        return false;
    if (!m_started)
        return startFromCue();
    return gst_element_set_state(m_playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool GstMediaGraph::pause()
{
    if (!m_playbin)
        return false;
    if (!m_started)
        return true; // still cued: nothing sounds yet
    // A sound server's sink keeps its clock running while its stream waits paused, so a
    // pipeline resumed from PAUSED places its next samples as far ahead as the pause lasted
    // and plays that much silence first. Halting goes back to the cue at the position heard
    // instead, and the next run starts afresh from there.
    const std::optional<double> heard = position();
    if (gst_element_set_state(m_playbin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    if (heard)
        m_cuePosition = *heard;
    m_started = false;
    return true;
}

bool GstMediaGraph::stop()
{
    // Pausing keeps the position, so the next run resumes where playback halted.
    return pause();
}

std::optional<double> GstMediaGraph::duration()
{
    return m_duration;
}

std::optional<double> GstMediaGraph::position()
{
    if (!m_playbin)
        return std::nullopt;
    if (!m_started)
        return m_cuePosition;
    // The sink is the one that knows what has been heard; asking it spares the walk down
    // through playbin's bins, ten times a second for each deck that plays.
    gint64 nanoseconds = 0;
    if (!gst_element_query_position(m_audioSink, GST_FORMAT_TIME, &nanoseconds) || nanoseconds < 0)
        return std::nullopt;
    return double(nanoseconds) / GST_SECOND;
}

bool GstMediaGraph::seekTo(double seconds, double rate)
{
    // A start issued without waiting may still be prerolling; a seek needs the linked pipeline.
    if (gst_element_get_state(m_playbin, nullptr, nullptr,
                              GstClockTime(prerollBound.count()) * GST_MSECOND) ==
        GST_STATE_CHANGE_FAILURE)
        return false;
    drainBus();
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(m_playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                          toNanoseconds(seconds), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    // The flush makes the sink preroll again; waiting keeps position reads consistent.
    return waitAsyncDone(prerollBound) == WaitResult::Done;
}

bool GstMediaGraph::setPosition(double seconds)
{
    if (!m_playbin || !std::isfinite(seconds) || seconds < 0)
        return false;
    if (!m_started) {
        m_cuePosition = seconds;
        return true;
    }
    return seekTo(seconds, m_rate);
}

std::optional<double> GstMediaGraph::rate()
{
    if (!m_playbin)
        return std::nullopt;
    if (!m_started)
        return m_rate;
    GstQuery *query = gst_query_new_segment(GST_FORMAT_TIME);
    std::optional<double> result;
    if (gst_element_query(m_playbin, query)) {
        gdouble rate = 0;
        gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
        result = rate;
    }
    gst_query_unref(query);
    return result;
}

bool GstMediaGraph::setRate(double rate)
{
    if (!m_playbin || !std::isfinite(rate) || rate <= 0)
        return false;
    if (m_started) {
        const auto here = position();
        if (!here || !seekTo(*here, rate))
            return false;
    }
    m_rate = rate;
    return true;
}

std::optional<int32_t> GstMediaGraph::volume()
{
    if (!m_playbin)
        return std::nullopt;
    gdouble gain = 0;
    g_object_get(volumeElement(), "volume", &gain, nullptr);
    if (gain <= 0)
        return -10000;
    const double hundredths = 2000.0 * std::log10(gain);
    // The server keeps its volume in steps of its own: while it still holds what was set,
    // give back exactly that.
    if (std::fabs(hundredths - m_volumeSet) < 5.0)
        return m_volumeSet;
    return static_cast<int32_t>(std::max(std::round(hundredths), -10000.0));
}

bool GstMediaGraph::setVolume(int32_t hundredthsDb)
{
    if (!m_playbin || hundredthsDb > 0 || hundredthsDb < -10000)
        return false;
    const std::lock_guard lock(m_volumeLock);
    g_object_set(volumeElement(), "volume", gainOf(hundredthsDb), nullptr);
    m_volumeSet = hundredthsDb;
    return true;
}

GstElement *GstMediaGraph::volumeElement() const
{
    return m_streamVolume ? m_streamVolume : m_volume;
}

std::optional<int32_t> GstMediaGraph::balance()
{
    if (!m_panorama)
        return std::nullopt;
    gfloat panorama = 0;
    g_object_get(m_panorama, "panorama", &panorama, nullptr);
    // The element holds a float; give back exactly what was set while it is unchanged.
    if (panorama == m_panoramaSet)
        return m_balance;
    const double kept = 1.0 - std::fabs(double(panorama));
    const double hundredths = kept <= 0 ? 10000.0 : std::min(-2000.0 * std::log10(kept), 10000.0);
    return static_cast<int32_t>(std::copysign(std::round(hundredths), panorama));
}

bool GstMediaGraph::setBalance(int32_t hundredthsDb)
{
    if (!m_panorama || hundredthsDb > 10000 || hundredthsDb < -10000)
        return false;
    // Negative attenuates the right channel, positive the left; +-10000 silences it.
    const int32_t magnitude = std::abs(hundredthsDb);
    const double attenuation = magnitude == 10000 ? 1.0 : 1.0 - std::pow(10.0, -magnitude / 2000.0);
    const auto panorama = static_cast<gfloat>(std::copysign(attenuation, double(hundredthsDb)));
    g_object_set(m_panorama, "panorama", panorama, nullptr);
    m_balance = hundredthsDb;
    m_panoramaSet = panorama;
    return true;
}

QStringList GstMediaGraph::outputNames()
{
    QStringList names;
    if (!gstReady())
        return names;
    GList *factories = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE);
    for (GList *item = factories; item; item = item->next) {
        auto *factory = GST_ELEMENT_FACTORY(item->data);
        const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (klass && std::strstr(klass, "Sink") && std::strstr(klass, "Audio"))
            names << QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
    }
    gst_plugin_feature_list_free(factories);
    if (GstElementFactory *writer = gst_element_factory_find("filesink")) {
        names << QStringLiteral("filesink");
        gst_object_unref(writer);
    }
    return names;
}

void installGstMediaGraph()
{
    setMediaGraphFactory(
        []() -> std::unique_ptr<MediaGraph> {
            if (!gstReady())
                return nullptr;
            return std::make_unique<GstMediaGraph>();
        },
        &GstMediaGraph::prepare,
        [](const QString &path) -> std::optional<double> {
            // Only where a graph could be built to play the file afterwards.
            if (!gstReady())
                return std::nullopt;
            return lengthFromHeaders(path);
        });
}

} // namespace tunora
