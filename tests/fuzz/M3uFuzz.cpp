// The playlist reader against a plain reference split, and save followed by read. The lines
// are read from memory through the line reader the playlist file wraps; the inputs that go
// through save() are read back from the saved file, through the playlist file itself.
#include "FuzzTarget.h"

#include "decks/M3uFile.h"
#include "platform/ansi/Ansi.h"
#include "platform/files/TextLineReader.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

namespace {

// The reader's chunk size: padding the input to it puts the fuzzed bytes across the first
// chunk boundary, where a CR LF can be split between two reads.
constexpr qsizetype kChunk = 64 * 1024;
constexpr qsizetype kLongestLine = 4096;

// A byte-order mark that begins a line is part of the line.
QString decodeLine(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return tunora::ansiToString(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

// Split at CR LF, CR or LF after a leading byte-order mark; overlong lines are counted.
QStringList referenceLines(QByteArrayView bytes, qint64 &leftOut)
{
    QStringList lines;
    leftOut = 0;
    qsizetype start = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (start <= bytes.size()) {
        const qsizetype cr = bytes.indexOf('\r', start);
        const qsizetype lf = bytes.indexOf('\n', start);
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (end < 0 && start == bytes.size())
            break;
        const QByteArrayView line = bytes.sliced(start, (end < 0 ? bytes.size() : end) - start);
        if (line.size() > kLongestLine)
            ++leftOut;
        else
            lines.append(decodeLine(line));
        if (end < 0)
            break;
        start = end + (end == cr && end + 1 == lf ? 2 : 1);
    }
    return lines;
}

// Reads every line from `next` (a reader's readLine) and checks how the reader ends.
template <typename Status, typename Next> QStringList readAll(Next next, qsizetype maxLines)
{
    QStringList lines;
    QString line;
    for (;;) {
        const Status status = next(line);
        if (status == Status::End)
            break;
        FUZZ_CHECK(status == Status::Line);
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        lines.append(line);
        FUZZ_CHECK(lines.size() <= maxLines);
    }
    FUZZ_CHECK(next(line) == Status::End);
    return lines;
}

QStringList readMemory(const QByteArray &bytes, qsizetype maxLines, qint64 &leftOut)
{
    QBuffer buffer;
    buffer.setData(bytes);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    tunora::TextLineReader reader;
    reader.setDevice(&buffer);
    FUZZ_CHECK(reader.size() == bytes.size());
    const QStringList lines = readAll<tunora::TextLineReader::Status>(
        [&reader](QString &line) { return reader.readLine(line); }, maxLines);
    leftOut = reader.linesLeftOut();
    return lines;
}

QStringList readFile(const QString &fileName, qint64 expectedSize, qsizetype maxLines,
                     qint64 &leftOut)
{
    tunora::M3uFile file;
    FUZZ_CHECK(file.open(fileName));
    FUZZ_CHECK(file.size() == expectedSize);
    const QStringList lines = readAll<tunora::M3uFile::ReadStatus>(
        [&file](QString &line) { return file.readLine(line); }, maxLines);
    leftOut = file.linesLeftOut();
    return lines;
}

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A line too long to be read, then a short one, filling all but `shortBy` bytes of the first
// chunk: the fuzzed bytes that follow are cut by its end, and the long line is dropped unread,
// so padding costs little. Made once for each of the few sizes used.
const QByteArray &padding(int shortBy)
{
    static std::array<QByteArray, 8> made;
    QByteArray &bytes = made.at(shortBy);
    if (bytes.isEmpty()) {
        constexpr qsizetype kShortLine = 63;
        bytes =
            QByteArray(kChunk - shortBy - kShortLine - 1, 'x') + '\n' + QByteArray(kShortLine, 'y');
    }
    return bytes;
}

// Whether a line read back from a saved list fits the reader's limit once in UTF-8.
bool fitsWhenSaved(const QString &line)
{
    // Every UTF-16 unit takes one to three bytes.
    if (line.size() * 3 <= kLongestLine)
        return true;
    if (line.size() > kLongestLine)
        return false;
    return line.toUtf8().size() <= kLongestLine;
}

QByteArray seed(int control, const QByteArray &text)
{
    return QByteArray(1, char(control)) + text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;

    // The first byte says whether to pad (one input in eight), and by how much less than a
    // whole chunk; and whether the round trip goes through save() and a file, which syncs the
    // file to disk and so is kept to one input in four.
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    QByteArray bytes;
    if ((data[0] & 7) == 1) {
        const QByteArray &pad = padding((data[0] >> 3) & 7);
        bytes.reserve(pad.size() + input.size());
        bytes.append(pad);
    }
    bytes.append(input);
    const bool throughSave = (data[0] & 0xc0) == 0xc0;

    const qsizetype lineEnds = bytes.count('\r') + bytes.count('\n');
    qint64 leftOut = 0;
    const QStringList lines = readMemory(bytes, lineEnds + 1, leftOut);
    qint64 expectedLeftOut = 0;
    FUZZ_CHECK(lines == referenceLines(bytes, expectedLeftOut));
    FUZZ_CHECK(leftOut == expectedLeftOut);

    // The lines read, saved and read again, come back as they were; a line that grew past
    // the limit in UTF-8 is left out then.
    const QByteArray encoded = tunora::M3uFile::encode(lines);
    QStringList kept;
    for (const QString &line : lines)
        if (fitsWhenSaved(line))
            kept << line;
    qint64 savedLeftOut = 0;
    if (throughSave) {
        static QTemporaryDir dir;
        FUZZ_CHECK(dir.isValid());
        const QString savedName = dir.filePath(QStringLiteral("saved.m3u"));
        QString error;
        FUZZ_CHECK(tunora::M3uFile::save(savedName, lines, &error));
        FUZZ_CHECK(fileBytes(savedName) == encoded);
        FUZZ_CHECK(readFile(savedName, encoded.size(), lines.size(), savedLeftOut) == kept);
    } else {
        FUZZ_CHECK(readMemory(encoded, lines.size(), savedLeftOut) == kept);
    }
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
        // Marks that begin lines: the file's own, then one or two of the first path's.
        seed(0xc0,
             "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf/a.mp3\r\n\xef\xbb\xbf\xef\xbb\xbf/b.mp3\r\n"),
        seed(0, "\xef\xbb\xbf\xef\xbb\xbf/a.mp3\r\n"),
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
