// Processor time of the program while stopped, playing and cross-fading, beside bare GStreamer
// pipelines playing the same files to the same sink, all in one run. Each phase prints the
// process's processor time (user + system, all threads) as a share of one core, and the
// threads that used it. The two-pipeline and cross-fading phases take turns for a number of
// rounds, so a burst of other work on the machine lands in one round and not in a whole
// figure; their medians make the ratio.
//
// Run it with the windows on a real display (bench/cpu_playing.sh starts Xvfb and openbox):
//   cpu_playing [--seconds N] [--rounds N] [--only PHASE]
// PHASE is one of: stopped, bare-one, bare-two, playing, crossfading (for a profiler).
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds of each thread, by thread name with its numbers taken out (GStreamer
// numbers its elements, so the same work gets another name in every pipeline).
std::map<std::string, double> threadSeconds()
{
    std::map<std::string, double> byName;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        const QByteArray line = stat.readAll();
        // "tid (name) state ppid ...": the name may hold spaces and parentheses.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        std::string name = line.mid(open + 1, close - open - 1).toStdString();
        name.erase(
            std::remove_if(name.begin(), name.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }),
            name.end());
        // After the name: state is field 3, utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            byName[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return byName;
}

// Runs the event loop, sleeping while there is nothing to do, for `ms`.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `during` for `seconds` with the event loop going and prints the share of one core
// the process used.
double measure(const char *name, int seconds, const std::function<void()> &during = {})
{
    std::printf("measuring: %s\n", name);
    std::fflush(stdout);
    const auto threadsBefore = threadSeconds();
    const double cpuBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    if (during) {
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, during);
        step.start(100);
        runEventsFor(seconds * 1000);
    } else {
        runEventsFor(seconds * 1000);
    }
    const double wallSeconds = wall.elapsed() / 1000.0;
    const double share = (processorSeconds() - cpuBefore) / wallSeconds;
    std::printf("%-34s %6.2f %% of one core\n", name, share * 100.0);
    // The kernel counts threads in clock ticks (10 ms), so short phases read coarsely here.
    for (const auto &[thread, after] : threadSeconds()) {
        const auto before = threadsBefore.find(thread);
        const double used = after - (before == threadsBefore.end() ? 0.0 : before->second);
        if (used > 0.0)
            std::printf("    %-30s %6.2f %%\n", thread.c_str(), used / wallSeconds * 100.0);
    }
    std::fflush(stdout);
    return share;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// A bare playbin to the same sink description the program uses, with a volume element.
class BarePipeline
{
public:
    explicit BarePipeline(const QString &path)
    {
        const QByteArray sink = qgetenv("TUNORA_AUDIO_SINK");
        gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        const QByteArray description = QByteArray("playbin flags=audio uri=") + uri +
                                       " audio-sink=\"" + sink + "\" audio-filter=\"volume\"";
        g_free(uri);
        GError *error = nullptr;
        m_pipeline = gst_parse_launch(description.constData(), &error);
        if (error) {
            std::fprintf(stderr, "%s\n", error->message);
            g_error_free(error);
        }
        if (m_pipeline)
            gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    ~BarePipeline()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }
    void setVolume(double gain)
    {
        GstElement *filter = nullptr;
        g_object_get(m_pipeline, "audio-filter", &filter, nullptr);
        if (filter) {
            g_object_set(filter, "volume", gain, nullptr);
            gst_object_unref(filter);
        }
    }

private:
    GstElement *m_pipeline = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    tunora::bench::useHeadlessDefaults();
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    int seconds = 10;
    int rounds = 3;
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[++i]);
    }
    const auto wanted = [&](const char *phase) { return only.isEmpty() || only == phase; };

    QTemporaryDir dir;
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    tunora::installGstMediaGraph();

    // Long enough that a cross-fade of `seconds` fits after the change point.
    const double length = 2.0 * seconds + 20.0;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files.append(dir.filePath(QStringLiteral("song%1.wav").arg(i)));
        if (!tunora::test::writeSineWav(files.last(), length, 44100, 2, 220.0 * (i + 1)))
            return 1;
    }
    std::printf("platform %s, sink \"%s\", %d s per phase\n",
                qPrintable(QGuiApplication::platformName()),
                qgetenv("TUNORA_AUDIO_SINK").constData(), seconds);

    Forms windows;
    frmPlayer &m = windows.player();
    m.show();
    windows.player2().show();
    windows.timing().show();
    for (const QString &path : files) {
        auto *item = new QTreeWidgetItem(m.lstClipList);
        item->setText(DeckWindow::ColLocation, path);
    }
    m.hscVolume->setValue(64);
    runEventsFor(1000);

    if (wanted("stopped"))
        measure("program stopped, windows shown", seconds);

    if (wanted("bare-one")) {
        BarePipeline one(files[0]);
        runEventsFor(300);
        measure("bare pipeline, one playing", seconds);
    }
    if (wanted("playing")) {
        m.setTransitionTime(0);
        m.setTransitionType(tunora::Cut);
        m.btnPlay_Click();
        runEventsFor(500);
        measure("program playing one song", seconds);
        m.btnStop_Click();
        runEventsFor(300);
    }

    std::vector<double> bare;
    std::vector<double> program;
    for (int round = 1; round <= rounds; ++round) {
        if (wanted("bare-two")) {
            // Two pipelines with their volumes moving every 100 ms, as a cross-fade moves them.
            BarePipeline out(files[0]), in(files[1]);
            runEventsFor(300);
            int step = 0;
            bare.push_back(measure("bare pipelines, two fading", seconds, [&] {
                const double x = (step++ % 100) / 100.0;
                out.setVolume(1.0 - x);
                in.setVolume(x);
            }));
        }
        if (wanted("crossfading")) {
            // The transition outlasts the phase: the operator moves the song to a second
            // before its change point, the hand-over follows and both decks play for the
            // whole phase.
            m.setTransitionTime(seconds + 5);
            m.setTransitionType(tunora::CrossDissolve);
            m.btnPlay_Click();
            runEventsFor(300);
            const int before = m.ItemPlaying;
            m.hscPosition->setValue(int(length) - m.TransitionTime - 1);
            QElapsedTimer wait;
            wait.start();
            while (m.ItemPlaying == before && wait.elapsed() < 5000)
                runEventsFor(20);
            if (m.ItemPlaying == before) {
                std::fprintf(stderr, "no hand-over happened\n");
                return 1;
            }
            runEventsFor(200);
            program.push_back(measure("program cross-fading", seconds));
            m.btnStop_Click();
            runEventsFor(300);
        }
    }
    if (!bare.empty() && !program.empty()) {
        const double bareMedian = median(bare);
        const double programMedian = median(program);
        std::printf("\nmedians of %d rounds: bare pipelines %.2f %%, program %.2f %%\n", rounds,
                    bareMedian * 100.0, programMedian * 100.0);
        std::printf("cross-fading / bare pipelines: %.2fx (target 1.5x)\n",
                    programMedian / bareMedian);
    }
    return 0;
}
