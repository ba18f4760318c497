/*
 * Checks TimingFile, which stores a list of timing events (a time text, a path and a target) as
 * lines of semicolon-separated fields. serialize and parse cover the byte format: CRLF on write,
 * and on read any line end, a BOM, a missing target and Windows-1252 lines. write and read cover
 * the disk: a round trip, an empty list, missing files and folders, read-only places, a full disk
 * imposed through FileSizeLimit, fields with line breaks, and names and paths whose bytes are not
 * UTF-8. After a failed write, the old file must be unchanged and no stray files may remain in the
 * folder.
 */
#include "timing/TimingFile.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "support/FileSizeLimit.h"
#include "support/FolderBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open failure is recorded as a test failure and yields an empty array.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The file a failed write must leave as it was.
bool writeOneEvent(const QString &path)
{
    // The error text is discarded because callers only need to know whether the seed file was
    // written.
    QString error;
    return TimingFile::write(
        path, {{QStringLiteral("12:00:00"), QStringLiteral("a"), QStringLiteral("Ads")}}, error);
}

TEST(TimingFile, SerializesFieldsWithCrLf)
{
    const QList<TimingEvent> events = {
        {QStringLiteral("12:00:00"), QStringLiteral("C:\\Lists\\noon.m3u"), QStringLiteral("Ads")},
        {QStringLiteral("01:00:00 PM"), QStringLiteral("/music/één.m3u"), QStringLiteral("Music")},
    };
    // Paths are written as UTF-8, so é becomes C3 A9. Every line ends in CRLF, the last one
    // included.
    EXPECT_EQ(TimingFile::serialize(events),
              QByteArray("12:00:00;C:\\Lists\\noon.m3u;Ads\r\n"
                         "01:00:00 PM;/music/\xc3\xa9\xc3\xa9n.m3u;Music\r\n"));
    EXPECT_EQ(TimingFile::parse(TimingFile::serialize(events)), events);
}

struct ParseCase
{
    const char *name;
    QByteArray data;
    QList<TimingEvent> expected;
};

TEST(TimingFile, ParsesLinesAndFields)
{
    const auto ev = [](const char *t, const char *p, const char *w) {
        return TimingEvent{QString::fromUtf8(t), QString::fromUtf8(p), QString::fromUtf8(w)};
    };
    // A line without a semicolon is no event, and a two-field line gets the target Ads. Fields
    // after the third are dropped, so a path containing ; is split and its tail becomes the
    // target. An unknown target is kept as written. A line that is not valid UTF-8 is read as
    // Windows-1252, so E9 becomes é.
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"two fields mean Ads",
         "12:00:00;C:\\Lists\\noon.m3u\r\n",
         {ev("12:00:00", "C:\\Lists\\noon.m3u", "Ads")}},
        {"fourth field ignored",
         "12:00:00;a.m3u;Music;extra\r\n",
         {ev("12:00:00", "a.m3u", "Music")}},
        {"last line without end",
         "12:00:00;a.m3u;Music\r\n13:00:00;b.m3u;Timing",
         {ev("12:00:00", "a.m3u", "Music"), ev("13:00:00", "b.m3u", "Timing")}},
        {"bare CR ends a line",
         "12:00:00;a;Ads\r13:00:00;b;Ads",
         {ev("12:00:00", "a", "Ads"), ev("13:00:00", "b", "Ads")}},
        {"bare LF ends a line",
         "12:00:00;a;Ads\n13:00:00;b;Ads\n",
         {ev("12:00:00", "a", "Ads"), ev("13:00:00", "b", "Ads")}},
        {"BOM skipped",
         "\xef\xbb\xbf"
         "12:00:00;a;Ads\r\n",
         {ev("12:00:00", "a", "Ads")}},
        {"Windows-1252 line",
         "12:00:00;C:\\Listes\\\xe9t\xe9.m3u;Music\r\n",
         {ev("12:00:00", "C:\\Listes\\\xc3\xa9t\xc3\xa9.m3u", "Music")}},
        {"LF after CR is part of the line end",
         "12:00:00;a;Ads\r\n\n",
         {ev("12:00:00", "a", "Ads")}},
        {"lines without a path are no events",
         "\r\njunk\r\n12:00:00;a;Ads\r\n\r\n",
         {ev("12:00:00", "a", "Ads")}},
        {"empty fields kept", ";;\r\n", {ev("", "", "")}},
        {"path with ; loses its tail to the target",
         "12:00:00;a;b.m3u;Music\r\n",
         {ev("12:00:00", "a", "b.m3u")}},
        {"unknown target kept", "12:00:00;a;music\r\n", {ev("12:00:00", "a", "music")}},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(TimingFile::parse(c.data), c.expected) << c.name;
}

