// Hand-over timing measured from recorded sound. The music window plays 3-second songs that
// alternate between two tones, with a 1-second transition, through the real GStreamer graph
// into a private sound server whose output is recorded. By the rounding of positions each
// song changes 1.5 to 1.6 s after it started (its change point, then up to one 100 ms tick).
//
// With cuts: how much later than 1.5 s the next song is heard, as percentiles.
// With cross-dissolves: the longest stretch in each fade in which the incoming song's level
// did not move (a fade step frozen while the main thread waited).
//
//   handover_timing [hand-overs per kind]   (default 60)
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/PulseServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
// 10 ms windows hold whole periods of both tones.
constexpr int kWindow = kRate / 100;
constexpr double kToneA = 500.0;
constexpr double kToneB = 700.0;
constexpr double kSongSeconds = 3.0;
constexpr double kChangeAfter = 1.5;

double toneAmplitude(const std::vector<double> &samples, size_t from, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + kWindow; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0.0)) / kWindow;
}

// Runs the event loop, sleeping while there is nothing to do, for `ms`.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::ceil(p * values.size())) - 1);
    return values[at];
}

struct Recording
{
    std::vector<double> a, b;    // amplitude of each tone per 10 ms window
    double level = 0;            // the steady level of a song
    std::vector<qint64> decided; // ms at which the window started each song
};

// Plays `songs` songs with the given transition and records them.
bool record(const tunora::test::PulseServer &server, const QString &folder, int kind, int songs,
            const QStringList &files, Recording &out)
{
    const QString path = QDir(folder).filePath(QStringLiteral("rec-%1.raw").arg(kind));
    tunora::test::PulseRecording recorder(server, path);
    // The recorder's first data comes a second or two after it starts.
    if (!recorder.started() || !recorder.waitForData())
        return false;
    {
        Forms windows;
        frmPlayer &w = windows.player();
        for (int i = 0; i < songs; ++i) {
            auto *item = new QTreeWidgetItem(w.lstClipList);
            item->setText(DeckWindow::ColLocation, files[i % 2]);
        }
        w.show();
        w.hscVolume->setValue(64);
        w.setTransitionTime(1);
        w.setTransitionType(kind);
        QElapsedTimer clock;
        clock.start();
        w.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
            if (error.isEmpty() && !line.isEmpty())
                out.decided.push_back(clock.elapsed());
        };
        w.btnPlay_Click();
        while (w.ItemPlaying < songs && clock.elapsed() < songs * 4000)
            runEventsFor(50);
        runEventsFor(2000);
        w.btnStop_Click();
        runEventsFor(200);
    }
    recorder.stop();

    const std::vector<double> left = tunora::test::readLeftChannel(path);
    QFile::remove(path);
    for (size_t at = 0; at + kWindow <= left.size(); at += kWindow) {
        out.a.push_back(toneAmplitude(left, at, kToneA));
        out.b.push_back(toneAmplitude(left, at, kToneB));
    }
    std::vector<double> peaks = out.a;
    peaks.insert(peaks.end(), out.b.begin(), out.b.end());
    out.level = percentile(peaks, 0.9);
    return out.level > 0;
}

