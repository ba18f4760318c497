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
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
    ~FileSaveTest() override { tunora::setSettingsFolder(QString()); }
    QByteArray path(const char *name) const { return local(dir.filePath(QString::fromUtf8(name))); }
    QTemporaryDir dir;
};

// While the name is swapped, as fast as can be, between a regular file and a link to a
// device, every writer writes a regular file or refuses: the device stays a device.
TEST_F(FileSaveTest, NameSwappedWithALinkToADeviceNeverReachesTheDevice)
{
    constexpr int kSaves = 1500;
    for (const tunora::test::Save &save : tunora::test::everySave()) {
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

// Saves `list.m3u` in `folder` again and again, each time stopped and killed at another of
// its steps (syncs and renames), replacing a file and making a new one. Each kill leaves the
// old file or the new one whole, and no named temporary file survives the next save.
void killAtEveryStep(const QByteArray &folder, int &killed)
{
    const QByteArray list = folder + "/list.m3u";
    const QByteArray old = QByteArray("/old.mp3\r\n").repeated(1000);
    const QByteArray next = QByteArray("/new.mp3\r\n").repeated(3000);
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
            EXPECT_EQ(namesIn(folder), QList<QByteArray>{"list.m3u"});
        }
    }
}

TEST_F(FileSaveTest, KilledSaveLeavesNoTemporaryFileBehind)
{
    int killed = 0;
    killAtEveryStep(local(dir.path()), killed);
    EXPECT_GE(killed, 4);
}

// What a file system may lack: nameless files (network and FAT file systems, older kernels),
// a rename that refuses to replace (network file systems), hard links (FAT).
struct Lacks
{
    const char *name;
    bool renameNoReplace;
    bool hardLinks;
};

// Makes this process's system calls answer as on a file system that lacks these, as such a
// file system answers them. False where the system filters no calls.
bool answerAsIfLacking(const Lacks &lacks)
{
#if defined(__x86_64__)
    constexpr __u32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr __u32 arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    constexpr __u32 args = offsetof(struct seccomp_data, args);
    const auto refuse = [](int code) {
        return __u32(SECCOMP_RET_ERRNO | (code & SECCOMP_RET_DATA));
    };
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        // openat with O_TMPFILE: not supported here.
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, args + 2 * 8),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse(EOPNOTSUPP)),
    };
    if (!lacks.renameNoReplace) {
        // renameat2 with flags: not supported here (plain renames may use it without).
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, args + 4 * 8));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, refuse(EINVAL)));
    }
    if (!lacks.hardLinks) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, refuse(EPERM)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Where the file system makes no nameless files the temporary file has a name from the
// start: a save killed while it writes leaves it, and the next save of that name removes
// it. A new name is still never given to a file that is not whole.
TEST_F(FileSaveTest, WithoutNamelessFilesAKilledSaveLeavesNoTemporaryFileEither)
{
    const Lacks cases[] = {
        {"nameless files", true, true},
        {"nameless files and a rename that keeps what is there", false, true},
        {"nameless files, such a rename and hard links", false, false},
    };
    for (const Lacks &lacks : cases) {
        SCOPED_TRACE(lacks.name);
        const QByteArray folder = path(lacks.name).replace(' ', '-').replace(',', '-');
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!answerAsIfLacking(lacks))
                ::_exit(77);
            if (::open(folder.constData(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP)
                ::_exit(78);
            int killed = 0;
            killAtEveryStep(folder, killed);
            EXPECT_GE(killed, 3);
            const QByteArray log = folder + "/20261217.log";
            EXPECT_TRUE(tunora::appendWhole(log, "one\r\n"));
            EXPECT_TRUE(tunora::appendWhole(log, "two\r\n"));
            EXPECT_EQ(readBytes(QString::fromUtf8(log)), QByteArray("one\r\ntwo\r\n"));
            EXPECT_EQ(namesIn(folder), (QList<QByteArray>{"20261217.log", "list.m3u"}));
            // The failures, if any, were printed above by this process.
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the saving process ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "this system filters no system calls";
        ASSERT_NE(WEXITSTATUS(status), 78) << "the filter did not take";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures the saving process printed above";
    }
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
