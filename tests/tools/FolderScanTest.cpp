/*
 * Tests the folder and file browsing helpers: wildcard matching of names, path joining, and
 * reading a folder into sorted folder and file lists. It also covers the folder, file and drive
 * list widgets, the mapping between on-disk name bytes and the QStrings the program uses, and file
 * lists packed into drag data. Folder tests run inside a fresh QTemporaryDir per test. They fill
 * it through the fixture's mkdir and touch helpers, or through raw POSIX calls when a name must be
 * exact bytes. The byte-name tests check that fileNameFromLocal followed by localFileName returns
 * the original bytes, which is what lets a listed name be opened again.
 */
#include "tools/FolderScan.h"
#include "platform/files/LocalFileName.h"
#include "tools/DriveListBox.h"
#include "tools/FileListBox.h"
#include "tools/FolderListBox.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tunora;

namespace {

// One wildcard case: the pattern, the file name and whether they should match.
struct MatchCase
{
    const char *name;
    QString pattern;
    QString file;
    bool matches;
};

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class WildcardTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(WildcardTest, Matches)
{
    // Taken together, the cases show that matching ignores case (also beyond ASCII), lets * match
    // nothing, makes ? exactly one character, and takes brackets and shell characters literally.
    // An empty pattern matches only an empty name.
    EXPECT_EQ(wildcardMatch(GetParam().pattern, GetParam().file), GetParam().matches);
}

// In "BacktrackAfterFalseStart", "*ab*.mp3" against "aaab.mp3" needs the first star to retry past
// the false starts until "ab" lines up at the third character.
INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardTest,
    ::testing::Values(MatchCase{"ExtensionAnyCase", "*.mp3", "Song.MP3", true},
                      MatchCase{"ExtensionMustEnd", "*.mp3", "song.mp3.txt", false},
                      MatchCase{"OtherExtension", "*.mp3", "song.wav", false},
                      MatchCase{"MaskInMiddle", "*mix*.mp3", "Summer MIX 2.mp3", true},
                      MatchCase{"EmptyMaskGivesDoubleStar", "**.mp3", "a.mp3", true},
                      MatchCase{"StarNeedsNothing", "*.mp3", ".mp3", true},
                      MatchCase{"BacktrackAfterFalseStart", "*ab*.mp3", "aaab.mp3", true},
                      MatchCase{"RepeatedTailBacktracks", "*.mp3", "x.mp3.mp3", true},
                      MatchCase{"QuestionIsOne", "?.mp3", "a.mp3", true},
                      MatchCase{"QuestionNotTwo", "?.mp3", "ab.mp3", false},
                      MatchCase{"QuestionNotNone", "?.mp3", ".mp3", false},
                      MatchCase{"NonAsciiCase", "*été*.mp3", "ÉTÉ 1999.mp3", true},
                      MatchCase{"BracketsLiteral", "[a].mp3", "[a].mp3", true},
                      MatchCase{"BracketsNoClass", "[a].mp3", "a.mp3", false},
                      MatchCase{"ShellCharactersLiteral", "$(ls)*.mp3", "$(ls) x.mp3", true},
                      MatchCase{"ShellCharactersNoExpansion", "$(ls)*.mp3", "x.mp3", false},
                      MatchCase{"EmptyPatternEmptyName", "", "", true},
                      MatchCase{"EmptyPatternAnyName", "", "a.mp3", false},
                      MatchCase{"AllFiles", "*", "anything", true}));

TEST(FolderScanTest, JoinPathPutsOneSeparatorAlsoAtTheRoot)
{
    // Joining onto "/" must not double the separator. cleanFolder strips a trailing separator
    // everywhere but at the root, which would otherwise become empty.
    EXPECT_EQ(joinPath("/", "a.mp3"), "/a.mp3");
    EXPECT_EQ(joinPath("/music", "a.mp3"), "/music/a.mp3");
    EXPECT_EQ(cleanFolder("/music/"), "/music");
    EXPECT_EQ(cleanFolder("/"), "/");
}

