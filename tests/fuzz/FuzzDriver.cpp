// Runs one fuzz target without libFuzzer: the target's seeds, then a fixed number of
// deterministic mutations of them, so every build checks the same inputs. Arguments:
//   --runs N             how many mutated inputs (default 2000)
//   --write-corpus DIR   write the seeds to DIR, to start a libFuzzer run from, and stop
//   FILE...              run just these inputs (a crash file from libFuzzer, say)
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <random>
#include <string>

namespace {

// The input being run, so that a failed check can show it; it is null between runs, and a failure
// outside run() then shows nothing.
const QByteArray *currentInput = nullptr;

// Called through onFailure just before abort. It prints up to 4096 bytes, printable ASCII as it is
// and every other byte (backslash and double quote too) as \xNN, so the line reads as a C string
// literal. It then writes the whole input to fuzz-failure.bin in the working directory, and prints
// the path only if every byte was written.
void showCurrentInput()
{
    if (!currentInput)
        return;
    const QByteArray &input = *currentInput;
    std::string shown;
    for (qsizetype i = 0; i < input.size() && i < 4096; ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '"') {
            shown += char(byte);
        } else {
            // "\x", two hex digits and the terminating NUL take 5 of these 8 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    std::fprintf(stderr, "input (%lld bytes%s): \"%s\"\n", static_cast<long long>(input.size()),
                 input.size() > 4096 ? ", first 4096 shown" : "", shown.c_str());
    QFile file(QStringLiteral("fuzz-failure.bin"));
    if (file.open(QIODevice::WriteOnly) && file.write(input) == input.size())
        std::fprintf(stderr, "written to %s\n",
                     qPrintable(QDir::current().absoluteFilePath(file.fileName())));
}

void run(const QByteArray &input)
{
    // Set before the call and cleared after it, because the pointer refers to the caller's input
    // and must not outlive it.
    currentInput = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                           static_cast<size_t>(input.size()));
    currentInput = nullptr;
}

class Mutator
{
public:
    explicit Mutator(const tunora::fuzz::Corpus &corpus) : m_corpus(corpus) {}

    // One call in ten (below(10) == 0) builds an input of 0 to 23 pieces, each a token or a random
    // byte with even odds. Otherwise it copies a seed, or starts from empty when there are none,
    // and applies 1 to 6 mutations.
    QByteArray next()
    {
        // Now and then a fresh input built from nothing but tokens and random bytes.
        if (below(10) == 0) {
            QByteArray data;
            const int pieces = below(24);
            for (int i = 0; i < pieces; ++i)
                data += below(2) ? token() : QByteArray(1, randomByte());
            return data;
        }
        QByteArray data = m_corpus.seeds.empty() ? QByteArray() : pick(m_corpus.seeds);
        const int steps = 1 + below(6);
        for (int i = 0; i < steps; ++i)
            mutate(data);
        return data;
    }

private:
    // Gives a value in [0, bound), or 0 when bound is not positive; for example, below(size + 1)
    // on empty data gives 0, which is still a valid insert position.
    int below(qsizetype bound) { return bound <= 0 ? 0 : int(m_random() % quint64(bound)); }
    char randomByte() { return char(m_random() & 0xff); }
    // Callers check that the list is not empty first, since below(0) gives 0.
    const QByteArray &pick(const std::vector<QByteArray> &from) { return from[below(from.size())]; }
    QByteArray token() { return m_corpus.tokens.empty() ? QByteArray() : pick(m_corpus.tokens); }

    // Picks one of nine edits with equal odds. The edits that change an existing byte do nothing
    // on empty data, and positions drawn from size + 1 can fall at the end.
    void mutate(QByteArray &data)
    {
        const qsizetype size = data.size();
        switch (below(9)) {
        case 0:
            // Flips one random bit of one byte.
            if (size)
                data[below(size)] ^= char(1 << below(8));
            break;
        case 1:
            if (size)
                data[below(size)] = randomByte();
            break;
        case 2:
            data.insert(below(size + 1), randomByte());
            break;
        case 3:
            data.insert(below(size + 1), token());
            break;
        case 4:
            // Removes 1 to 8 bytes; a run past the end cuts the data at the start position.
            if (size)
                data.remove(below(size), 1 + below(8));
            break;
        case 5:
            if (size) {
                const int from = below(size);
                // Copies up to 16 bytes (mid stops at the end) to a random position, so repeated
                // structure appears.
                data.insert(below(size + 1), data.mid(from, 1 + below(16)));
            }
            break;
        case 6:
            if (!m_corpus.seeds.empty()) {
                const QByteArray &other = pick(m_corpus.seeds);
                // Splices a random head of the data onto a random tail of a seed.
                data = data.left(below(size + 1)) + other.mid(below(other.size() + 1));
            }
            break;
        case 7:
            data.truncate(below(size + 1));
            break;
        case 8: {
            const QByteArray word = token();
            // Overwrites bytes in place with a token, only when the token fits, so the size stays
            // the same.
            if (size >= word.size())
                data.replace(below(size - word.size() + 1), word.size(), word);
            break;
        }
        }
    }

    const tunora::fuzz::Corpus &m_corpus;
    // A fixed seed, so every run of the driver checks the same sequence of inputs; changing the
    // seed or the order of random calls changes that sequence.
    std::mt19937_64 m_random{20240501};
};

} // namespace

int main(int argc, char **argv)
{
    // Installed before any input runs, so every failed check prints its input.
    tunora::fuzz::onFailure = showCurrentInput;
    long runs = 2000;
    QStringList files;
    QString corpusDir;
    // "--runs" and "--write-corpus" take the next argument; given last, without a value, they are
    // taken as file names. A --runs value that is not a number gives 0 mutated runs.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--write-corpus") == 0 && i + 1 < argc)
            corpusDir = QString::fromLocal8Bit(argv[++i]);
        else
            files.append(QString::fromLocal8Bit(argv[i]));
    }

    const tunora::fuzz::Corpus corpus = tunora::fuzz::corpus();
    // This mode writes seed-0, seed-1 and so on, then exits without running anything.
    if (!corpusDir.isEmpty()) {
        QDir().mkpath(corpusDir);
        for (std::size_t i = 0; i < corpus.seeds.size(); ++i) {
            QFile file(QDir(corpusDir).filePath(QStringLiteral("seed-%1").arg(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(corpus.seeds[i]) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
        return 0;
    }

    // Named files replace the seeds and mutations; the first file that cannot be read ends the
    // program with status 1.
    if (!files.isEmpty()) {
        for (const QString &name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            run(file.readAll());
        }
        std::printf("%lld inputs passed\n", static_cast<long long>(files.size()));
        return 0;
    }

    // Seeds run first, then the mutations. A failed check aborts the process, so reaching the
    // final print means every input passed.
    for (const QByteArray &seed : corpus.seeds)
        run(seed);
    Mutator mutator(corpus);
    for (long i = 0; i < runs; ++i)
        run(mutator.next());
    std::printf("%zu seeds and %ld mutated inputs passed\n", corpus.seeds.size(), runs);
    return 0;
}