// Windows at which each song was first heard at half its level, in order.
std::vector<size_t> onsets(const Recording &r)
{
    std::vector<size_t> result;
    const double half = 0.5 * r.level;
    bool expectA = true;
    for (size_t k = 0; k < r.a.size(); ++k) {
        const double incoming = expectA ? r.a[k] : r.b[k];
        if (incoming > half) {
            result.push_back(k);
            expectA = !expectA;
        }
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    tunora::bench::useHeadlessDefaults();
    QApplication app(argc, argv);
    const int handovers = argc > 1 ? std::atoi(argv[1]) : 60;

    for (const char *tool : {"parec", "pacat", "pulseaudio"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed, so nothing can be recorded\n", tool);
            return 1;
        }
    tunora::test::PulseServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.notAvailableReason()));
        return 1;
    }
    QTemporaryDir dir;
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    const QStringList files = {dir.filePath(QStringLiteral("a.wav")),
                               dir.filePath(QStringLiteral("b.wav"))};
    if (!tunora::test::writeSineWav(files[0], kSongSeconds, kRate, 2, kToneA) ||
        !tunora::test::writeSineWav(files[1], kSongSeconds, kRate, 2, kToneB))
        return 1;
    qputenv("TUNORA_AUDIO_SINK", server.audioSinkDescription());
    tunora::installGstMediaGraph();

    int failed = 0;
    Recording cuts;
    if (!record(server, dir.path(), tunora::Cut, handovers + 1, files, cuts)) {
        std::fprintf(stderr, "nothing recorded with cuts\n");
        return 1;
    }
    const std::vector<size_t> at = onsets(cuts);
    std::vector<double> late;
    for (size_t i = 0; i + 1 < at.size(); ++i)
        late.push_back((double(at[i + 1] - at[i]) / 100.0 - kChangeAfter) * 1000.0);
    std::printf("cuts: %zu hand-overs heard; next song later than its change point by "
                "p50 %.0f ms, p95 %.0f ms, max %.0f ms (a tick is 100 ms)\n",
                late.size(), percentile(late, 0.5), percentile(late, 0.95),
                late.empty() ? NAN : *std::max_element(late.begin(), late.end()));
    // The same from the window's side: when it started each song, against when it should have.
    std::vector<double> decidedLate;
    for (size_t i = 0; i + 1 < cuts.decided.size(); ++i)
        decidedLate.push_back(double(cuts.decided[i + 1] - cuts.decided[i]) -
                              kChangeAfter * 1000.0);
    std::printf(
        "      the window started the next song later than that by p50 %.0f ms, p95 %.0f ms\n",
        percentile(decidedLate, 0.5), percentile(decidedLate, 0.95));
    if (late.size() < size_t(handovers) * 9 / 10 || percentile(late, 0.95) >= 150)
        failed = 1;

    Recording fades;
    if (!record(server, dir.path(), tunora::CrossDissolve, handovers + 1, files, fades)) {
        std::fprintf(stderr, "nothing recorded with cross-dissolves\n");
        return 1;
    }
    // Each fade: from the window where the incoming tone passes 2 % of the level until it
    // passes 90 %; a step is frozen where it moves by less than 1 % of itself.
    std::vector<double> frozen;
    bool expectA = false; // the first song fades in alone; the hand-overs bring B, A, B, ...
    size_t k = 0;
    while (k < fades.a.size() && fades.a[k] < 0.9 * fades.level)
        ++k;
    for (; k < fades.a.size(); ++k) {
        const std::vector<double> &in = expectA ? fades.a : fades.b;
        if (in[k] < 0.02 * fades.level)
            continue;
        size_t end = k;
        while (end < in.size() && in[end] < 0.9 * fades.level)
            ++end;
        if (end >= in.size())
            break;
        size_t longest = 0, run = 0;
        for (size_t j = k + 1; j <= end; ++j) {
            run = std::abs(in[j] - in[j - 1]) < 0.01 * in[j - 1] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        frozen.push_back(double(longest + 1) * 10.0);
        expectA = !expectA;
        k = end;
    }
    const long over50 =
        std::count_if(frozen.begin(), frozen.end(), [](double v) { return v > 50; });
    std::printf("cross-dissolves: %zu fades heard; longest unmoving stretch per fade p50 %.0f ms, "
                "p95 %.0f ms, max %.0f ms; fades with a stretch over 50 ms: %ld\n",
                frozen.size(), percentile(frozen, 0.5), percentile(frozen, 0.95),
                frozen.empty() ? NAN : *std::max_element(frozen.begin(), frozen.end()), over50);
    if (frozen.size() < size_t(handovers) * 9 / 10 || over50 > 0)
        failed = 1;
    return failed;
}
