// The search window's folder search over 20,000 files in 1,000 folders, a tenth of them
// tagged MP3 files, beside a plain recursive walk that reads the last 128 bytes of every
// match, in the same run. The closing lines print the ratio of the two and the longest wait
// between two moments at which the window answers its Cancel button.
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "platform/mediagraph/FakeMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/TaggedMp3.h"
#include "tools/FileDrag.h"
#include "tools/FolderListBox.h"
#include "tools/WinSeek.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubfoldersEach = 99; // 10 + 990 = 1,000 folders
constexpr int kFilesPerFolder = 20; // 2 of them tagged MP3 files
constexpr int kMp3PerFolder = 2;
constexpr int kFolders = kTopFolders + kTopFolders * kSubfoldersEach;
constexpr int kMp3Files = kFolders * kMp3PerFolder;

void writeFolder(const QString &folder, int index)
{
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    for (int i = 0; i < kFilesPerFolder; ++i) {
        if (i < kMp3PerFolder) {
            const QString path = folder + QStringLiteral("/Track %1-%2.mp3").arg(index).arg(i);
            tunora::test::Id3v1Fields tag{"Song " + QByteArray::number(index * 10 + i),
                                          "Artist " + QByteArray::number(index % 53),
                                          "Album",
                                          "1999",
                                          "",
                                          uint8_t(i)};
            if (!tunora::test::writeTaggedMp3(path, tag, 1024))
                qFatal("cannot write %s", qPrintable(path));
        } else {
            QFile other(folder + QStringLiteral("/Other %1-%2.%3")
                                     .arg(index)
                                     .arg(i)
                                     .arg(i % 2 ? QStringLiteral("wav") : QStringLiteral("txt")));
            if (!other.open(QIODevice::WriteOnly) || other.write(QByteArray(1024, 'x')) != 1024)
                qFatal("cannot write %s", qPrintable(other.fileName()));
        }
    }
}

struct Tree
{
    QTemporaryDir dir;
    QString root;

    Tree()
    {
        root = dir.filePath(QStringLiteral("library"));
        int index = 0;
        for (int t = 0; t < kTopFolders; ++t) {
            const QString top = root + QStringLiteral("/Top %1").arg(t);
            writeFolder(top, index++);
            for (int s = 0; s < kSubfoldersEach; ++s)
                writeFolder(top + QStringLiteral("/Sub %1").arg(s), index++);
        }
    }
};

Tree &tree()
{
    static Tree t;
    return t;
}

bool isMp3(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mp3";
}

void BM_PlainRecursiveWalk(benchmark::State &state)
{
    const std::filesystem::path root = tree().root.toStdString();
    for (auto _ : state) {
        int found = 0;
        char tail[128];
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || !isMp3(entry.path()))
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            file.seekg(-128, std::ios::end);
            file.read(tail, sizeof tail);
            benchmark::DoNotOptimize(tail[0]);
            ++found;
        }
        if (found != kMp3Files)
            state.SkipWithError("the walk did not find every file");
    }
    state.SetItemsProcessed(state.iterations() * kMp3Files);
}

void BM_SearchWindow(benchmark::State &state)
{
    tunora::FakeMediaGraphFactory graphs;
    auto windows = std::make_unique<Forms>();
    WinSeek &seek = windows->seek();
    windows->player(); // loaded before, as at start-up
    double longestWaitMs = 0;
    QElapsedTimer sinceLastFolder;
    seek.folderObserver = [&](const QString &) {
        if (sinceLastFolder.isValid())
            longestWaitMs = std::max(longestWaitMs, sinceLastFolder.nsecsElapsed() / 1e6);
        sinceLastFolder.start();
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (seek.cmdSearch->text() == QStringLiteral("&Back"))
            seek.cmdSearch_Click();
        seek.dirList->setPath(tree().root);
        sinceLastFolder.invalidate();
        state.ResumeTiming();
        seek.cmdSearch_Click();
        state.PauseTiming();
        if (seek.lstClipList->topLevelItemCount() != kMp3Files)
            state.SkipWithError("the search did not find every file");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMp3Files);
    state.counters["longest_wait_ms"] = longestWaitMs;
}

BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    tree();

    const auto reporter = tunora::bench::runAndCompare(
        argc, argv, "BM_PlainRecursiveWalk", "BM_SearchWindow", "search window / plain walk", 2.0);
    if (reporter.ratio("BM_PlainRecursiveWalk", "BM_SearchWindow"))
        std::printf("longest wait between two Cancel checks (one folder): %.2f ms\n",
                    reporter.counter("longest_wait_ms"));
    return 0;
}
