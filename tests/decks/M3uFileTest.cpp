#include "decks/M3uFile.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tunora::M3uFile;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

// Every line the reader gives back, comments included; false when reading failed.
bool readAllLines(const QString &path, QStringList &lines)
{
    M3uFile file;
    if (!file.open(path))
        return false;
    QString line;
    for (;;) {
        switch (file.readLine(line)) {
        case M3uFile::ReadStatus::Line:
            lines << line;
            break;
        case M3uFile::ReadStatus::End:
            return true;
        case M3uFile::ReadStatus::Failed:
            return false;
        }
    }
}

struct ReadCase
{
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class M3uReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(M3uReadTest, SplitsLinesAtCrLfAndCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    ASSERT_TRUE(writeBytes(path, GetParam().bytes));
    QStringList lines;
    ASSERT_TRUE(readAllLines(path, lines));
    EXPECT_EQ(lines, GetParam().lines);
}

const QString kSong = QStringLiteral("/music/a b.mp3");

INSTANTIATE_TEST_SUITE_P(
    Cases, M3uReadTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"CrLf", "/a.mp3\r\n/b.mp3\r\n", {"/a.mp3", "/b.mp3"}},
        ReadCase{"CrOnly", "/a.mp3\r/b.mp3\r", {"/a.mp3", "/b.mp3"}},
        ReadCase{"NoFinalLineEnd", "/a.mp3\r\n/b.mp3", {"/a.mp3", "/b.mp3"}},
        ReadCase{"LfOnly", "/a.mp3\n/b.mp3\n", {"/a.mp3", "/b.mp3"}},
        ReadCase{"EmptyLinesKept", "\r\n/a.mp3\r\n\r\n\r\n", {"", "/a.mp3", "", ""}},
        ReadCase{"CrCrIsEmptyLine", "/a.mp3\r\r/b.mp3", {"/a.mp3", "", "/b.mp3"}},
        ReadCase{"LfAfterCrLfIsAnEmptyLine", "/a\r\n\n/b\r\n", {"/a", "", "/b"}},
        ReadCase{"Windows1252", "/caf\xe9.mp3\r\n", {QStringLiteral("/café.mp3")}},
        ReadCase{"CommentsReturned",
                 "#EXTM3U\r\n#EXTINF:1,x\r\n/a.mp3\r\n",
                 {"#EXTM3U", "#EXTINF:1,x", "/a.mp3"}},
        ReadCase{"NothingTrimmed", "  /a.mp3 \t\r\nrel/b.mp3\r\n", {"  /a.mp3 \t", "rel/b.mp3"}},
        ReadCase{"Utf8",
                 "/m\xc3\xbasica/\xc3\xa1rbol \xe2\x82\xac.mp3\r\n",
                 {QStringLiteral("/música/árbol €.mp3")}}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(M3uFileTest, LineEndsAcrossReadChunks)
{
    // The reader takes the file in 64 KiB pieces: put a CR LF and a lone CR across the cut.
    const qsizetype cut = 64 * 1024;
    QStringList expected;
    QByteArray bytes;
    // Lines of a path's length up to `size`, the last one ending exactly there unended.
    auto fillTo = [&](qsizetype size) {
        while (bytes.size() + 2 * 1000 < size) {
            bytes += QByteArray(998, 'p') + "\r\n";
            expected << QString(998, QLatin1Char('p'));
        }
        const qsizetype rest = size - bytes.size();
        bytes += QByteArray(rest, 'y');
        expected << QString(rest, QLatin1Char('y'));
    };
    fillTo(cut - 1);
    bytes += "\r\n";
    fillTo(2 * cut - 1);
    bytes += "\r/c.mp3\r\n";
    expected << QStringLiteral("/c.mp3");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.m3u"));
    ASSERT_TRUE(writeBytes(path, bytes));

    QStringList lines;
    ASSERT_TRUE(readAllLines(path, lines));
    EXPECT_EQ(lines, expected);
}

TEST(M3uFileTest, MissingFileDoesNotOpen)
{
    QTemporaryDir dir;
    M3uFile file;
    EXPECT_FALSE(file.open(dir.filePath(QStringLiteral("none.m3u"))));
    QString line;
    EXPECT_EQ(file.readLine(line), M3uFile::ReadStatus::Failed);
}

TEST(M3uFileTest, SizeIsTheFileLengthInBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    ASSERT_TRUE(writeBytes(path, "/\xc3\xa1.mp3\r\n"));
    M3uFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.size(), 9);
}

TEST(M3uFileTest, SaveWritesEachPathWithCrLfAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.m3u"));
    const QStringList paths = {QStringLiteral("/a.mp3"), QString(), QStringLiteral("/é €.mp3")};
    ASSERT_TRUE(M3uFile::save(path, paths));
    EXPECT_EQ(readBytes(path), QByteArray("/a.mp3\r\n\r\n/\xc3\xa9 \xe2\x82\xac.mp3\r\n"));
}

