#include "bench/BenchSupport.h"
#include "support/TaggedMp3.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;

struct TaggedFiles
{
    QTemporaryDir dir;
    QStringList paths;
    std::vector<std::string> localPaths;

    TaggedFiles()
    {
        for (int i = 0; i < kFiles; ++i) {
            const tunora::test::Id3v1Fields tag{"Title " + QByteArray::number(i),
                                                "Artist",
                                                "Album",
                                                "2001",
                                                "Comment",
                                                uint8_t(i % 148)};
            const QString path = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
            if (!tunora::test::writeTaggedMp3(path, tag, 4096))
                qFatal("cannot write %s", qPrintable(path));
            paths.append(path);
            localPaths.push_back(QFile::encodeName(path).toStdString());
        }
    }
};

TaggedFiles &files()
{
    static TaggedFiles f;
    return f;
}

void BM_id3Tag(benchmark::State &state)
{
    tunora::bench::readAllTags(state, files().paths);
}

// The floor: open, read the last 128 bytes, close.
void BM_plainLoop(benchmark::State &state)
{
    const std::vector<std::string> &paths = files().localPaths;
    char block[128];
    for (auto _ : state) {
        for (const std::string &path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            if (::lseek(fd, -128, SEEK_END) >= 0)
                benchmark::DoNotOptimize(::read(fd, block, sizeof block));
            ::close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(paths.size()));
}

} // namespace

BENCHMARK(BM_plainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_id3Tag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plainLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
