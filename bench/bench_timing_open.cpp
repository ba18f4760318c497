// Opening a 10,000-event timing file into the timing window, beside a plain parse of the
// same file (split into lines and fields, nothing else). The closing line prints the ratio of
// the two medians. The repetitions of both run interleaved in random order, so that a load on
// the machine that comes and goes weighs on both alike.
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/TimingFile.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 10000;

struct TimingList
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;

    TimingList()
    {
        // Times out of order, some shared, in both formats; every target.
        const char *targets[] = {"Music", "Ads", "Timing"};
        for (int i = 0; i < kEvents; ++i) {
            const int second = (i * 7919) % 86400;
            const QTime time = QTime(0, 0).addSecs(second);
            const QString text = i % 2 ? time.toString(QStringLiteral("HH:mm:ss"))
                                       : time.toString(QStringLiteral("hh:mm:ss AP"));
            bytes += text.toUtf8() + ";/lists/folder " + QByteArray::number(i % 50) + "/list " +
                     QByteArray::number(i) + ".m3u;" + targets[i % 3] + "\r\n";
        }
        path = dir.filePath(QStringLiteral("day.tmg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the timing file");
    }
};

TimingList &timingList()
{
    static TimingList list;
    return list;
}

void BM_ParseTimingFile(benchmark::State &state)
{
    const QByteArray &bytes = timingList().bytes;
    for (auto _ : state) {
        const QList<TimingEvent> events = TimingFile::parse(bytes);
        if (events.size() != kEvents)
            state.SkipWithError("the parse lost events");
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_OpenTimingFileIntoTheWindow(benchmark::State &state)
{
    auto windows = std::make_unique<Forms>();
    frmTiming &window = windows->timing();
    const QString path = timingList().path;
    for (auto _ : state) {
        if (!window.OpenEventList(path) || window.lstEvents->topLevelItemCount() != kEvents)
            state.SkipWithError("the list did not fill");
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_ParseTimingFile)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(9);
BENCHMARK(BM_OpenTimingFileIntoTheWindow)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(9);

// Prints as usual and keeps each benchmark's median times per iteration for the closing ratio.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    struct Times
    {
        double real = 0;
        double cpu = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                times[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                     run.GetAdjustedCPUTime()};
    }
    std::map<std::string, Times> times;
};

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    timingList();

    // Interleaved unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The verdict goes by processor time, which other programs on a busy machine do not
    // stretch; the wall-clock ratio is printed beside it.
    const auto parse = reporter.times.find("BM_ParseTimingFile");
    const auto open = reporter.times.find("BM_OpenTimingFileIntoTheWindow");
    if (parse != reporter.times.end() && open != reporter.times.end() && parse->second.cpu > 0 &&
        parse->second.real > 0) {
        const double ratio = open->second.cpu / parse->second.cpu;
        std::printf("timing file open / plain parse (medians): %.2fx processor time, %.2fx wall "
                    "clock (target <= 3x): %s\n",
                    ratio, open->second.real / parse->second.real,
                    ratio <= 3.0 ? "met" : "NOT met");
    }
    return 0;
}
