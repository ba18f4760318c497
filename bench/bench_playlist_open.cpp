// Opening a 10,000-line playlist of tagged MP3 files into an empty music-window list,
// beside a plain loop that reads the same 10,000 tags. The closing lines print the ratio of
// the two and the resident memory with the list filled.
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/DeckWindow.h"
#include "decks/M3uFile.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/FakeMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/TaggedMp3.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kFiles = 10000;

struct Playlist
{
    QTemporaryDir dir;
    QStringList paths;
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

double residentMegabytes()
{
    return tunora::bench::residentKb() / 1024.0;
}

void BM_ReadTagsPlainLoop(benchmark::State &state)
{
    tunora::bench::readAllTags(state, playlist().paths);
}

void BM_OpenPlaylistIntoEmptyList(benchmark::State &state)
{
    const QString m3u = playlist().m3u;
    // Google Benchmark runs this function more than once; memory freed by an earlier run
    // stays with the process, so growth is counted from before the first run.
    static const double before = residentMegabytes();
    tunora::FakeMediaGraphFactory graphs;
    auto windows = std::make_unique<Forms>();
    frmPlayer &window = windows->player();
    double filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.mnuClear_Click();
        state.ResumeTiming();
        window.OpenFile(m3u);
        state.PauseTiming();
        if (window.rowCount() != kFiles)
            state.SkipWithError("the list did not fill");
        filled = std::max(filled, residentMegabytes());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["rss_filled_MB"] = filled;
    state.counters["rss_growth_MB"] = filled - before;
}

BENCHMARK(BM_ReadTagsPlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenPlaylistIntoEmptyList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    playlist();

    const auto reporter = tunora::bench::runAndCompare(argc, argv, "BM_ReadTagsPlainLoop",
                                                       "BM_OpenPlaylistIntoEmptyList",
                                                       "list fill / plain tag loop", 3.0);
    if (reporter.ratio("BM_ReadTagsPlainLoop", "BM_OpenPlaylistIntoEmptyList")) {
        const double rss = reporter.counter("rss_filled_MB");
        std::printf("resident memory with the list filled: %.1f MB (target < 100 MB): %s\n", rss,
                    rss < 100 ? "met" : "NOT met");
    }
    return 0;
}
