// The search window's folder search over 20,000 files in 1,000 folders, a tenth of them
// tagged MP3 files, beside the floor of such a walk in C, in the same run: readdir with the
// entry types, openat, fstat and a pread of the last 128 bytes of every match. A plain
// std::filesystem walk is printed too. The closing lines print the ratio of the search to
// the floor, also as the medians of rounds that run both one after the other, and the
// longest wait between two moments at which the window answers its Cancel button.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 10 top folders plus 10 × 99 subfolders give kFolders = 1,000; at 20 files each that is 20,000
// files, of which kMp3Files = 1,000 × 2 = 2,000.
constexpr int kTopFolders = 10;
constexpr int kSubfoldersEach = 99; // 10 + 990 = 1,000 folders
constexpr int kFilesPerFolder = 20; // 2 of them tagged MP3 files
constexpr int kMp3PerFolder = 2;
constexpr int kFolders = kTopFolders + kTopFolders * kSubfoldersEach;
constexpr int kMp3Files = kFolders * kMp3PerFolder;

// The first kMp3PerFolder files are tagged MP3 files. The other 18 alternate by i, with odd i
// giving .wav and even i giving .txt, so there are 9 of each. Any write failure stops the program,
// since a partial tree would fail every count check.
void writeFolder(const QString &folder, int index)
{
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    for (int i = 0; i < kFilesPerFolder; ++i) {
        if (i < kMp3PerFolder) {
            const QString path = folder + QStringLiteral("/Track %1-%2.mp3").arg(index).arg(i);
            // The title comes from index and i, so index 3 with i 1 gives "Song 31"; the artist
            // repeats every 53 folders.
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

// Built once through tree(); the temporary folder and every file in it go when the static Tree is
// destroyed at exit.
struct Tree
{
    QTemporaryDir dir;
    QString root;

    Tree()
    {
        root = dir.filePath(QStringLiteral("library"));
        int index = 0;
        // Each top folder takes the next index before its 99 subfolders, so top t has index t ×
        // 100 and its Sub s has t × 100 + s + 1, and every file name is unique.
        for (int t = 0; t < kTopFolders; ++t) {
            const QString top = root + QStringLiteral("/Top %1").arg(t);
            writeFolder(top, index++);
            for (int s = 0; s < kSubfoldersEach; ++s)
                writeFolder(top + QStringLiteral("/Sub %1").arg(s), index++);
        }
    }
};

// main calls this before any benchmark runs, so building the 20,000 files is never timed.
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

// Case-insensitive, so ".MP3" counts too; the length check keeps name + length − 4 inside the
// string.
bool endsInMp3(const char *name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && ::strcasecmp(name + length - 4, ".mp3") == 0;
}

// Every visible regular file whose name ends in ".mp3" below the folder: the last 128 bytes
// read. Returns the number of files read.
int walkFolder(int folderFd)
{
    // On success the DIR owns folderFd and closedir closes it; only on failure must it be closed
    // here.
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    int found = 0;
    char tail[128];
    while (const dirent *entry = ::readdir(dir)) {
        // Skips ".", ".." and every hidden entry.
        if (entry->d_name[0] == '.')
            continue;
        // Goes by the type readdir reports, with no stat call; an entry reported as DT_UNKNOWN is
        // neither entered nor read.
        if (entry->d_type == DT_DIR) {
            const int sub =
                ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0)
                found += walkFolder(sub);
        } else if (entry->d_type == DT_REG && endsInMp3(entry->d_name)) {
            const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            // A file shorter than 128 bytes, or a short read, is not counted, and the walk's total
            // then misses kMp3Files.
            if (::fstat(fd, &st) == 0 && st.st_size >= 128 &&
                ::pread(fd, tail, sizeof tail, st.st_size - 128) == 128) {
                benchmark::DoNotOptimize(tail[0]);
                ++found;
            }
            ::close(fd);
        }
    }
    ::closedir(dir);
    return found;
}

bool readdirFloorWalk()
{
    static const QByteArray root = QFile::encodeName(tree().root);
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // True only when exactly 2,000 files were read, not merely when the walk finished.
    return fd >= 0 && walkFolder(fd) == kMp3Files;
}

void BM_ReaddirFloor(benchmark::State &state)
{
    for (auto _ : state) {
        if (!readdirFloorWalk())
            state.SkipWithError("the walk did not find every file");
    }
    state.SetItemsProcessed(state.iterations() * kMp3Files);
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
            // Reads the same last 128 bytes as the C walk, through the stream library.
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

// The search window with its music window, as at start-up.
struct SearchWindow
{
    // Declared first, so it is constructed before the Forms and destroyed after it.
    tunora::FakeMediaGraphFactory graphs;
    std::unique_ptr<Forms> windows = std::make_unique<Forms>();
    // Initialized after windows by declaration order; seek() creates the search window and runs
    // its load step.
    WinSeek &seek = windows->seek();

    // Creates the music window and runs its load step, as start-up would.
    SearchWindow() { windows->player(); }

    // Back to the criteria at the tree's root, as the operator leaves it before a search.
    void prepare()
    {
        // A button labelled "&Back" means a result list is showing; clicking it returns to the
        // criteria before the next search.
        if (seek.cmdSearch->text() == QStringLiteral("&Back"))
            seek.cmdSearch_Click();
        seek.dirList->setPath(tree().root);
    }
    bool foundAll() const { return seek.lstClipList->topLevelItemCount() == kMp3Files; }
};

// Takes a copy and sorts it: {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty
// list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The floor and the search one after the other in every round, so that a machine busy with
// other work slows both alike; the ratio of the two medians.
void BM_SearchAgainstFloorInterleaved(benchmark::State &state)
{
    SearchWindow window;
    std::vector<double> floorMs;
    std::vector<double> searchMs;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const bool floorFound = readdirFloorWalk();
        floorMs.push_back(clock.nsecsElapsed() / 1e6);
        // Only the reset between the two walks is left out of the benchmark's own time; both walks
        // are timed here with QElapsedTimer in milliseconds.
        state.PauseTiming();
        window.prepare();
        state.ResumeTiming();
        clock.start();
        window.seek.cmdSearch_Click();
        searchMs.push_back(clock.nsecsElapsed() / 1e6);
        if (!floorFound || !window.foundAll())
            state.SkipWithError("a walk did not find every file");
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["search_ms"] = median(searchMs);
    // A ratio of 0 when the floor's median is 0, which main takes as "not run" and prints nothing.
    state.counters["ratio"] = median(floorMs) > 0 ? median(searchMs) / median(floorMs) : 0;
}

void BM_SearchWindow(benchmark::State &state)
{
    SearchWindow window;
    WinSeek &seek = window.seek;
    double longestWaitMs = 0;
    QElapsedTimer sinceLastFolder;
    // Measures the longest gap between two successive calls of the window's folder observer.
    seek.folderObserver = [&](const QString &) {
        if (sinceLastFolder.isValid())
            longestWaitMs = std::max(longestWaitMs, sinceLastFolder.nsecsElapsed() / 1e6);
        sinceLastFolder.start();
    };
    for (auto _ : state) {
        state.PauseTiming();
        window.prepare();
        // Invalidated before each search, so the gap across the untimed reset is not counted.
        sinceLastFolder.invalidate();
        state.ResumeTiming();
        seek.cmdSearch_Click();
        // The count check is left out of the timing, so only the search itself is measured.
        state.PauseTiming();
        if (!window.foundAll())
            state.SkipWithError("the search did not find every file");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMp3Files);
    state.counters["longest_wait_ms"] = longestWaitMs;
}

BENCHMARK(BM_ReaddirFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Given twice the minimum time of the others, since each of its rounds runs two walks.
BENCHMARK(BM_SearchAgainstFloorInterleaved)->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

int main(int argc, char **argv)
{
    tunora::bench::useHeadlessDefaults();
    // Test mode and a temporary settings folder keep the run from reading or writing the user's
    // own settings.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    tree();

    const auto reporter = tunora::bench::runAndCompare(
        argc, argv, "BM_ReaddirFloor", "BM_SearchWindow", "search window / readdir floor", 1.5);
    if (const auto plain = reporter.ratio("BM_PlainRecursiveWalk", "BM_SearchWindow"))
        std::printf("search window / std::filesystem walk: %.2fx\n", *plain);
    // The counter is 0 unless the interleaved benchmark ran and reported.
    if (const double ratio = reporter.counter("ratio"); ratio > 0)
        std::printf("search window / readdir floor, medians of interleaved rounds "
                    "(%.1f ms / %.1f ms): %.2fx (target <= 1.5x): %s\n",
                    reporter.counter("search_ms"), reporter.counter("floor_ms"), ratio,
                    ratio <= 1.5 ? "met" : "NOT met");
    // Printed only when the floor and the search window both ran; the counter comes from
    // BM_SearchWindow.
    if (reporter.ratio("BM_ReaddirFloor", "BM_SearchWindow"))
        std::printf("longest wait between two Cancel checks (one folder): %.2f ms\n",
                    reporter.counter("longest_wait_ms"));
    return 0;
}
