#pragma once

// Pieces the benchmark and soak programs share: headless start-up, the process's resource
// readings, and the generated files they play or read.
#include "decks/DeckWindow.h"
#include "services/id3Tag.h"
#include "support/AudioFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <gst/pbutils/pbutils.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora::bench {

// No window on screen and no sound card, unless the environment names others.
inline void useHeadlessDefaults()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TUNORA_AUDIO_SINK"))
        qputenv("TUNORA_AUDIO_SINK", "fakesink sync=true");
}

// The number after "key:" in /proc/self/status (VmRSS is in kB); 0 when it cannot be read.
inline long procStatusValue(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = key + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

inline long residentKb()
{
    return procStatusValue("VmRSS");
}

struct ProcessUsage
{
    long rssKb = 0;
    long threads = 0;
    long fds = 0;
};

inline ProcessUsage processUsage()
{
    ProcessUsage u;
    u.rssKb = residentKb();
    u.threads = procStatusValue("Threads");
    u.fds = QDir(QStringLiteral("/proc/self/fd"))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                .size();
    return u;
}

// GStreamer's own tool for a file's length, the floor for opening one; nullptr, with the
// benchmark skipped and the reason given, when there is none.
inline GstDiscoverer *newDiscoverer(benchmark::State &state)
{
    GError *error = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(5 * GST_SECOND, &error);
    if (!discoverer)
        state.SkipWithError(error ? error->message : "no discoverer");
    if (error)
        g_error_free(error);
    return discoverer;
}

// Reads every file's tag once per iteration.
inline void readAllTags(benchmark::State &state, const QStringList &paths)
{
    for (auto _ : state) {
        for (const QString &path : paths) {
            id3Tag tag;
            tag.GetMP3Info(path);
            benchmark::DoNotOptimize(tag.sTitle.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}

// Writes a stereo sine WAV and adds it to the window's list; false (and a word on stderr)
// when it cannot be written.
inline bool addTone(DeckWindow &w, const QString &path, double seconds, double frequency)
{
    if (!tunora::test::writeSineWav(path, seconds, 44100, 2, frequency)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    auto *item = new QTreeWidgetItem(w.lstClipList);
    item->setText(DeckWindow::ColLocation, path);
    return true;
}

// The C floor of a tag read: one open that never waits, one fstat that proves a regular file
// and gives its length, one pread of the last 128 bytes, close.
inline bool readTagBlockInC(const char *path, char (&block)[128])
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 128 &&
                      ::pread(fd, block, sizeof block, info.st_size - 128) == 128;
    ::close(fd);
    return read;
}

// The C floor over every file once per iteration; the paths are already in the system's
// encoding.
inline void readAllTagsInC(benchmark::State &state, const std::vector<std::string> &paths)
{
    char block[128];
    for (auto _ : state) {
        for (const std::string &path : paths)
            benchmark::DoNotOptimize(readTagBlockInC(path.c_str(), block));
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(paths.size()));
}

inline std::vector<std::string> localPaths(const QStringList &paths)
{
    std::vector<std::string> local;
    local.reserve(std::size_t(paths.size()));
    for (const QString &path : paths)
        local.push_back(QFile::encodeName(path).toStdString());
    return local;
}

// Prints as usual and keeps each benchmark's time per iteration and its counters, for the
// comparison printed at the end. Where a benchmark runs repetitions, its median stands for
// it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            // The median comes after the repetitions it sums up, and replaces them.
            if (run.run_type == Run::RT_Iteration && medians.count(run.run_name.function_name))
                continue;
            if (median)
                medians.insert(run.run_name.function_name);
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
            cpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
    }

    // The measured benchmark's time over its base's; nothing when either did not run.
    std::optional<double> ratio(const std::string &base, const std::string &measured) const
    {
        return ratioOf(times, base, measured);
    }

    // The same in processor time, which other programs on a busy machine do not stretch.
    std::optional<double> cpuRatio(const std::string &base, const std::string &measured) const
    {
        return ratioOf(cpuTimes, base, measured);
    }

    double counter(const std::string &name) const
    {
        const auto it = counters.find(name);
        return it == counters.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
    std::map<std::string, double> counters;
    std::set<std::string> medians;

private:
    static std::optional<double> ratioOf(const std::map<std::string, double> &of,
                                         const std::string &base, const std::string &measured)
    {
        const auto b = of.find(base);
        const auto m = of.find(measured);
        if (b == of.end() || m == of.end() || b->second <= 0)
            return std::nullopt;
        return m->second / b->second;
    }
};

// Runs the benchmarks the command line selects and prints how the measured one compares
// with its base against the target ratio.
inline RatioReporter runAndCompare(int &argc, char **argv, const std::string &base,
                                   const std::string &measured, const char *what, double target)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.ratio(base, measured))
        std::printf("%s: %.2fx (target <= %gx): %s\n", what, *ratio, target,
                    *ratio <= target ? "met" : "NOT met");
    return reporter;
}

// Runs the benchmarks the command line selects into the reporter, the repetitions of all of
// them interleaved in random order unless the command line says otherwise: a load on the
// machine that comes and goes weighs on each alike.
inline void runInterleaved(int argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// As runAndCompare, for benchmarks that run repetitions: the repetitions of all of them run
// interleaved in random order (unless the command line says otherwise), so that a load on the
// machine that comes and goes weighs on the measured one and its base alike. The verdict goes
// by the medians' processor time; the wall-clock ratio is printed beside it.
inline RatioReporter runInterleavedAndCompare(int argc, char **argv, const std::string &base,
                                              const std::string &measured, const char *what,
                                              double target)
{
    RatioReporter reporter;
    runInterleaved(argc, argv, reporter);
    const auto cpu = reporter.cpuRatio(base, measured);
    const auto wall = reporter.ratio(base, measured);
    if (cpu && wall)
        std::printf("%s (medians): %.2fx processor time, %.2fx wall clock (target <= %gx): %s\n",
                    what, *cpu, *wall, target, *cpu <= target ? "met" : "NOT met");
    return reporter;
}

} // namespace tunora::bench
