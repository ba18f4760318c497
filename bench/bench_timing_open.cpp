// Opening a 10,000-event timing file into the timing window, beside the timing file's own
// parser on the same bytes and a plain split of them into lines and fields (no decoding, no
// copies: the floor any reader of the format has to pay). The closing lines print the ratios
// of the medians. The repetitions of both run interleaved in random order, so that a load on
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
#include <cstring>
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

// Lines end at LF, CR LF or CR; fields are cut at ';'. Counts what it finds, so nothing is
// optimised away.
void BM_SplitTimingLines(benchmark::State &state)
{
    const QByteArray &bytes = timingList().bytes;
    for (auto _ : state) {
        const char *at = bytes.constData();
        const char *const end = at + bytes.size();
        long lines = 0, fields = 0;
        while (at < end) {
            const char *lineEnd = at;
            while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
                ++lineEnd;
            for (const char *field = at;;) {
                const void *cut = std::memchr(field, ';', size_t(lineEnd - field));
                ++fields;
                if (!cut)
                    break;
                field = static_cast<const char *>(cut) + 1;
            }
            ++lines;
            at = lineEnd;
            if (at < end && *at == '\r')
                ++at;
            if (at < end && *at == '\n')
                ++at;
        }
        if (lines != kEvents)
            state.SkipWithError("the split lost lines");
        benchmark::DoNotOptimize(fields);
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

BENCHMARK(BM_SplitTimingLines)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(21);
BENCHMARK(BM_ParseTimingFile)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(21);
BENCHMARK(BM_OpenTimingFileIntoTheWindow)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(21);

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
        std::printf("timing file open / its parser (medians): %.2fx processor time, %.2fx wall "
                    "clock (target <= 3x): %s\n",
                    ratio, open->second.real / parse->second.real,
                    ratio <= 3.0 ? "met" : "NOT met");
    }
    const auto split = reporter.times.find("BM_SplitTimingLines");
    if (split != reporter.times.end() && split->second.cpu > 0) {
        if (open != reporter.times.end())
            std::printf("timing file open / plain split of the lines (medians): %.2fx processor "
                        "time\n",
                        open->second.cpu / split->second.cpu);
        if (parse != reporter.times.end())
            std::printf("timing file parser / plain split of the lines (medians): %.2fx processor "
                        "time\n",
                        parse->second.cpu / split->second.cpu);
    }
    return 0;
}
