// Reading the ID3v1 tags of 10,000 files, beside the C floor: open without waiting, fstat,
// pread of the last 128 bytes, close. The closing line prints the ratio of the two medians;
// the repetitions of both run interleaved in random order.
#include "bench/BenchSupport.h"
#include "support/TaggedMp3.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        }
        localPaths = tunora::bench::localPaths(paths);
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

void BM_cFloor(benchmark::State &state)
{
    tunora::bench::readAllTagsInC(state, files().localPaths);
}

} // namespace

BENCHMARK(BM_cFloor)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(9);
BENCHMARK(BM_id3Tag)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(9);

int main(int argc, char **argv)
{
    files();
    tunora::bench::runInterleavedAndCompare(argc, argv, "BM_cFloor", "BM_id3Tag",
                                            "tag read / C open+fstat+pread+close", 1.15);
    return 0;
}
