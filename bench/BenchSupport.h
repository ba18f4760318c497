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
#include <string>
#include <vector>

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

// Prints as usual and keeps each benchmark's time per iteration and its counters, for the
// comparison printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
    }

    // The measured benchmark's time over its base's; nothing when either did not run.
    std::optional<double> ratio(const std::string &base, const std::string &measured) const
    {
        const auto b = times.find(base);
        const auto m = times.find(measured);
        if (b == times.end() || m == times.end() || b->second <= 0)
            return std::nullopt;
        return m->second / b->second;
    }

    double counter(const std::string &name) const
    {
        const auto it = counters.find(name);
        return it == counters.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> times;
    std::map<std::string, double> counters;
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

} // namespace tunora::bench