class FolderFixture : public ::testing::Test
{
protected:
    void mkdir(const QString &rel) { ASSERT_TRUE(QDir(dir.path()).mkpath(rel)); }
    void touch(const QString &rel)
    {
        QFile file(dir.filePath(rel));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QString path(const QString &rel) const { return dir.filePath(rel); }
    // Removed with its contents when the fixture ends. The byte-name tests remove their own files,
    // which it cannot reach.
    QTemporaryDir dir;
};

TEST_F(FolderFixture, FoldersSortIgnoringCaseWithoutLinksOrHiddenOnes)
{
    for (const char *name : {"beta", "Alpha", "gamma", "Delta", ".hidden"})
        mkdir(name);
    ASSERT_TRUE(QFile::link(path("gamma"), path("link-to-gamma")));
    // gamma/loop points back at the temporary root, so following links while walking would recurse
    // without end.
    ASSERT_TRUE(QFile::link(dir.path(), path("gamma/loop")));

    const FolderListing listing = readFolder(dir.path(), "*");
    EXPECT_TRUE(listing.readable);
    // Sorting ignores case (Alpha, beta, Delta, gamma), and both the dot folder and the link are
    // left out.
    EXPECT_EQ(listing.folders, QStringList({"Alpha", "beta", "Delta", "gamma"}));
    // A link to a folder is neither walked nor listed as a file.
    EXPECT_FALSE(listing.files.contains("link-to-gamma"));
    // The loop link inside gamma does not count as a subfolder.
    EXPECT_TRUE(readFolder(path("gamma"), "*").folders.isEmpty());
}

TEST_F(FolderFixture, OnlyRegularVisibleMatchingFilesAreListed)
{
    touch("b.MP3");
    touch("A.mp3");
    touch("c.wav");
    touch(".secret.mp3");
    mkdir("folder.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.mp3")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("A.mp3"), path("linked.mp3")));
    ASSERT_TRUE(QFile::link(path("missing.mp3"), path("dangling.mp3")));

    const FolderListing listing = readFolder(dir.path(), "*.mp3");
    // Only A.mp3, b.MP3 and the link to a regular file pass. The hidden file, the other extension,
    // the pipe and the dangling link are all dropped, and the order again ignores case.
    EXPECT_EQ(listing.files, QStringList({"A.mp3", "b.MP3", "linked.mp3"}));
    // The pattern filters files only, so a folder whose name matches still shows among the
    // folders.
    EXPECT_EQ(listing.folders, QStringList({"folder.mp3"}));
}

TEST_F(FolderFixture, MissingFolderIsNotReadable)
{
    EXPECT_FALSE(readFolder(path("gone"), "*").readable);
    // An empty path counts as unreadable rather than as the current folder.
    EXPECT_FALSE(readFolder(QString(), "*").readable);
}

TEST_F(FolderFixture, FolderListShowsAncestorsThenSubfoldersAndHighlights)
{
    mkdir("top/One");
    mkdir("top/two");
    FolderListBox list;
    int changes = 0;
    QObject::connect(&list, &FolderListBox::pathChanged, [&] { ++changes; });
    // The trailing separator is dropped from the stored path, and the change is signalled exactly
    // once.
    ASSERT_TRUE(list.setPath(path("top/")));
    EXPECT_EQ(list.path(), path("top"));
    EXPECT_EQ(changes, 1);
    // listCount counts only the subfolders, while count also covers the ancestor rows shown above
    // them.
    EXPECT_EQ(list.listCount(), 2);
    EXPECT_EQ(list.subfolder(0), path("top/One"));
    EXPECT_EQ(list.subfolder(1), path("top/two"));
    EXPECT_EQ(list.highlightedPath(), path("top"));

    // The same folder again runs nothing; a missing one is refused and nothing moves.
    EXPECT_TRUE(list.setPath(path("top")));
    EXPECT_FALSE(list.setPath(path("nowhere")));
    EXPECT_EQ(list.path(), path("top"));
    EXPECT_EQ(changes, 1);

    // The last two entries are the subfolders; highlighting one does not open it.
    list.setCurrentRow(list.count() - 1);
    EXPECT_EQ(list.highlightedPath(), path("top/two"));
    EXPECT_EQ(list.path(), path("top"));
    // The first entry is the root.
    list.setCurrentRow(0);
    EXPECT_EQ(list.highlightedPath(), "/");
}

TEST_F(FolderFixture, FileListFollowsPatternAndFolderAndJoinsPaths)
{
    mkdir("sub");
    touch("sub/x.mp3");
    touch("sub/y.m3u");
    touch("z.mp3");
    FileListBox list;
    // The pattern is set before the path, so the first read already filters.
    list.setPattern("*.mp3");
    list.setPath(path("sub"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.filePath(0), path("sub/x.mp3"));
    // Changing the pattern rereads the current folder on its own, and the match ignores case.
    list.setPattern("*.M3U");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.fileName(0), "y.m3u");
    list.setPattern("*");
    list.setPath(dir.path());
    EXPECT_EQ(list.count(), 1); // z.mp3; the folder "sub" is no file
}

