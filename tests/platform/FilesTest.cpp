/*
 * Tests for opening only regular files (openRegularFile, isRegularFile), replacing a file whole
 * (saveWholeFile) and appending whole lines (appendWhole), each run in a fresh temporary folder.
 * The fixture builds names inside that folder, and entries() checks what a call left behind, such
 * as stray temporary files. Opens and appends that could block on a FIFO run on a std::async
 * thread under a 10 s limit, so a blocking call fails the test instead of hanging it. The
 * full-disk tests cap file sizes with FileSizeLimit inside an inner scope, so the checks that
 * follow run without the cap.
 */
#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"

#include "support/AudioFixtures.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace std::chrono_literals;
using tunora::appendWhole;
using tunora::isRegularFile;
using tunora::openRegularFile;
using tunora::saveWholeFile;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

class FilesTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // QDir::System adds FIFOs, sockets, device files and broken links on Unix, so a leftover
    // temporary file or a dangling link still shows up; folders are not listed.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::System); }
    // gtest builds a new fixture for every test, so each test starts with an empty folder, and the
    // folder is removed with everything in it afterwards.
    QTemporaryDir dir;
};

TEST_F(FilesTest, RegularFileOpensAndReads)
{
    ASSERT_TRUE(writeBytes(path("a.m3u"), "/a.mp3\r\n"));
    QFile file;
    QString error;
    ASSERT_TRUE(openRegularFile(file, path("a.m3u"), &error));
    // 8 bytes: the 6 of the name plus CR LF.
    EXPECT_EQ(file.size(), 8);
    EXPECT_EQ(file.readAll(), QByteArray("/a.mp3\r\n"));
    EXPECT_TRUE(isRegularFile(path("a.m3u")));
}

TEST_F(FilesTest, EverythingButARegularFileIsRefusedWithAReason)
{
    ASSERT_TRUE(tunora::test::makeFifo(path("pipe.m3u")));
    // A link to a character device, so following links alone is not enough to pass the check.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.m3u")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.m3u"));
    // The link target is never created, so this link dangles.
    ASSERT_TRUE(QFile::link(path("missing.mp3"), path("dangling.m3u")));
    // Besides the prepared names, this covers a name never created, the empty QString and a name
    // with an embedded NUL character.
    const QStringList refused = {
        path("pipe.m3u"),     path("zero.m3u"), path("folder.m3u"),          path("missing.m3u"),
        path("dangling.m3u"), QString(),        path("nul") + QChar(0) + "x"};
    for (const QString &name : refused) {
        SCOPED_TRACE(name.toStdString());
        // A FIFO without a writer would block a plain open for good: run it aside.
        auto opened = std::async(std::launch::async, [&] {
            QFile file;
            QString error;
            const bool ok = openRegularFile(file, name, &error);
            return std::make_tuple(ok, file.isOpen(), error);
        });
        ASSERT_EQ(opened.wait_for(10s), std::future_status::ready) << "opening blocked";
        // The tuple holds what openRegularFile returned, whether the QFile ended up open, and the
        // reason it gave.
        const auto [ok, open, error] = opened.get();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(open);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(isRegularFile(name));
    }
    tunora::test::releaseFifoReader(path("pipe.m3u"));
}

TEST_F(FilesTest, LinkToARegularFileIsFollowed)
{
    ASSERT_TRUE(writeBytes(path("real.m3u"), "x"));
    ASSERT_TRUE(QFile::link(path("real.m3u"), path("link.m3u")));
    QFile file;
    EXPECT_TRUE(openRegularFile(file, path("link.m3u")));
}

TEST_F(FilesTest, SaveReplacesTheFileWhole)
{
    // The old content is longer than the new, so any save that left the old tail in place would
    // fail the comparison below.
    ASSERT_TRUE(writeBytes(path("list.m3u"), "old content, longer than the new\r\n"));
    ASSERT_TRUE(saveWholeFile(tunora::localFileName(path("list.m3u")), "new\r\n"));
    EXPECT_EQ(readBytes(path("list.m3u")), QByteArray("new\r\n"));
    // A save through a temporary file must leave only the target behind.
    EXPECT_EQ(entries(), QStringList{"list.m3u"});
}

