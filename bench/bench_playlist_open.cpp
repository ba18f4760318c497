// Opening a 10,000-line playlist of tagged MP3 files into an empty music-window list, beside
// the C floor of reading the same 10,000 tags (open, fstat, pread, close). The repetitions of
// both run interleaved in random order; the closing lines print the ratio of the medians, the
// memory a row keeps, and the longest time the event loop waits while long lists open.
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/DeckWindow.h"
#include "decks/M3uFile.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/FakeMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/TaggedMp3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr double kTargetRatio = 1.5;
constexpr double kTargetBytesPerRow = 1200;

struct Playlist
{
    QTemporaryDir dir;
    QStringList paths;
    std::vector<std::string> localPaths;
    QString m3u;

    Playlist()
    {
        for (int i = 0; i < kFiles; ++i) {
            const QString path =
                dir.filePath(QStringLiteral("Artist %1 - Song %2.mp3").arg(i % 97).arg(i));
            tunora::test::Id3v1Fields tag{"Song " + QByteArray::number(i),
                                          "Artist",
                                          "Album " + QByteArray::number(i % 31),
                                          "2001",
                                          "Comment",
                                          uint8_t(i % 148)};
            if (!tunora::test::writeTaggedMp3(path, tag, 2048))
                qFatal("cannot write %s", qPrintable(path));
            paths << path;
        }
        localPaths = tunora::bench::localPaths(paths);
        m3u = dir.filePath(QStringLiteral("big.m3u"));
        if (!tunora::M3uFile::save(m3u, paths))
            qFatal("cannot write the playlist");
    }
};

Playlist &playlist()
{
    static Playlist p;
    return p;
}

// Bytes the heap hands out at the moment: unlike resident memory, it falls when rows go and
// counts only what is held.
double heapInUse()
{
    return double(mallinfo2().uordblks);
}

void BM_cTagLoop(benchmark::State &state)
{
    tunora::bench::readAllTagsInC(state, playlist().localPaths);
}

void BM_OpenPlaylistIntoEmptyList(benchmark::State &state)
{
    const QString m3u = playlist().m3u;
    tunora::FakeMediaGraphFactory graphs;
    auto windows = std::make_unique<Forms>();
    frmPlayer &window = windows->player();
    // Google Benchmark runs this function more than once; memory freed by an earlier run
    // stays with the process, so growth is counted from the windows of the first run,
    // before its first fill.
    static const double before = tunora::bench::residentKb() / 1024.0;
    double filled = 0;
    double bytesPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.mnuClear_Click();
        const double empty = heapInUse();
        state.ResumeTiming();
        window.OpenFile(m3u);
        state.PauseTiming();
        if (window.rowCount() != kFiles)
            state.SkipWithError("the list did not fill");
        bytesPerRow = std::max(bytesPerRow, (heapInUse() - empty) / kFiles);
        filled = std::max(filled, tunora::bench::residentKb() / 1024.0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["rss_filled_MB"] = filled;
    state.counters["rss_growth_MB"] = filled - before;
    state.counters["heap_B_per_row"] = bytesPerRow;
}

BENCHMARK(BM_cTagLoop)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7);
BENCHMARK(BM_OpenPlaylistIntoEmptyList)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3)
    ->Repetitions(7);

struct Stall
{
    double longestMs = 0;
    double totalMs = 0;
    int rows = 0;
};

// Opens the list into the shown window from inside the event loop, with a timer that fires
// whenever the loop gets to run; the longest gap between two of its shots is the longest time
// the windows did not answer.
Stall openWatched(frmPlayer &window, const QString &m3u)
{
    window.mnuClear_Click();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    bool done = false;
    qint64 total = 0;
    QTimer::singleShot(0, [&] {
        const qint64 start = clock.nsecsElapsed();
        last = start;
        window.OpenFile(m3u);
        total = clock.nsecsElapsed() - start;
        done = true;
    });
    probe.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    probe.stop();
    return {double(longest) / 1e6, double(total) / 1e6, window.rowCount()};
}

void printStalls()
{
    tunora::FakeMediaGraphFactory graphs;
    auto windows = std::make_unique<Forms>();
    frmPlayer &window = windows->player();
    window.show();

    QTemporaryDir dir;
    const auto missingList = [&](const QString &name, int lines) {
        const QString m3u = dir.filePath(name);
        QFile file(m3u);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(m3u));
        QByteArray bytes;
        for (int i = 0; i < lines; ++i) {
            bytes += "/nowhere/song " + QByteArray::number(i) + ".mp3\r\n";
            if (bytes.size() > (1 << 20)) {
                file.write(bytes);
                bytes.clear();
            }
        }
        file.write(bytes);
        return m3u;
    };
    const struct
    {
        const char *what;
        QString m3u;
    } lists[] = {
        {"10,000 tagged files", playlist().m3u},
        {"32,767 missing files", missingList(QStringLiteral("full.m3u"), DeckWindow::MaxRows)},
        {"1,000,000 missing files", missingList(QStringLiteral("million.m3u"), 1000000)},
    };
    for (const auto &list : lists) {
        const double rssBefore = tunora::bench::residentKb() / 1024.0;
        const Stall stall = openWatched(window, list.m3u);
        std::printf("%s: %d rows in %.0f ms, longest event-loop stall %.1f ms, resident memory "
                    "+%.1f MB\n",
                    list.what, stall.rows, stall.totalMs, stall.longestMs,
                    tunora::bench::residentKb() / 1024.0 - rssBefore);
    }
}

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    playlist();

    const auto reporter = tunora::bench::runInterleavedAndCompare(
        argc, argv, "BM_cTagLoop", "BM_OpenPlaylistIntoEmptyList",
        "list fill / C tag loop (open+fstat+pread+close)", kTargetRatio);
    if (reporter.ratio("BM_cTagLoop", "BM_OpenPlaylistIntoEmptyList")) {
        const double perRow = reporter.counter("heap_B_per_row");
        std::printf("memory a row keeps: %.0f bytes (target <= %.0f): %s; resident memory with "
                    "the list filled %.1f MB, +%.1f MB over the empty windows\n",
                    perRow, kTargetBytesPerRow, perRow <= kTargetBytesPerRow ? "met" : "NOT met",
                    reporter.counter("rss_filled_MB"), reporter.counter("rss_growth_MB"));
        printStalls();
    }
    return 0;
}