TEST_F(FolderFixture, ChoosingADriveReturnsToItsLastFolder)
{
    mkdir("deep/er");
    FolderListBox list;
    ASSERT_TRUE(list.setPath(path("deep/er")));
    // A folder set through a FolderListBox becomes the remembered folder of its drive. A drive
    // never seen gives itself back.
    EXPECT_EQ(driveCurrentFolder(driveOf(path("deep/er"))), path("deep/er"));
    EXPECT_EQ(driveCurrentFolder("/no/such/mount"), "/no/such/mount");
}

TEST(FolderScanTest, DriveListChangesOnlyOnANewDrive)
{
    DriveListBox drives;
    ASSERT_GT(drives.count(), 0);
    EXPECT_FALSE(drives.drive().isEmpty());
    int changes = 0;
    QObject::connect(&drives, &DriveListBox::driveChanged, [&] { ++changes; });
    // Setting the current drive again emits nothing, while an unmounted name is still accepted and
    // signalled.
    drives.setDrive(drives.drive());
    EXPECT_EQ(changes, 0);
    drives.setDrive("/not-mounted-here");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(drives.drive(), "/not-mounted-here");
}

// One name case: the on-disk bytes and the text displayFileName must show for them.
struct LocalNameCase
{
    const char *name;
    QByteArray bytes;
    QString shown;
};

void PrintTo(const LocalNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocalNameTest : public ::testing::TestWithParam<LocalNameCase>
{
};

TEST_P(LocalNameTest, KeepsEveryByteAndShowsTheName)
{
    const QString name = fileNameFromLocal(GetParam().bytes);
    // The round trip must return every byte. displayFileName gives the readable text, where each
    // byte outside valid UTF-8 shows as one character.
    EXPECT_EQ(localFileName(name), GetParam().bytes);
    EXPECT_EQ(displayFileName(name), GetParam().shown);
    // Valid UTF-8 reads as Qt reads it.
    if (QString::fromUtf8(GetParam().bytes).toUtf8() == GetParam().bytes)
        EXPECT_EQ(name, QString::fromUtf8(GetParam().bytes));
}

// Cases cover plain and multi-byte UTF-8, single bytes from other encodings, malformed sequences,
// and a byte-order mark placed at the start, after a kept byte or alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalNameTest,
    ::testing::Values(
        LocalNameCase{"Ascii", "plain.mp3", "plain.mp3"},
        LocalNameCase{"Utf8", "caf\xc3\xa9.mp3", QString::fromUtf8("café.mp3")},
        LocalNameCase{"FourByteUtf8", "\xf0\x9f\x8e\xb5.mp3", QString::fromUtf8("🎵.mp3")},
        LocalNameCase{"SurrogatePairEndingInTheKeptRange", "\xf0\x90\x82\x80",
                      QString::fromUtf8("\xf0\x90\x82\x80")},
        LocalNameCase{"Latin1", "caf\xe9.mp3", QString::fromUtf8("café.mp3")},
        LocalNameCase{"Windows1252Quote", "\x93Hi\x94.mp3", QString::fromUtf8("“Hi”.mp3")},
        LocalNameCase{"LoneContinuation",
                      "a\x80"
                      "b",
                      QString::fromUtf8("a€b")},
        LocalNameCase{"OverlongSlash", "\xc0\xaf", QString::fromUtf8("À¯")},
        LocalNameCase{"EncodedSurrogate", "\xed\xb3\xa9", QString::fromUtf8("í³©")},
        LocalNameCase{"CutSequenceAtEnd", "ab\xe2\x82", QString::fromUtf8("abâ‚")},
        LocalNameCase{"BeyondUnicode", "\xf4\x90\x80\x80", QString::fromUtf8("ô\xc2\x90€€")},
        LocalNameCase{"MarkBeginsTheName", "\xef\xbb\xbfsong.mp3",
                      QStringLiteral(u"\ufeffsong.mp3")},
        LocalNameCase{"MarkAfterAKeptByte", "\xe9\xef\xbb\xbf.mp3",
                      QStringLiteral(u"\u00e9\ufeff.mp3")},
        LocalNameCase{"MarkAlone", "\xef\xbb\xbf", QStringLiteral(u"\ufeff")},
        LocalNameCase{"Empty", "", ""}));