// A full disk, for a file that Qt would keep in its write buffer and for one that it would
// not: the old file stays byte for byte and no temporary file is left.
TEST_F(FilesTest, FullDiskKeepsTheOldFileForSmallAndLargeSaves)
{
    const QByteArray old("/old/one.mp3\r\n/old/two.mp3\r\n");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        rlim_t room;
    };
    // Sizes against room: 24 bytes into 10, 8 into 0, 16383 (one byte under 16 KiB) into 4096, and
    // 204800 into 65536; none of them fits.
    const Case cases[] = {
        {"small", QByteArray("/new/a.mp3\r\n/new/b.mp3\r\n"), 10},
        {"nothing fits", QByteArray("/n.mp3\r\n"), 0},
        {"buffer sized", QByteArray(16 * 1024 - 1, 'b'), 4096},
        {"large", QByteArray(200 * 1024, 'l'), 64 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten on each round, so every case starts from the same old bytes.
        ASSERT_TRUE(writeBytes(path("keep.m3u"), old));
        // Starts as true, so the check below passes only if saveWholeFile really reported false.
        bool saved = true;
        QString error;
        {
            // The size cap lives only until the closing brace, so readBytes and entries below work
            // without it.
            FileSizeLimit full(c.room);
            ASSERT_TRUE(full.active());
            saved = saveWholeFile(tunora::localFileName(path("keep.m3u")), c.bytes, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(path("keep.m3u")), old);
        EXPECT_EQ(entries(), QStringList{"keep.m3u"});
    }
}

// A file or folder without any write bit is read-only for a save whoever runs it (root
// passes every access check); the file a link leads to counts, not the link.
TEST_F(FilesTest, SaveLeavesWhatNoOneMayWrite)
{
    struct Case
    {
        const char *name;
        const char *locked;
        QFile::Permissions permissions;
        const char *saved;
    };
    // Locks the target with no write bit for anyone, locks the file behind a link with read for
    // the owner only, and locks the folder to r-x for the owner, once for replacing an existing
    // name and once for a new one.
    const Case cases[] = {
        {"file", "list.m3u", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, "list.m3u"},
        {"file through a link", "list.m3u", QFile::ReadOwner, "link.m3u"},
        {"folder", ".", QFile::ReadOwner | QFile::ExeOwner, "list.m3u"},
        {"folder, new name", ".", QFile::ReadOwner | QFile::ExeOwner, "new.m3u"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        const QString list = here.filePath("list.m3u");
        ASSERT_TRUE(writeBytes(list, "/old.mp3\r\n"));
        ASSERT_TRUE(QFile::link(list, here.filePath("link.m3u")));
        const QString locked = here.filePath(c.locked);
        const QFile::Permissions before = QFile::permissions(locked);
        // Each case gets its own QTemporaryDir, so the lock on "." never touches the fixture's
        // folder.
        ASSERT_TRUE(QFile::setPermissions(locked, c.permissions));
        QString error;
        const bool saved =
            saveWholeFile(tunora::localFileName(here.filePath(c.saved)), "/new.mp3\r\n", &error);
        // Listed while still locked; the folder keeps read and execute, so listing works.
        const QStringList left = QDir(here.path()).entryList(QDir::Files | QDir::System);
        // Restored before the EXPECTs, so a failing check cannot leave a locked folder that
        // QTemporaryDir could not remove.
        QFile::setPermissions(locked, before);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains("read-only")) << error.toStdString();
        EXPECT_EQ(readBytes(list), QByteArray("/old.mp3\r\n"));
        // Sorted names; a new.m3u or a temporary file here would mean the save wrote despite the
        // lock.
        EXPECT_EQ(left, (QStringList{"link.m3u", "list.m3u"}));
    }
}

TEST_F(FilesTest, SaveIntoAMissingFolderFailsAndCreatesNothing)
{
    QString error;
    EXPECT_FALSE(saveWholeFile(tunora::localFileName(path("none/list.m3u")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // The parent folder must not be created as a side effect.
    EXPECT_FALSE(QFile::exists(path("none")));
}

TEST_F(FilesTest, AppendAddsToTheEndAndCreatesTheFile)
{
    ASSERT_TRUE(appendWhole(tunora::localFileName(path("day.log")), "one\r\n"));
    ASSERT_TRUE(appendWhole(tunora::localFileName(path("day.log")), "two\r\n"));
    EXPECT_EQ(readBytes(path("day.log")), QByteArray("one\r\ntwo\r\n"));
}

TEST_F(FilesTest, AppendOnAFullDiskWritesAllOrNothing)
{
    const QByteArray old("12/16/2026 10:00:00 AM ; /a.mp3\r\n");
    const QByteArray line("12/16/2026 10:00:05 AM ; /music/b.mp3\r\n");
    // old is 33 bytes and line is 39, so the last cap is 33 + 38 = 71, one byte short of fitting
    // the line; 0 and 12 leave no room and part of the room.
    for (const rlim_t room : {rlim_t(0), rlim_t(12), rlim_t(line.size() - 1)}) {
        SCOPED_TRACE(room);
        // Each round restores the 33-byte log, so a partial append in one round cannot carry into
        // the next.
        ASSERT_TRUE(writeBytes(path("day.log"), old));
        bool appended = true;
        QString error;
        {
            FileSizeLimit full(rlim_t(old.size()) + room);
            ASSERT_TRUE(full.active());
            appended = appendWhole(tunora::localFileName(path("day.log")), line, &error);
        }
        EXPECT_FALSE(appended);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(path("day.log")), old);
    }
    // With room for the whole line it goes in.
    FileSizeLimit enough(rlim_t(old.size() + line.size()));
    EXPECT_TRUE(appendWhole(tunora::localFileName(path("day.log")), line));
    EXPECT_EQ(readBytes(path("day.log")), old + line);
}

TEST_F(FilesTest, AppendNeverWaitsOnAFifoNorWritesIntoAFolder)
{
    ASSERT_TRUE(tunora::test::makeFifo(path("pipe.log")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.log"));
    // A FIFO, a folder, and a name in a folder that does not exist; each append must return false
    // promptly.
    for (const QString &name : {path("pipe.log"), path("folder.log"), path("none/x.log")}) {
        SCOPED_TRACE(name.toStdString());
        auto appended = std::async(
            std::launch::async, [&] { return appendWhole(tunora::localFileName(name), "x\r\n"); });
        ASSERT_EQ(appended.wait_for(10s), std::future_status::ready) << "append blocked";
        EXPECT_FALSE(appended.get());
    }
}

} // namespace