TEST(TimingFile, WriteAndReadRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.tmg"));
    const QList<TimingEvent> events = {
        {QStringLiteral("06:00:00 AM"), QStringLiteral("/lists/morning.m3u"),
         QStringLiteral("Music")},
        {QStringLiteral("06:30:00 AM"), QStringLiteral("/ads/block 1.m3u"), QStringLiteral("Ads")},
        {QStringLiteral("11:59:59 PM"), QStringLiteral("/timing/next.tmg"),
         QStringLiteral("Timing")},
    };
    QString error;
    ASSERT_TRUE(TimingFile::write(path, events, error)) << error.toStdString();
    QList<TimingEvent> read;
    ASSERT_TRUE(TimingFile::read(path, read, error)) << error.toStdString();
    EXPECT_EQ(read, events);
}

TEST(TimingFile, EmptyListWritesEmptyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.tmg"));
    QString error;
    ASSERT_TRUE(TimingFile::write(path, {}, error));
    EXPECT_TRUE(readAll(path).isEmpty());
    // read starts from a non-empty list, so this checks that it replaces the list instead of
    // appending to it.
    QList<TimingEvent> read = {{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}};
    ASSERT_TRUE(TimingFile::read(path, read, error));
    EXPECT_TRUE(read.isEmpty());
}