TEST(M3uFileTest, SaveOfEmptyListGivesEmptyFileAndReplacesOldContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.m3u"));
    ASSERT_TRUE(writeBytes(path, "old content that is longer\r\n"));
    ASSERT_TRUE(M3uFile::save(path, {}));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST(M3uFileTest, SaveThenReadGivesTheSamePaths)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.m3u"));
    const QStringList paths = {
        QStringLiteral("/My Music/Song One.mp3"), QStringLiteral("C:\\Música\\Ñandú — ünïcode.mp3"),
        QString(), QStringLiteral("relative/日本語.wav"), QStringLiteral(" lead and trail ")};
    ASSERT_TRUE(M3uFile::save(path, paths));
    QStringList lines;
    ASSERT_TRUE(readAllLines(path, lines));
    EXPECT_EQ(lines, paths);
}

// A byte-order mark at the start of the file is the file's, not the first path's: a first
// line that begins with one more keeps it through any number of saves and reads.
TEST(M3uFileTest, FirstPathThatBeginsWithAByteOrderMarkKeepsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marks.m3u"));
    ASSERT_TRUE(writeBytes(path, "\xef\xbb\xbf\xef\xbb\xbf/a.mp3\r\n\xef\xbb\xbf/b.mp3\r\n"));
    const QStringList expected = {QChar(0xfeff) + QStringLiteral("/a.mp3"),
                                  QChar(0xfeff) + QStringLiteral("/b.mp3")};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QStringList lines;
        ASSERT_TRUE(readAllLines(path, lines));
        EXPECT_EQ(lines, expected);
        ASSERT_TRUE(M3uFile::save(path, lines));
    }
    // A first path without one gets no mark.
    ASSERT_TRUE(M3uFile::save(path, {QStringLiteral("/c.mp3")}));
    EXPECT_EQ(readBytes(path), QByteArray("/c.mp3\r\n"));
}

