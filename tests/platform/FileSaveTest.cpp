// The one save path as a hostile world meets it: names changed between the check and the
// write, files and folders no one may write, other users' files saved by root, kills in the
// middle of a save.
#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"

#include "FileWriters.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderBytes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using tunora::test::namesIn;
using tunora::test::readBytes;
using tunora::test::writeBytes;

// The saves' syncs and renames pass through here, so that a test can see them happen and
// stop a save at one of them. Unwatched, they go straight to the system's own.
namespace {

struct Watch
{
    std::atomic<bool> recordFolderSyncs{false};
    std::mutex mutex;
    // Each folder synced, with the file that the watched name in it was at that moment.
    struct FolderSync
    {
        struct stat folder;
        struct stat named;
        bool hasNamed;
    };
    std::vector<FolderSync> folderSyncs;
    QByteArray watchedName;
    // In a child that a test kills: each sync or rename is told on `report`, and goes on
    // only when a byte comes on `proceed`.
    int report = -1;
    int proceed = -1;
};

Watch &watch()
{
    static Watch w;
    return w;
}

void pauseHere(char what)
{
    if (watch().report < 0)
        return;
    (void)::write(watch().report, &what, 1);
    char go;
    if (::read(watch().proceed, &go, 1) != 1)
        ::_exit(3);
}

template <typename F> F original(const char *name)
{
    static_assert(sizeof(F) == sizeof(void *));
    void *symbol = ::dlsym(RTLD_NEXT, name);
    F function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

void noteSync(int fd)
{
    if (!watch().recordFolderSyncs)
        return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    Watch::FolderSync sync{info, {}, false};
    std::lock_guard lock(watch().mutex);
    sync.hasNamed =
        ::fstatat(fd, watch().watchedName.constData(), &sync.named, AT_SYMLINK_NOFOLLOW) == 0;
    watch().folderSyncs.push_back(sync);
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = original<int (*)(int)>("fsync");
    pauseHere('f');
    noteSync(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = original<int (*)(int)>("fdatasync");
    pauseHere('f');
    return real(fd);
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static const auto real = original<int (*)(int, const char *, int, const char *)>("renameat");
    pauseHere('r');
    return real(fromFolder, from, toFolder, to);
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = original<int (*)(const char *, const char *)>("rename");
    pauseHere('r');
    return real(from, to);
}

namespace {

QByteArray local(const QString &path)
{
    return tunora::localFileName(path);
}

bool isNullDevice(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, 3);
}

class FileSaveTest : public ::testing::Test
{
protected:
    QByteArray path(const char *name) const { return local(dir.filePath(QString::fromUtf8(name))); }
    QTemporaryDir dir;
};

// While the name is swapped, as fast as can be, between a regular file and a link to a
// device, every writer writes a regular file or refuses: the device stays a device.
TEST_F(FileSaveTest, NameSwappedWithALinkToADeviceNeverReachesTheDevice)
{
    constexpr int kSaves = 1500;
    for (const tunora::test::Save &save : tunora::test::fileSaves()) {
        SCOPED_TRACE(save.name);
        const QByteArray folder = path(save.name).replace(' ', '-');
        const QByteArray target = folder + '/' + local(save.file);
        const QByteArray targetFolder = target.left(target.lastIndexOf('/'));
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(targetFolder)));
        const QByteArray device = folder + "/null";
        if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no device node can be made here (needs root)";
        const QByteArray regular = targetFolder + "/regular";
        const QByteArray spare = targetFolder + "/spare";
        ASSERT_TRUE(writeBytes(QString::fromUtf8(regular), "old\n"));

        std::atomic<bool> done{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            for (bool toLink = true; !done; toLink = !toLink) {
                ::unlink(spare.constData());
                const int made = toLink ? ::symlink(device.constData(), spare.constData())
                                        : ::link(regular.constData(), spare.constData());
                if (made == 0 && ::rename(spare.constData(), target.constData()) == 0)
                    ++swaps;
            }
        });
        int saved = 0;
        bool deviceKept = true;
        for (int i = 0; i < kSaves && deviceKept; ++i) {
            QString error;
            if (save.run(QString::fromUtf8(folder), error))
                ++saved;
            deviceKept = isNullDevice(device);
        }
        done = true;
        swapper.join();
        EXPECT_TRUE(deviceKept) << "the device became something else";
        EXPECT_GT(swaps, 100);
        EXPECT_GT(saved, 0);
        EXPECT_EQ(namesIn(folder).count("null"), 1);
    }
}

