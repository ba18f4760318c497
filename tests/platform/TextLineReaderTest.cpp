/*
 * Tests the reader that turns list files into text lines, and listedPath, which resolves a listed
 * path against a list's folder. readBytes wraps bytes in a QBuffer, and readAll drains readLine
 * until End or Failed, collecting the lines and the count of lines left out. The parameterized
 * cases cover line ends, encodings and byte-order marks. Further tests cover over-long lines, line
 * ends across read pieces, a random comparison with a plain split, a file that grows while read,
 * and files that are not regular. ListedPathTest builds a temporary tree with a real file so that
 * resolved paths can be compared with it.
 */
#include "platform/files/TextLineReader.h"
#include "platform/files/ListedPath.h"

#include "support/AudioFixtures.h"
#include "support/FileBytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using tunora::listedPath;
using tunora::TextLineReader;
using tunora::test::writeBytes;

namespace {

// What one reading yields: the lines kept, the count from linesLeftOut, and whether readLine ever
// returned Failed.
struct Lines
{
    QStringList lines;
    qint64 leftOut = 0;
    bool failed = false;
};

// Drains the reader; linesLeftOut is read only after the loop, so it counts over the whole
// reading, not just the last line.
Lines readAll(TextLineReader &reader)
{
    Lines out;
    QString line;
    for (;;) {
        switch (reader.readLine(line)) {
        case TextLineReader::Status::Line:
            out.lines << line;
            continue;
        case TextLineReader::Status::Failed:
            out.failed = true;
            break;
        case TextLineReader::Status::End:
            break;
        }
        // Reached only from Failed or End, since Line continues the loop; the break inside the
        // switch leaves only the switch, so this one ends the loop.
        break;
    }
    out.leftOut = reader.linesLeftOut();
    return out;
}

// The buffer lives on this stack until readAll returns, and the limit goes to the reader's
// constructor, so tests can read with a limit other than kMaxPathBytes.
Lines readBytes(const QByteArray &bytes, qsizetype limit = TextLineReader::kMaxPathBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(limit);
    reader.setDevice(&buffer);
    return readAll(reader);
}

struct LineCase
{
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

// Lets gtest print a case by its name instead of dumping the bytes and the list.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextLinesTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TextLinesTest, ReadsLinesAsOtherProgramsWriteThem)
{
    const Lines read = readBytes(GetParam().bytes);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(read.leftOut, 0);
    EXPECT_EQ(read.lines, GetParam().lines);
}

// The name generator turns each case's name into its test name, so these names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinesTest,
    ::testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"CrLf", "/a.mp3\r\n/b.mp3\r\n", {"/a.mp3", "/b.mp3"}},
        LineCase{"Lf", "/a.mp3\n/b.mp3\n", {"/a.mp3", "/b.mp3"}},
        LineCase{"Cr", "/a.mp3\r/b.mp3\r", {"/a.mp3", "/b.mp3"}},
        LineCase{"NoFinalLineEnd", "/a.mp3\n/b.mp3", {"/a.mp3", "/b.mp3"}},
        LineCase{"MixedEnds", "/a\r\n/b\n/c\r/d", {"/a", "/b", "/c", "/d"}},
        LineCase{"LfCrIsTwoEnds", "/a\n\r/b", {"/a", "", "/b"}},
        LineCase{"EmptyLinesKept", "\n/a\r\n\r\n\r", {"", "/a", "", ""}},
        LineCase{"NothingTrimmed", "  /a.mp3 \t\nrel/b.mp3", {"  /a.mp3 \t", "rel/b.mp3"}},
        LineCase{"Utf8", "/m\xc3\xbasica/\xe2\x82\xac.mp3\n", {QStringLiteral("/música/€.mp3")}},
        LineCase{
            "Utf8Bom", "\xef\xbb\xbf/\xc3\xa9.mp3\r\n/b\r\n", {QStringLiteral("/é.mp3"), "/b"}},
        LineCase{"Windows1252",
                 "C:\\M\xfasica\\caf\xe9 \x80 \x96.mp3\r\n",
                 {QStringLiteral("C:\\Música\\café € –.mp3")}},
        // Each line is judged alone: one program's UTF-8 next to another's code page.
        LineCase{"MixedEncodings",
                 "/\xc3\xa9t\xc3\xa9.mp3\r\n/\xe9t\xe9.mp3\r\n",
                 {QStringLiteral("/été.mp3"), QStringLiteral("/été.mp3")}},
        LineCase{"BomThenWindows1252", "\xef\xbb\xbf/\xe9.mp3\r\n", {QStringLiteral("/é.mp3")}},
        // Only the file's first mark is the encoding's; one that begins a line is the line's.
        LineCase{"MarksThatBeginLines",
                 "\xef\xbb\xbf\xef\xbb\xbf/a\r\n\xef\xbb\xbf/b\r\n",
                 {QChar(0xfeff) + QStringLiteral("/a"), QChar(0xfeff) + QStringLiteral("/b")}},
        LineCase{"CutUtf8IsWindows1252", "/\xc3.mp3\n", {QStringLiteral("/Ã.mp3")}}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// A line of exactly kMaxPathBytes is kept, and one byte more is left out.
TEST(TextLineReaderTest, LinesLongerThanAnyPathAreLeftOutAndCounted)
{
    const QByteArray longest(TextLineReader::kMaxPathBytes, 'p');
    const QByteArray tooLong(TextLineReader::kMaxPathBytes + 1, 'q');
    // Traced: "/a" kept, tooLong dropped, longest kept, tooLong dropped, its CR and the next LF
    // make one end (no empty line), "/b" kept, and the final tooLong with no end dropped: three
    // left out.
    const Lines read = readBytes("/a\r\n" + tooLong + "\n" + longest + "\r\n" + tooLong + "\r" +
                                 "\n/b\n" + tooLong);
    EXPECT_EQ(read.lines, QStringList({"/a", QString::fromLatin1(longest), "/b"}));
    EXPECT_EQ(read.leftOut, 3);
}

TEST(TextLineReaderTest, HugeLineIsDroppedAsItIsReadAndReadingGoesOn)
{
    // Ten megabytes without a line end, then a path: the path still comes out.
    QByteArray bytes(10 * 1024 * 1024, 'x');
    bytes += "\r\n/after.mp3\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.m3u"));
    ASSERT_TRUE(writeBytes(path, bytes));
    // Opened from a file this time, where size() must report the whole file before any reading.
    TextLineReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.size(), bytes.size());
    const Lines read = readAll(reader);
    EXPECT_EQ(read.lines, QStringList({"/after.mp3"}));
    EXPECT_EQ(read.leftOut, 1);
}