TEST(M3uFileTest, FailedSaveToMissingFolderIsReportedAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/out.m3u"));
    QString error;
    EXPECT_FALSE(M3uFile::save(path, {QStringLiteral("/a.mp3")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(M3uFileTest, NameAsLongAsTheSystemTakesIsSaved)
{
    // The temporary file's name is cut to fit beside a name of 254 bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(250, QLatin1Char('p')) + QStringLiteral(".m3u"));
    ASSERT_TRUE(writeBytes(path, "/old/one.mp3\r\n/old/two.mp3\r\n"));
    QString error;
    EXPECT_TRUE(M3uFile::save(path, {QStringLiteral("/new.mp3")}, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(path), QByteArray("/new.mp3\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(path).fileName()});
}

TEST(M3uFileTest, ReadOnlyFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.m3u"));
    const QByteArray old("/old.mp3\r\n");
    ASSERT_TRUE(writeBytes(path, old));
    // No one may write it: read-only whoever runs the program, root included.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QString error;
    EXPECT_FALSE(M3uFile::save(path, {QStringLiteral("/new.mp3")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("locked.m3u")});
}

TEST(M3uFileTest, FullDiskLeavesTheOldFileAndReportsIt)
{
    // A small list stays in Qt's write buffer until the file is closed; a large one does not.
    QStringList large;
    for (int i = 0; i < 500; ++i)
        large << QStringLiteral("/music/a rather long folder name/song %1.mp3").arg(i);
    const struct
    {
        const char *name;
        QStringList paths;
        rlim_t room;
    } cases[] = {{"small", {QStringLiteral("/new/a.mp3"), QStringLiteral("/new/b.mp3")}, 8},
                 {"large", large, 4096}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.m3u"));
        const QByteArray old("/old.mp3\r\n");
        ASSERT_TRUE(writeBytes(path, old));
        bool saved = true;
        QString error;
        {
            FileSizeLimit full(c.room);
            ASSERT_TRUE(full.active());
            saved = M3uFile::save(path, c.paths, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.m3u")});
    }
}

TEST(M3uFileTest, PathWithALineBreakIsNotSavedAndIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    const QByteArray old("/old.mp3\r\n");
    for (const QString &broken :
         {QStringLiteral("/music/two\nlines.mp3"), QStringLiteral("/music/two\rlines.mp3")}) {
        ASSERT_TRUE(writeBytes(path, old));
        QString error;
        EXPECT_FALSE(M3uFile::save(path, {QStringLiteral("/a.mp3"), broken}, &error));
        EXPECT_TRUE(error.contains(broken)) << error.toStdString();
        EXPECT_EQ(readBytes(path), old);
    }
}

TEST(M3uFileTest, RandomListsSurviveSaveAndRead)
{
    // Paths without line breaks of random length and content, "#" lines and empty lines
    // included; the saved file reads back line for line.
    std::mt19937 random(20240611);
    const QString alphabet = QStringLiteral("ab #/\\\t.é€日");
    QTemporaryDir dir;
    for (int round = 0; round < 200; ++round) {
        QStringList paths;
        const int count = int(random() % 20);
        for (int i = 0; i < count; ++i) {
            QString path;
            const int length = int(random() % 12);
            for (int c = 0; c < length; ++c)
                path += alphabet.at(qsizetype(random() % alphabet.size()));
            paths << path;
        }
        const QString file = dir.filePath(QStringLiteral("r%1.m3u").arg(round));
        ASSERT_TRUE(M3uFile::save(file, paths));
        QStringList lines;
        ASSERT_TRUE(readAllLines(file, lines));
        ASSERT_EQ(lines, paths) << "round " << round;
    }
}

// A name that is not UTF-8 (as the folder list or a playlist line keeps it) is saved under
// its own bytes, never under a name encoded again.
TEST(M3uFileTest, SaveUnderANameThatIsNotUtf8WritesThatName)
{
    QTemporaryDir dir;
    const QByteArray folder = tunora::localFileName(dir.path()) + "/lists";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString name = tunora::fileNameFromLocal(folder + "/caf\xe9.m3u");
    QString error;
    EXPECT_TRUE(M3uFile::save(name, {QStringLiteral("/a.mp3")}, &error)) << error.toStdString();
    EXPECT_EQ(tunora::test::namesIn(folder), QList<QByteArray>{"caf\xe9.m3u"});
    tunora::test::removeTree(folder);
}

// Names on disk made of bytes that are not UTF-8 (Latin-1, as older programs and copies from
// other systems leave them) read from a playlist as the names of those files, and a save
// writes the same bytes back. A line that is not UTF-8 and names no file read as its bytes is
// a Windows program's list: Windows-1252.
TEST(M3uFileTest, NamesThatAreNotUtf8ReachTheirFilesAndSurviveASave)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir(folder + "/sub", 0755), 0);
    for (const QByteArray name : {QByteArray("/caf\xe9.mp3"), QByteArray("/sub/Gr\xfcn.mp3")}) {
        const int fd = ::open(folder + name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    const QString base = dir.path();
    const struct
    {
        const char *name;
        QByteArray line;
        QString read;
        bool onDisk;
    } cases[] = {
        {"absolute Latin-1 name", folder + "/caf\xe9.mp3", base + QStringLiteral("/caf\xdce9.mp3"),
         true},
        {"relative Latin-1 name", "sub/Gr\xfcn.mp3", QStringLiteral("sub/Gr\xdcfcn.mp3"), true},
        {"relative with backslashes", "sub\\Gr\xfcn.mp3", QStringLiteral("sub\\Gr\xdcfcn.mp3"),
         true},
        {"Windows path", "C:\\M\xfasica\\caf\xe9.mp3", QStringLiteral("C:\\Música\\café.mp3"),
         false},
        {"no such file", "/music/na\xefve.mp3", QStringLiteral("/music/naïve.mp3"), false},
        {"relative, no such file", "na\xefve.mp3", QStringLiteral("naïve.mp3"), false},
        {"valid UTF-8", "/music/caf\xc3\xa9.mp3", QStringLiteral("/music/café.mp3"), false},
    };
    const QString list = dir.filePath(QStringLiteral("list.m3u"));
    QByteArray bytes;
    QStringList expected;
    for (const auto &c : cases) {
        bytes += c.line + "\r\n";
        expected << c.read;
    }
    ASSERT_TRUE(writeBytes(list, bytes));
    QStringList lines;
    ASSERT_TRUE(readAllLines(list, lines));
    ASSERT_EQ(lines, expected);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString path =
            lines[i].startsWith(QLatin1Char('/')) || lines[i].startsWith(QStringLiteral("C:"))
                ? lines[i]
                : base + QLatin1Char('/') + QString(lines[i]).replace('\\', '/');
        EXPECT_EQ(tunora::isRegularFile(path), cases[i].onDisk);
    }

    // Saved and read again: every name that reached a file on disk is written as its own
    // bytes and reaches it again.
    ASSERT_TRUE(M3uFile::save(list, lines));
    const QByteArray saved = readBytes(list);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saved.contains("\n" + c.line + "\r\n") || saved.startsWith(c.line + "\r\n"),
                  c.onDisk || QByteArrayView(c.line).isValidUtf8());
    }
    QStringList again;
    ASSERT_TRUE(readAllLines(list, again));
    EXPECT_EQ(again, expected);
}

} // namespace