// A file or folder without any write bit is left alone whoever saves, root included; the
// folder counts where the system finds it, also through "link/..".
TEST_F(FileSaveTest, WhatNoOneMayWriteIsLeftAsItWas)
{
    struct Case
    {
        const char *name;
        // Below the case's folder: a folder "locked" (mode 0555 unless the file is locked),
        // holding "inner" and "list.m3u", and "alias" linking to "locked/inner".
        bool lockFile;
        const char *written;
        bool append;
        bool allowed;
    };
    const Case cases[] = {
        {"log without write bit", true, "locked/list.m3u", true, false},
        {"file without write bit", true, "locked/list.m3u", false, false},
        {"file in a locked folder", false, "locked/list.m3u", false, false},
        {"new log in a locked folder", false, "locked/new.log", true, false},
        {"file in a locked folder reached through link/..", false, "alias/../list.m3u", false,
         false},
        {"new log in a locked folder reached through link/..", false, "alias/../new.log", true,
         false},
        // Appending changes the file, not the folder.
        {"log in a locked folder", false, "locked/list.m3u", true, true},
        // The folder "alias" itself names is open to all.
        {"new file behind the link", false, "alias/new.m3u", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        const QByteArray root = local(here.path());
        const QByteArray locked = root + "/locked";
        ASSERT_EQ(::mkdir(locked.constData(), 0755), 0);
        ASSERT_EQ(::mkdir((locked + "/inner").constData(), 0755), 0);
        ASSERT_EQ(::symlink("locked/inner", (root + "/alias").constData()), 0);
        ASSERT_TRUE(writeBytes(QString::fromUtf8(locked + "/list.m3u"), "/old.mp3\r\n"));
        ASSERT_EQ(::chmod((locked + "/list.m3u").constData(), c.lockFile ? 0444 : 0644), 0);
        ASSERT_EQ(::chmod(locked.constData(), c.lockFile ? 0755 : 0555), 0);
        const auto before = namesIn(locked);

        QString error;
        const QByteArray name = root + '/' + c.written;
        const bool written = c.append ? tunora::appendWhole(name, "/new.mp3\r\n", &error)
                                      : tunora::saveWholeFile(name, "/new.mp3\r\n", &error);
        const auto after = namesIn(locked);
        const QByteArray list = readBytes(QString::fromUtf8(locked + "/list.m3u"));
        ::chmod(locked.constData(), 0755);

        EXPECT_EQ(written, c.allowed) << error.toStdString();
        if (c.allowed)
            continue;
        EXPECT_TRUE(error.contains(QStringLiteral("read-only"))) << error.toStdString();
        EXPECT_EQ(list, QByteArray("/old.mp3\r\n"));
        EXPECT_EQ(after, before);
    }
}

// Root saving a user's playlist leaves it the user's, with its mode; the folder is synced
// once the new file has the name.
TEST_F(FileSaveTest, SaveKeepsOwnerGroupAndModeAndSyncsTheFolderAfterTheRename)
{
    const QByteArray list = path("list.m3u");
    ASSERT_TRUE(writeBytes(QString::fromUtf8(list), "/old.mp3\r\n"));
    ASSERT_EQ(::chmod(list.constData(), 0640), 0);
    const uid_t user = 4242;
    const gid_t group = 4343;
    if (::chown(list.constData(), user, group) != 0)
        GTEST_SKIP() << "the file cannot be given to another user here (needs root)";

    {
        std::lock_guard lock(watch().mutex);
        watch().folderSyncs.clear();
        watch().watchedName = "list.m3u";
    }
    watch().recordFolderSyncs = true;
    QString error;
    const bool saved = tunora::saveWholeFile(list, "/new.mp3\r\n", &error);
    watch().recordFolderSyncs = false;
    ASSERT_TRUE(saved) << error.toStdString();

    struct stat info;
    ASSERT_EQ(::stat(list.constData(), &info), 0);
    EXPECT_EQ(readBytes(QString::fromUtf8(list)), QByteArray("/new.mp3\r\n"));
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    struct stat folder;
    ASSERT_EQ(::stat(local(dir.path()).constData(), &folder), 0);
    std::lock_guard lock(watch().mutex);
    bool syncedAfter = false;
    for (const Watch::FolderSync &sync : watch().folderSyncs)
        syncedAfter |= sync.folder.st_ino == folder.st_ino && sync.hasNamed &&
                       sync.named.st_ino == info.st_ino;
    EXPECT_TRUE(syncedAfter) << "the folder was not synced after the new file took the name";
}

// A save killed at any of its steps leaves the old file or the new one whole, and no named
// temporary file survives the next save.
TEST_F(FileSaveTest, KilledSaveLeavesNoTemporaryFileBehind)
{
    const QByteArray list = path("list.m3u");
    const QByteArray old = QByteArray("/old.mp3\r\n").repeated(1000);
    const QByteArray next = QByteArray("/new.mp3\r\n").repeated(3000);
    int killed = 0;
    for (const bool exists : {true, false}) {
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE(testing::Message()
                         << (exists ? "replacing" : "new") << ", step " << stopAt);
            ::unlink(list.constData());
            if (exists)
                ASSERT_TRUE(writeBytes(QString::fromUtf8(list), old));
            int report[2];
            int proceed[2];
            ASSERT_EQ(::pipe(report), 0);
            ASSERT_EQ(::pipe(proceed), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(report[0]);
                ::close(proceed[1]);
                watch().report = report[1];
                watch().proceed = proceed[0];
                ::_exit(tunora::saveWholeFile(list, next) ? 0 : 1);
            }
            ::close(report[1]);
            ::close(proceed[0]);
            // Let the save go on step by step, and kill it at one.
            bool stopped = false;
            char step;
            for (int seen = 1; ::read(report[0], &step, 1) == 1; ++seen) {
                if (seen == stopAt) {
                    ::kill(child, SIGKILL);
                    stopped = true;
                    break;
                }
                const char go = 1;
                ASSERT_EQ(::write(proceed[1], &go, 1), 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(report[0]);
            ::close(proceed[1]);
            if (!stopped) {
                // The save ran to its end before this step: every step was tried.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                EXPECT_GT(stopAt, 1);
                EXPECT_EQ(readBytes(QString::fromUtf8(list)), next);
                break;
            }
            ++killed;
            const QByteArray left = readBytes(QString::fromUtf8(list));
            EXPECT_TRUE(left == next || (exists ? left == old : left.isEmpty()));

            QString error;
            ASSERT_TRUE(tunora::saveWholeFile(list, "/after.mp3\r\n", &error))
                << error.toStdString();
            EXPECT_EQ(namesIn(local(dir.path())), QList<QByteArray>{"list.m3u"});
        }
    }
    EXPECT_GE(killed, 4);
}

// A full disk at the day's first log line leaves no empty log file.
TEST_F(FileSaveTest, FirstAppendOnAFullDiskLeavesNoFile)
{
    const QByteArray log = path("20261217.log");
    for (const rlim_t room : {rlim_t(0), rlim_t(10)}) {
        SCOPED_TRACE(room);
        QString error;
        bool appended = true;
        {
            FileSizeLimit full(room);
            ASSERT_TRUE(full.active());
            appended =
                tunora::appendWhole(log, "12/17/2026 10:00:00 AM ; /music/a.mp3\r\n", &error);
        }
        EXPECT_FALSE(appended);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(namesIn(local(dir.path())), QList<QByteArray>{});
    }
}

} // namespace