// The filler puts the first byte of the line end at piece minus before; with before 1 and CR LF,
// the CR is the first piece's last byte and the LF the next piece's first. The trace value is
// end.size() times 10 plus before, so 21 is CR LF starting one byte before the cut.
TEST(TextLineReaderTest, LineEndsAcrossReadPieces)
{
    // The file is read in 64 KiB pieces: a CR LF, a lone CR and a CR then LF across the cut.
    const qsizetype piece = 64 * 1024;
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        for (qsizetype before = 1; before <= 3; ++before) {
            SCOPED_TRACE(end.size() * 10 + before);
            QByteArray bytes;
            while (bytes.size() + 10 < piece - before)
                bytes += "/p/x.mp3\r\n";
            bytes += QByteArray(piece - before - bytes.size(), 'y');
            bytes += end + "/z.mp3" + end + "last";
            const Lines read = readBytes(bytes);
            ASSERT_GE(read.lines.size(), 3);
            EXPECT_EQ(read.lines.mid(read.lines.size() - 2), QStringList({"/z.mp3", "last"}));
            // The filler line must come third from last: a CR LF split by the cut that yielded an
            // extra empty line would push it back.
            EXPECT_TRUE(read.lines.at(read.lines.size() - 3).endsWith(QLatin1Char('y')));
        }
    }
}

// The fixed seed makes every round the same on each run, so a failing round number can be
// reproduced.
TEST(TextLineReaderTest, RandomTextReadsLikeASplitAtEveryLineEnd)
{
    // Against a plain reference: split at CR LF, CR or LF; lines are short enough to keep.
    std::mt19937 random(7);
    const char alphabet[] = {'a', '/', ' ', '\r', '\n', char(0xc3), char(0xa9), char(0xe9), ';'};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int length = int(random() % 200);
        for (int i = 0; i < length; ++i)
            bytes += alphabet[random() % sizeof alphabet];
        QStringList expected;
        qsizetype start = 0;
        // The reference split: i equal to the size acts as a final end, emitting a line there only
        // when text follows the last line end. For "a\r\nb", the CR at 1 emits "a", the LF is
        // skipped as part of it, start becomes 3, and at i 4 "b" is emitted.
        for (qsizetype i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
                continue;
            if (i < bytes.size() || start < bytes.size())
                expected << TextLineReader::decode(bytes.mid(start, i - start));
            // CR then LF counts as one end; LF then CR does not, matching the LfCrIsTwoEnds case.
            if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ASSERT_EQ(readBytes(bytes).lines, expected) << "round " << round;
    }
}

