// The playlist reader against a plain reference split, and save followed by read.
#include "FuzzTarget.h"

#include "decks/M3uFile.h"

#include <QTemporaryDir>

namespace {

// The reader's chunk size: padding the input to it puts the fuzzed bytes across the first
// chunk boundary, where a CR LF can be split between two reads.
constexpr qsizetype kChunk = 64 * 1024;

QStringList referenceLines(const QByteArray &bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r')
            continue;
        lines.append(QString::fromUtf8(bytes.mid(start, i - start)));
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(QString::fromUtf8(bytes.mid(start)));
    return lines;
}

QStringList readLines(const QString &fileName, qint64 expectedSize, qsizetype maxLines)
{
    tunora::M3uFile file;
    FUZZ_CHECK(file.open(fileName));
    FUZZ_CHECK(file.size() == expectedSize);
    QStringList lines;
    QString line;
    for (;;) {
        const tunora::M3uFile::ReadStatus status = file.readLine(line);
        if (status == tunora::M3uFile::ReadStatus::End)
            break;
        FUZZ_CHECK(status == tunora::M3uFile::ReadStatus::Line);
        FUZZ_CHECK(!line.contains(u'\r'));
        lines.append(line);
        FUZZ_CHECK(lines.size() <= maxLines);
    }
    FUZZ_CHECK(file.readLine(line) == tunora::M3uFile::ReadStatus::End);
    return lines;
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The reader takes a U+FEFF that starts a line for a byte-order mark (as a file joined from
// several playlists has them) and drops it, so a path cannot start with one.
QStringList withoutLeadingBom(QStringList paths)
{
    for (QString &path : paths)
        if (path.startsWith(QChar(0xfeff)))
            path.remove(0, 1);
    return paths;
}

QByteArray seed(int control, const char *text)
{
    return QByteArray(1, char(control)) + QByteArray(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    if (size == 0)
        return 0;

    // The first byte says whether to pad (one input in eight: padded ones are slow), and by
    // how much less than a whole chunk; and whether the round trip goes through save(),
    // which syncs the file to disk and so is kept to one input in four.
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    if ((data[0] & 7) == 1)
        bytes.prepend(QByteArray(kChunk - ((data[0] >> 3) & 7), 'x'));
    const bool throughSave = (data[0] & 0xc0) == 0xc0;

    const QString listName = dir.filePath(QStringLiteral("input.m3u"));
    writeFile(listName, bytes);
    const qsizetype lineEnds = bytes.count('\r');
    const QStringList lines = readLines(listName, bytes.size(), lineEnds + 1);
    FUZZ_CHECK(lines.size() >= lineEnds);
    FUZZ_CHECK(lines == referenceLines(bytes));

    // Any paths without CR come back as written; a lone LF is part of a path.
    const QStringList paths = QString::fromUtf8(bytes).split(u'\r');
    const QByteArray encoded = tunora::M3uFile::encode(paths);
    const QString savedName = dir.filePath(QStringLiteral("saved.m3u"));
    if (throughSave) {
        // A path holding a line feed is refused whole.
        const bool lineFeed = bytes.contains('\n');
        QString error;
        FUZZ_CHECK(tunora::M3uFile::save(savedName, paths, &error) == !lineFeed);
        if (lineFeed)
            return 0;
        FUZZ_CHECK(readFile(savedName) == encoded);
    } else {
        writeFile(savedName, encoded);
    }
    FUZZ_CHECK(readLines(savedName, encoded.size(), paths.size()) == withoutLeadingBom(paths));
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    Corpus corpus;
    corpus.seeds = {
        seed(0, ""),
        seed(0, "a.mp3\r\nb.mp3\r\n"),
        seed(0xc0, "saved.mp3\r\n\xef\xbb\xbfsecond.mp3\nstill second\r\n"),
        seed(0, "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/music/a b.mp3\r\n"),
        seed(0, "one\rtwo\nstill two\r\n\r\nlast"),
        seed(0, "\xef\xbb\xbf/music/\xc3\xa9t\xc3\xa9.mp3\r\n"),
        seed(0, "broken \xff\xfe \xc3 utf-8\r\n\xe2\x82\r\n"),
        seed(0, "\r\r\n\n\r"),
        // Across the chunk boundary: CR LF whole after it, CR as the chunk's last byte,
        // CR LF split by it.
        seed(1, "\r\nnext.mp3\r\n"),
        seed(1 | 1 << 3, "\r\nnext.mp3\r\n"),
        seed(1 | 2 << 3, "a\r\nb\r"),
        seed(1 | 1 << 3, "\r"),
    };
    corpus.tokens = {"\r",       "\n",           "\r\n", "#",
                     "#EXTM3U",  "#EXTINF:-1,",  "/",    ".mp3",
                     "\xc3\xa9", "\xef\xbb\xbf", "\xff", QByteArray(1, '\0')};
    return corpus;
}
