#include "services/id3Tag.h"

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
        const QByteArray audio(4096, char(0xFF));
        for (int i = 0; i < kFiles; ++i) {
            QByteArray tag = "TAG" + QByteArray("Title ").append(QByteArray::number(i));
            tag = tag.leftJustified(33, ' ') + QByteArray("Artist").leftJustified(30, ' ') +
                  QByteArray("Album").leftJustified(30, ' ') + "2001" +
                  QByteArray("Comment").leftJustified(30, '\0') + char(i % 148);
            const QString path = dir.filePath(QStringLiteral("song%1.mp3").arg(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(audio + tag) != audio.size() + 128)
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
    const QStringList &paths = files().paths;
    for (auto _ : state) {
        for (const QString &path : paths) {
            id3Tag tag;
            tag.GetMP3Info(path);
            benchmark::DoNotOptimize(tag.sTitle.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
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
