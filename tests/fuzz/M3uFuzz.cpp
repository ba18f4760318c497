// The playlist reader against a plain reference split, and save followed by read.
#include "FuzzTarget.h"

#include "decks/M3uFile.h"
#include "platform/ansi/Ansi.h"

#include <QTemporaryDir>

namespace {

// The reader's chunk size: padding the input to it puts the fuzzed bytes across the first
// chunk boundary, where a CR LF can be split between two reads.
constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kLongestLine = 4096;

QString decodeLine(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes)
                                               : tunora::ansiToString(bytes);
}

// Split at CR LF, CR or LF after a leading byte-order mark; overlong lines are counted.
QStringList referenceLines(const QByteArray &bytes, qint64 &leftOut)
{
    QStringList lines;
    leftOut = 0;
    qsizetype start = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    for (qsizetype i = start; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        if (!end && bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        if (!end || start < bytes.size()) {
            const QByteArray line = bytes.mid(start, i - start);
            if (line.size() > kLongestLine)
                ++leftOut;
            else
                lines.append(decodeLine(line));
        }
        if (!end && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

QStringList readLines(const QString &fileName, qint64 expectedSize, qsizetype maxLines,
                      qint64 &leftOut)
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
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        lines.append(line);
        FUZZ_CHECK(lines.size() <= maxLines);
    }
    FUZZ_CHECK(file.readLine(line) == tunora::M3uFile::ReadStatus::End);
    leftOut = file.linesLeftOut();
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

// Short lines up to `size` bytes, so that what follows starts there.
QByteArray padding(qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() + 64 <= size)
        bytes += QByteArray(63, 'x') + '\n';
    bytes += QByteArray(size - bytes.size(), 'y');
    return bytes;
}

QByteArray seed(int control, const QByteArray &text)
{
    return QByteArray(1, char(control)) + text;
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
        bytes.prepend(padding(kChunk - ((data[0] >> 3) & 7)));
    const bool throughSave = (data[0] & 0xc0) == 0xc0;

    const QString listName = dir.filePath(QStringLiteral("input.m3u"));
    writeFile(listName, bytes);
    const qsizetype lineEnds = bytes.count('\r') + bytes.count('\n');
    qint64 leftOut = 0;
    const QStringList lines = readLines(listName, bytes.size(), lineEnds + 1, leftOut);
    qint64 expectedLeftOut = 0;
    FUZZ_CHECK(lines == referenceLines(bytes, expectedLeftOut));
    FUZZ_CHECK(leftOut == expectedLeftOut);

    // The lines read, saved and read again, come back as they were; a line that grew past
    // the limit in UTF-8 is left out then.
    const QByteArray encoded = tunora::M3uFile::encode(lines);
    QStringList kept;
    for (const QString &line : lines)
        if (line.toUtf8().size() <= kLongestLine)
            kept << line;
    const QString savedName = dir.filePath(QStringLiteral("saved.m3u"));
    if (throughSave) {
        QString error;
        FUZZ_CHECK(tunora::M3uFile::save(savedName, lines, &error));
        FUZZ_CHECK(readFile(savedName) == encoded);
    } else {
        writeFile(savedName, encoded);
    }
    qint64 savedLeftOut = 0;
    FUZZ_CHECK(readLines(savedName, encoded.size(), lines.size(), savedLeftOut) == kept);
    FUZZ_CHECK(savedLeftOut == lines.size() - kept.size());
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    Corpus corpus;
    corpus.seeds = {
        seed(0, ""),
        seed(0, "a.mp3\r\nb.mp3\r\n"),
        seed(0xc0, "saved.mp3\r\n\xef\xbb\xbfsecond.mp3\nthird\r\n"),
        seed(0, "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/music/a b.mp3\r\n"),
        seed(0, "one\rtwo\nthree\r\n\r\nlast"),
        seed(0, "\xef\xbb\xbf/music/\xc3\xa9t\xc3\xa9.mp3\r\n"),
        seed(0, "broken \xff\xfe \xc3 utf-8\r\n\xe2\x82\r\n"),
        seed(0, "C:\\M\xfasica\\caf\xe9.mp3\r\n"),
        seed(0, "\r\r\n\n\r"),
        seed(0, QByteArray(4096, 'k') + "\n" + QByteArray(4097, 'l') + "\n/m.mp3"),
        seed(0xc0, QByteArray(3000, '\xe9') + "\r\n"),
        // Across the chunk boundary: CR LF whole after it, CR as the chunk's last byte,
        // CR LF split by it.
        seed(1, "\r\nnext.mp3\r\n"),
        seed(1 | 1 << 3, "\r\nnext.mp3\r\n"),
        seed(1 | 2 << 3, "a\r\nb\r"),
        seed(1 | 1 << 3, "\r"),
    };
    corpus.tokens = {
        "\r",   "\n",       "\r\n",         "#",    "#EXTM3U",           "#EXTINF:-1,", "/",
        ".mp3", "\xc3\xa9", "\xef\xbb\xbf", "\xff", QByteArray(1, '\0'), "\xe9",        "\\"};
    return corpus;
}
