// Opening one file: GStreamer's own discoverer and a bare playbin preroll beside the
// player's open and hand-over, on a WAV, an MP3 with an Info frame and one without. The audio
// goes to a fake sink as in the program's tests, unless TUNORA_AUDIO_SINK names another.
#include "bench/BenchSupport.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "services/Player.h"
#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

namespace {

namespace fixtures = tunora::test;

struct Files
{
    QTemporaryDir dir;
    QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QString mp3 = dir.filePath(QStringLiteral("tone.mp3"));
    QString plainMp3 = dir.filePath(QStringLiteral("plain.mp3"));

    Files()
    {
        if (!fixtures::writeSineWav(wav, 2.0) || !fixtures::writeSineMp3(mp3, 2.0) ||
            !fixtures::writeSineMp3(plainMp3, 2.0, fixtures::Mp3Header::None))
            qFatal("cannot write the audio files (is lame installed?)");
    }

    const QString &byIndex(int64_t i) const { return i == 0 ? wav : i == 1 ? mp3 : plainMp3; }
};

const Files &files()
{
    static const Files made;
    return made;
}

const char *label(int64_t i)
{
    return i == 0 ? "wav" : i == 1 ? "mp3" : "mp3 without Xing/Info";
}

GstElement *sameSink()
{
    const QByteArray description = qgetenv("TUNORA_AUDIO_SINK");
    if (description.isEmpty())
        return gst_element_factory_make("autoaudiosink", nullptr);
    return gst_parse_bin_from_description(description.constData(), TRUE, nullptr);
}

// What GStreamer alone needs to learn a file's length: playbin to PAUSED and a duration query.
void BM_BarePreroll(benchmark::State &state)
{
    const QByteArray local = QFile::encodeName(files().byIndex(state.range(0)));
    gchar *uri = gst_filename_to_uri(local.constData(), nullptr);
    bool known = true;
    for (auto _ : state) {
        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        g_object_set(playbin, "uri", uri, "audio-sink", sameSink(), nullptr);
        gst_element_set_state(playbin, GST_STATE_PAUSED);
        GstBus *bus = gst_element_get_bus(playbin);
        GstMessage *done = gst_bus_timed_pop_filtered(
            bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (done)
            gst_message_unref(done);
        gint64 duration = -1;
        known = gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && known;
        benchmark::DoNotOptimize(duration);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(bus);
        gst_object_unref(playbin);
    }
    g_free(uri);
    state.SetLabel(std::string(label(state.range(0))) + (known ? "" : ", no duration"));
}

// GStreamer's own tool for learning a file's length and streams.
void BM_Discoverer(benchmark::State &state)
{
    GstDiscoverer *discoverer = tunora::bench::newDiscoverer(state);
    if (!discoverer)
        return;
    const QByteArray local = QFile::encodeName(files().byIndex(state.range(0)));
    gchar *uri = gst_filename_to_uri(local.constData(), nullptr);
    bool known = true;
    for (auto _ : state) {
        GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri, nullptr);
        known = info && GST_CLOCK_TIME_IS_VALID(gst_discoverer_info_get_duration(info)) && known;
        if (info)
            g_object_unref(info);
    }
    g_free(uri);
    g_object_unref(discoverer);
    state.SetLabel(std::string(label(state.range(0))) + (known ? "" : ", no duration"));
}

void BM_PlayerOpenFile(benchmark::State &state)
{
    const QString path = files().byIndex(state.range(0));
    bool known = true;
    for (auto _ : state) {
        Player player;
        player.setFileName(path);
        known = player.OpenFile() == 0 && known;
        benchmark::DoNotOptimize(player.Duration());
    }
    state.SetLabel(std::string(label(state.range(0))) + (known ? "" : ", failed"));
}

// What a hand-over asks of the graph on the main thread: open the next file, cue it at its
// start, run it, and drop the song before it (which ends that one's playback). The counters
// split the time between the three, in milliseconds per hand-over.
void BM_PlayerHandOver(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString path = files().byIndex(state.range(0));
    std::unique_ptr<Player> previous;
    double open = 0, run = 0, drop = 0;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto player = std::make_unique<Player>();
        player->setFileName(path);
        player->OpenFile();
        player->setPosition(0);
        player->setVolume(-2500);
        const auto t1 = Clock::now();
        player->PlayFile();
        const auto t2 = Clock::now();
        previous = std::move(player);
        const auto t3 = Clock::now();
        open += ms(t1 - t0);
        run += ms(t2 - t1);
        drop += ms(t3 - t2);
    }
    previous.reset();
    const double n = double(state.iterations());
    state.counters["open_ms"] = open / n;
    state.counters["run_ms"] = run / n;
    state.counters["drop_ms"] = drop / n;
    state.SetLabel(label(state.range(0)));
}

BENCHMARK(BM_Discoverer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePreroll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerOpenFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerHandOver)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    gst_init(&argc, &argv);
    tunora::installGstMediaGraph();
    files();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