// The first reading stops on a lone CR; the appended LF must join it as one CR LF rather than give
// an empty line, and the 100 KiB line of 'c' is the single line left out.
TEST(TextLineReaderTest, LinesWrittenAfterOpeningAreRead)
{
    // A list another program is still writing: the pieces read are sized to what the file
    // holds, and what it gains meanwhile is read as well, the LF of a CR LF cut by the
    // writer included.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("growing.m3u"));
    ASSERT_TRUE(writeBytes(name, "/a.mp3\r\n/b.mp3\r"));
    TextLineReader reader;
    ASSERT_TRUE(reader.open(name));
    QString line;
    // Only two lines are read before the append; the second comes back on its CR alone, without
    // waiting to see whether an LF follows.
    ASSERT_EQ(reader.readLine(line), TextLineReader::Status::Line);
    EXPECT_EQ(line, QStringLiteral("/a.mp3"));
    ASSERT_EQ(reader.readLine(line), TextLineReader::Status::Line);
    EXPECT_EQ(line, QStringLiteral("/b.mp3"));

    QFile writer(name);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    const QByteArray more = "\n" + QByteArray(100 * 1024, 'c') + "\n/d.mp3\r\n/e.mp3";
    ASSERT_EQ(writer.write(more), more.size());
    writer.close();

    const Lines rest = readAll(reader);
    EXPECT_FALSE(rest.failed);
    EXPECT_EQ(rest.lines, QStringList({"/d.mp3", "/e.mp3"}));
    EXPECT_EQ(rest.leftOut, 1);
}

// A fifo, a link to /dev/zero and a missing name must each fail to open with a message, and
// reading afterwards reports Failed rather than End.
TEST(TextLineReaderTest, OpensRegularFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(tunora::test::makeFifo(dir.filePath(QStringLiteral("pipe.m3u"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.m3u"))));
    for (const char *name : {"pipe.m3u", "zero.m3u", "missing.m3u"}) {
        TextLineReader reader;
        QString error;
        EXPECT_FALSE(reader.open(dir.filePath(QString::fromLatin1(name)), &error)) << name;
        EXPECT_FALSE(error.isEmpty());
        QString line;
        EXPECT_EQ(reader.readLine(line), TextLineReader::Status::Failed);
    }
}

class ListedPathTest : public ::testing::Test
{
protected:
    // Every test gets a lists folder and a real music/sub/c.mp3, so a resolved path can be
    // compared against a file that exists.
    ListedPathTest()
    {
        QDir(dir.path()).mkpath(QStringLiteral("lists"));
        QDir(dir.path()).mkpath(QStringLiteral("music/sub"));
        writeBytes(file("music/sub/c.mp3"), "c");
    }
    // Joins a name under the temporary folder, which is removed with the fixture.
    QString file(const QString &name) const { return dir.filePath(name); }
    QString lists() const { return file(QStringLiteral("lists")); }
    QTemporaryDir dir;
};

TEST_F(ListedPathTest, RelativePathIsTakenAgainstTheListsFolder)
{
    const QString c = file("music/sub/c.mp3");
    EXPECT_EQ(listedPath("../music/sub/c.mp3", lists()), c);
    EXPECT_EQ(listedPath("c.mp3", file("music/sub")), c);
    EXPECT_EQ(listedPath("./c.mp3", file("music/sub")), c);
    // A file that does not exist is still named against the list's folder.
    EXPECT_EQ(listedPath("gone.mp3", lists()), file("lists/gone.mp3"));
}

TEST_F(ListedPathTest, AbsoluteAndEmptyPathsStayAsWritten)
{
    EXPECT_EQ(listedPath(file("music/sub/c.mp3"), lists()), file("music/sub/c.mp3"));
    EXPECT_EQ(listedPath("/no/such/file.mp3", lists()), "/no/such/file.mp3");
    EXPECT_EQ(listedPath(QString(), lists()), QString());
}

// A backslash path is turned into slashes only when that form names a file that exists. When
// neither form exists, the line is kept and joined to the folder.
TEST_F(ListedPathTest, BackslashesAreFolderSeparatorsWhenOnlyThatPathExists)
{
    const QString c = file("music/sub/c.mp3");
    EXPECT_EQ(listedPath("..\\music\\sub\\c.mp3", lists()), c);
    QString windowsAbsolute = c;
    windowsAbsolute.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(listedPath(windowsAbsolute, lists()), c);
    // Neither form exists: the line stays as written, against the folder.
    EXPECT_EQ(listedPath("..\\music\\gone.mp3", lists()), file("lists/..\\music\\gone.mp3"));
    // A Windows drive or network path is kept as written; nothing here can stand for it.
    EXPECT_EQ(listedPath("C:\\Music\\a.mp3", lists()), "C:\\Music\\a.mp3");
    EXPECT_EQ(listedPath("c:/Music/a.mp3", lists()), "c:/Music/a.mp3");
    EXPECT_EQ(listedPath("\\\\server\\share\\a.mp3", lists()), "\\\\server\\share\\a.mp3");
    // A name that really holds a backslash is taken as it is.
    writeBytes(file("lists/back\\slash.mp3"), "b");
    // Once a file whose name holds a backslash exists, that name is taken literally instead of as
    // folders.
    EXPECT_EQ(listedPath("back\\slash.mp3", lists()), file("lists/back\\slash.mp3"));
}

} // namespace