TEST(TimingFile, FailedReadLeavesEventsAlone)
{
    QTemporaryDir dir;
    const QList<TimingEvent> before = {
        {QStringLiteral("12:00:00"), QStringLiteral("a"), QStringLiteral("Ads")}};
    // A missing file and a folder path must both fail, give an error text and leave the caller's
    // list as it was.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.tmg")), dir.path()}) {
        QList<TimingEvent> events = before;
        QString error;
        EXPECT_FALSE(TimingFile::read(path, events, error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(events, before);
    }
}

TEST(TimingFile, WriteIntoMissingFolderFails)
{
    QTemporaryDir dir;
    QString error;
    // Missing parent folders are not created.
    EXPECT_FALSE(TimingFile::write(dir.filePath(QStringLiteral("no/such/folder.tmg")), {}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TimingFile, FailedWriteLeavesOldFileIntact)
{
    // A folder that refuses new files (the temporary file cannot be made) and a file that no
    // one may write: both stay as they were whoever runs the program, root included.
    const struct
    {
        const char *name;
        bool lockFolder;
    } cases[] = {{"read-only folder", true}, {"read-only file", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.tmg"));
        QString error;
        ASSERT_TRUE(writeOneEvent(path));
        const QByteArray old = readAll(path);

        // The folder keeps only read and execute for its owner, so no new file can be made in it;
        // the file becomes read-only for everyone. Permissions are restored right after the write,
        // before the checks read the file and before QTemporaryDir cleans up.
        const QString locked = c.lockFolder ? dir.path() : path;
        const QFile::Permissions before = QFile::permissions(locked);
        QFile::setPermissions(locked, c.lockFolder ? QFile::ReadOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner | QFile::ReadOther);
        error.clear();
        const bool written = TimingFile::write(
            path, {{QStringLiteral("13:00:00"), QStringLiteral("b"), QStringLiteral("Music")}},
            error);
        QFile::setPermissions(locked, before);
        EXPECT_FALSE(written);
        // "ermission" matches both "Permission" and "permission".
        EXPECT_TRUE(error.contains(QStringLiteral("read-only")) ||
                    error.contains(QStringLiteral("ermission")))
            << error.toStdString();
        EXPECT_EQ(readAll(path), old);
        // No temporary file may be left beside the kept one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.tmg")});
    }
}

TEST(TimingFile, FullDiskLeavesOldFileIntact)
{
    // About 300 lines of roughly 55 bytes each make well over the 4096 that the large case allows.
    QList<TimingEvent> large;
    for (int i = 0; i < 300; ++i)
        large.append({QStringLiteral("13:00:00"),
                      QStringLiteral("/lists/a rather long folder name/list %1.m3u").arg(i),
                      QStringLiteral("Music")});
    // A small list stays in Qt's write buffer until the file is closed; a large one does not.
    const struct
    {
        const char *name;
        QList<TimingEvent> events;
        rlim_t room;
    } cases[] = {
        {"small",
         {{QStringLiteral("13:00:00"), QStringLiteral("/lists/b.m3u"), QStringLiteral("Music")}},
         8},
        {"large", large, 4096}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.tmg"));
        QString error;
        ASSERT_TRUE(writeOneEvent(path));
        const QByteArray old = readAll(path);
        bool written = true;
        {
            // The limit object lives only inside this block, so the checks below run after it is
            // destroyed.
            FileSizeLimit full(c.room);
            ASSERT_TRUE(full.active());
            written = TimingFile::write(path, c.events, error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.tmg")});
    }
}

TEST(TimingFile, FieldWithALineBreakIsNotWrittenAndIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.tmg"));
    QString error;
    ASSERT_TRUE(TimingFile::write(
        path, {{QStringLiteral("12:00:00"), QStringLiteral("a"), QStringLiteral("Ads")}}, error));
    const QByteArray old = readAll(path);
    // A bare LF or a bare CR inside a path would split the line on read, so either one must fail
    // the write, and the error must quote the offending path.
    for (const QString &broken :
         {QStringLiteral("/lists/two\nlines.m3u"), QStringLiteral("/lists/two\rlines.m3u")}) {
        error.clear();
        EXPECT_FALSE(TimingFile::write(
            path, {{QStringLiteral("13:00:00"), broken, QStringLiteral("Music")}}, error));
        EXPECT_TRUE(error.contains(broken)) << error.toStdString();
        EXPECT_EQ(readAll(path), old);
    }
}

// A timing file saved under a name that is not UTF-8 gets that name, not one encoded again.
TEST(TimingFile, SaveUnderANameThatIsNotUtf8WritesThatName)
{
    QTemporaryDir dir;
    // localFileName gives the folder as bytes so that a raw E9 byte can be appended;
    // fileNameFromLocal turns those bytes into the name that write receives.
    const QByteArray folder = tunora::localFileName(dir.path()) + "/events";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString name = tunora::fileNameFromLocal(folder + "/caf\xe9.tmg");
    QString error;
    EXPECT_TRUE(TimingFile::write(name, {{"12:00:00", "/a.m3u", "Music"}}, error))
        << error.toStdString();
    // The folder must hold exactly the original bytes as a name, with nothing encoded again and no
    // stray temporary file.
    EXPECT_EQ(tunora::test::namesIn(folder), QList<QByteArray>{"caf\xe9.tmg"});
    tunora::test::removeTree(folder);
}

// A playlist whose name is Latin-1 bytes on disk, named in a timing file by those bytes: read,
// written and read again, the event still names it; a Windows line naming no file there reads
// as Windows-1252.
TEST(TimingFile, PathsThatAreNotUtf8KeepTheFileTheyName)
{
    QTemporaryDir dir;
    // The playlist is created with open on raw bytes, so its name on disk holds E9 bytes.
    const QByteArray list = QFile::encodeName(dir.path()) + "/\xe9t\xe9.m3u";
    const int fd = ::open(list.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString file = dir.filePath(QStringLiteral("day.tmg"));
    // The three lines hold the full byte path, the bare name of the same file, and a Windows path
    // that names no file here.
    const QByteArray bytes = "12:00:00;" + list + ";Music\r\n13:00:00;\xe9t\xe9.m3u;Ads\r\n" +
                             "14:00:00;C:\\Listes\\\xe9t\xe9.m3u;Music\r\n";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QList<TimingEvent> events;
    QString error;
    ASSERT_TRUE(TimingFile::read(file, events, error)) << error.toStdString();
    ASSERT_EQ(events.size(), 3);
    EXPECT_TRUE(tunora::isRegularFile(events[0].path)) << events[0].path.toStdString();
    // The bare name on the second line must come back as the same full path as the first line.
    EXPECT_EQ(events[1].path, events[0].path);
    EXPECT_EQ(events[2].path, QStringLiteral("C:\\Listes\\été.m3u"));

    ASSERT_TRUE(TimingFile::write(file, events, error)) << error.toStdString();
    // When written back, the first two paths return as the original bytes, while the Windows path,
    // read as Windows-1252, is now written as UTF-8.
    EXPECT_EQ(readAll(file), "12:00:00;" + list + ";Music\r\n13:00:00;" + list +
                                 ";Ads\r\n14:00:00;C:\\Listes\\\xc3\xa9t\xc3\xa9.m3u;Music\r\n");
    QList<TimingEvent> again;
    ASSERT_TRUE(TimingFile::read(file, again, error)) << error.toStdString();
    EXPECT_EQ(again, events);
}

} // namespace