TEST(LocalNameTest, RandomBytesComeBackUnchanged)
{
    // A fixed seed makes any failing input repeat from run to run, and the hex dump on failure
    // names it.
    std::mt19937 random(20261217);
    // Bytes start at 1 because a POSIX file name cannot hold a zero byte.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        for (int i = length(random); i > 0; --i)
            bytes += char(byte(random));
        ASSERT_EQ(localFileName(fileNameFromLocal(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST_F(FolderFixture, NamesThatAreNotUtf8AreListedAndOpenAgain)
{
    // The files are made with open() and mkdir() on raw bytes, so the names on disk are exactly
    // these bytes rather than Qt's encoding of them.
    const QByteArray root = QFile::encodeName(dir.path());
    for (const QByteArray &name : {QByteArray("caf\xe9.mp3"), QByteArray("plain.mp3")}) {
        const int fd = ::open((root + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((root + "/Gr\xfcn").constData(), 0700), 0);
    const FolderListing listing = readFolder(dir.path(), "*.mp3");
    ASSERT_EQ(listing.files.size(), 2);
    ASSERT_EQ(listing.folders.size(), 1);
    // Joining the listed QString back onto the folder and converting it gives the original bytes,
    // so the file can be opened again.
    EXPECT_EQ(localFileName(joinPath(dir.path(), listing.files[0])), root + "/caf\xe9.mp3");
    EXPECT_TRUE(readFolder(joinPath(dir.path(), listing.folders[0]), "*").readable);
    // The wildcard sees the kept byte as one character.
    EXPECT_EQ(readFolder(dir.path(), "caf?.mp3").files.size(), 1);
    // QTemporaryDir removes through Qt's names, which cannot reach these files.
    std::error_code ignored;
    // The error code absorbs any failure, so cleanup cannot fail the test.
    std::filesystem::remove_all(root.toStdString(), ignored);
}

// A byte-order mark that begins a name is part of it: the name listed opens the file.
TEST_F(FolderFixture, NameThatBeginsWithAByteOrderMarkIsListedWithIt)
{
    const QByteArray root = QFile::encodeName(dir.path());
    for (const QByteArray &name : {QByteArray("\xef\xbb\xbfsong.mp3"), QByteArray("song.mp3")}) {
        const int fd = ::open((root + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    const FolderListing listing = readFolder(dir.path(), "*.mp3");
    QList<QByteArray> listed;
    for (const QString &file : listing.files)
        listed << localFileName(joinPath(dir.path(), file));
    // Sorting makes the comparison independent of the order the folder was listed in.
    std::sort(listed.begin(), listed.end());
    // Both names come back, so the mark was neither dropped nor merged into the plain name.
    EXPECT_EQ(listed, (QList<QByteArray>{root + "/song.mp3", root + "/\xef\xbb\xbfsong.mp3"}));
    // Qt's own names drop the mark too, so QTemporaryDir could not remove the file.
    std::error_code ignored;
    std::filesystem::remove_all(root.toStdString(), ignored);
}

TEST(FileDragTest, PathsTravelAsLocalFileUrls)
{
    // Spaces, '#' and non-ASCII letters must survive the trip as local-file URLs.
    std::unique_ptr<QMimeData> data(
        fileListMimeData({"/music/a b.mp3", "/music/ü#.mp3", "/x.mp3"}));
    ASSERT_TRUE(data->hasUrls());
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(urls[0].toLocalFile(), "/music/a b.mp3");
    EXPECT_EQ(urls[1].toLocalFile(), "/music/ü#.mp3");
    EXPECT_EQ(urls[2].toLocalFile(), "/x.mp3");
}

} // namespace

namespace {

TEST(FileDragTest, NamesThatAreNotUtf8TravelAsTheirBytes)
{
    // fileNameFromLocal keeps the non-UTF-8 byte inside the QString.
    const QString foreign = fileNameFromLocal(QByteArray("/music/caf\xe9 #1.mp3"));
    const QStringList paths = {foreign, "/music/ü#.mp3"};
    std::unique_ptr<QMimeData> data(fileListMimeData(paths));
    // As a file manager sends such a name: the byte itself, percent-encoded.
    EXPECT_TRUE(data->data("text/uri-list").contains("file:///music/caf%E9%20%231.mp3"))
        << data->data("text/uri-list").constData();
    QStringList back;
    for (const QUrl &url : data->urls())
        back << localFileOf(url);
    // localFileOf turns each URL back into the exact QStrings given, kept byte included.
    EXPECT_EQ(back, paths);
    // A URL that is not a local file gives an empty string.
    EXPECT_EQ(localFileOf(QUrl("http://example.org/a.mp3")), QString());
}

} // namespace
