#include "platform/files/FileSave.h"

#include "platform/files/FileKind.h"
#include "platform/files/LocalFileName.h"

#include <QDir>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// How often a save looks the name up again when it changed under the save.
constexpr int kMaxRounds = 8;
// A temporary file that needs a name is called "." + the name (cut to fit) + the mark +
// random letters; a save removes the ones of its name that no save holds any more.
constexpr char kTempMark[] = ".~save-";
constexpr qsizetype kTempNameRoom = 200;
constexpr qsizetype kTempRandomLength = 8;

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now so that a late write error is seen.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString shown(QByteArrayView name)
{
    return QDir::toNativeSeparators(displayFileName(fileNameFromLocal(name)));
}

bool noOneMayWrite(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a name leads: its folder, opened once, and its last part in that folder.
struct Place
{
    Fd folder;
    // For messages: the name as given and, behind links, the name it leads to.
    QByteArray given;
    QByteArray reached;
    QByteArray leaf;
    bool exists = false;
    // The file's own, when it exists.
    struct stat info = {};
};

QByteArray folderPart(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

Fd openFolder(int base, const QByteArray &path)
{
    int fd = ::openat(base, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder one may write to but not list is still a place to save in; only its sync is
    // lost.
    if (fd < 0 && errno == EACCES)
        fd = ::openat(base, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return Fd(fd);
}

std::optional<Place> refuseAt(QString *error, const QByteArray &given, const QByteArray &reached,
                              const QString &what)
{
    fail(error, given == reached
                    ? QStringLiteral("%1 is %2, not a regular file; nothing was written")
                          .arg(shown(given), what)
                    : QStringLiteral("%1 leads to %2, which is %3, not a regular file; nothing "
                                     "was written")
                          .arg(shown(given), shown(reached), what));
    return std::nullopt;
}

// Follows the name, link after link, to a regular file or a name that is free, each step
// relative to the folder the step before opened.
std::optional<Place> locate(QByteArrayView name, QString *error)
{
    if (name.isEmpty() || name.contains('\0')) {
        fail(error, systemError(ENOENT));
        return std::nullopt;
    }
    const QByteArray given = name.toByteArray();
    QByteArray path = given;
    QByteArray reached = given;
    Fd base;
    for (int links = 0; links <= kMaxLinks; ++links) {
        Place place;
        place.given = given;
        place.reached = reached;
        place.leaf = path.mid(path.lastIndexOf('/') + 1);
        if (place.leaf.isEmpty() || place.leaf == "." || place.leaf == "..")
            return refuseAt(error, given, reached, fileKind(S_IFDIR));
        place.folder = openFolder(base ? base.get() : AT_FDCWD, folderPart(path));
        if (!place.folder) {
            fail(error, QStringLiteral("the folder of %1 cannot be opened: %2")
                            .arg(shown(reached), systemError(errno)));
            return std::nullopt;
        }
        struct stat info;
        if (::fstatat(place.folder.get(), place.leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno == ENOENT)
                return place;
            fail(error, QStringLiteral("%1: %2").arg(shown(reached), systemError(errno)));
            return std::nullopt;
        }
        if (S_ISREG(info.st_mode)) {
            place.exists = true;
            place.info = info;
            return place;
        }
        if (!S_ISLNK(info.st_mode))
            return refuseAt(error, given, reached, fileKind(info.st_mode));
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(place.folder.get(), place.leaf.constData(), target.data(),
                                       size_t(target.size()));
        if (n <= 0 || n >= target.size()) {
            fail(error, QStringLiteral("the link %1 cannot be read; nothing was written")
                            .arg(shown(reached)));
            return std::nullopt;
        }
        target.truncate(n);
        path = target;
        const qsizetype slash = reached.lastIndexOf('/');
        reached = target.startsWith('/') || slash < 0 ? target : reached.left(slash + 1) + target;
        // A relative link is taken from the link's own folder.
        base = std::move(place.folder);
    }
    fail(error,
         QStringLiteral("%1 leads through too many links; nothing was written").arg(shown(given)));
    return std::nullopt;
}

// A file or folder that no one may write stays as it is whoever runs the program: root
// passes every access check, and would replace a file locked against all others.
bool mayReplace(const Place &place, QString *error)
{
    if (place.exists) {
        if (noOneMayWrite(place.info.st_mode))
            return fail(
                error,
                QStringLiteral("%1 is read-only; nothing was written").arg(shown(place.reached)));
        // Replacing takes only the folder's permission; the file's own is kept too.
        if (::faccessat(place.folder.get(), place.leaf.constData(), W_OK,
                        AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == EACCES)
            return fail(error, QStringLiteral("%1 cannot be written: %2")
                                   .arg(shown(place.reached), systemError(EACCES)));
    }
    struct stat folder;
    if (::fstat(place.folder.get(), &folder) == 0 && noOneMayWrite(folder.st_mode))
        return fail(error, QStringLiteral("the folder %1 is read-only; nothing was written")
                               .arg(shown(folderPart(place.reached))));
    return true;
}

// Writes all of `bytes`; 0 or the error, with `done` telling how many got in.
int writeAll(int fd, QByteArrayView bytes, qsizetype &done)
{
    done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

QByteArray tempPrefix(const QByteArray &leaf)
{
    return '.' + leaf.left(kTempNameRoom) + kTempMark;
}

QByteArray tempName(const QByteArray &leaf)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = tempPrefix(leaf);
    for (qsizetype i = 0; i < kTempRandomLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

// The new content of a file until it takes the file's name. It is made without a name
// where the file system allows, so that a save killed on the way leaves nothing behind;
// else, and for the moment before a rename, under a temporary name that it holds a lock on
// while it lives.
class Temporary
{
public:
    explicit Temporary(int folder) : m_folder(folder) {}
    ~Temporary()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool isNameless() const { return m_nameless; }

    // 0 or the error.
    int create(const QByteArray &leaf, bool nameless)
    {
        if (nameless) {
            // The mode goes through the umask as for any new file.
            const int fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_fd.reset(fd);
                m_nameless = true;
                return lock();
            }
            // Other errors (a read-only or full file system, no permission) would stop a
            // named file as well.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = tempName(leaf);
            const int fd =
                ::openat(m_folder, name.constData(),
                         O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_fd.reset(fd);
                m_name = name;
                return lock();
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int write(QByteArrayView bytes)
    {
        qsizetype done = 0;
        return writeAll(m_fd.get(), bytes, done);
    }

    // Owner and group first: a change of owner clears the set-id bits, which the mode then
    // puts back. A user who may not give the file its old owner (only root may) keeps at
    // least the group where the user belongs to it.
    void takeOwnerAndMode(const struct stat &old)
    {
        if (::fchown(m_fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(m_fd.get(), uid_t(-1), old.st_gid);
        (void)::fchmod(m_fd.get(), old.st_mode & 07777);
    }

    int sync()
    {
        // A file system that reserves space late (network, quota) reports a full disk only
        // here.
        if (::fsync(m_fd.get()) != 0 && errno != EINVAL && errno != EROFS)
            return errno;
        return 0;
    }

    // Gives the file `leaf` when nothing has that name; EEXIST when something has.
    int linkAsNew(const QByteArray &leaf)
    {
        if (m_nameless)
            return linkNameless(leaf);
        if (::renameat2(m_folder, m_name.constData(), m_folder, leaf.constData(),
                        RENAME_NOREPLACE) == 0) {
            m_name.clear();
            return 0;
        }
        // Network file systems may take a hard link instead.
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        if (::linkat(m_folder, m_name.constData(), m_folder, leaf.constData(), 0) == 0) {
            ::unlinkat(m_folder, m_name.constData(), 0);
            m_name.clear();
            return 0;
        }
        // Neither (a FAT stick): a plain rename, which would replace only a file made in the
        // very moment since the name was found free.
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        return replace(leaf);
    }

    // Puts the file in the place of `leaf`, whatever holds that name now: a link put there
    // since the name was checked is replaced, never followed.
    int replace(const QByteArray &leaf)
    {
        if (m_nameless && m_name.isEmpty()) {
            // No call replaces a name with a nameless file: it gets a name for a moment.
            for (int attempt = 0; m_name.isEmpty(); ++attempt) {
                const QByteArray name = tempName(leaf);
                const int result = linkNameless(name);
                if (result == 0)
                    m_name = name;
                else if (result != EEXIST || attempt >= 100)
                    return result;
            }
        }
        if (::renameat(m_folder, m_name.constData(), m_folder, leaf.constData()) != 0)
            return errno;
        m_name.clear();
        return 0;
    }

private:
    int lock()
    {
        // Tells the saves that clean up that this one still lives.
        if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0)
            return errno;
        return 0;
    }

    int linkNameless(const QByteArray &to)
    {
        if (::linkat(m_fd.get(), "", m_folder, to.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        // Linking a descriptor itself takes a privilege; its name in /proc does not.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", m_fd.get());
        if (::linkat(AT_FDCWD, proc, m_folder, to.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }

    int m_folder;
    Fd m_fd;
    QByteArray m_name;
    bool m_nameless = false;
};

// A save killed after its temporary file got a name leaves it; no lock is held on it then.
void removeStaleTemporaries(int folder, const QByteArray &leaf)
{
    const QByteArray prefix = tempPrefix(leaf);
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    QList<QByteArray> found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() == prefix.size() + kTempRandomLength && name.startsWith(prefix))
            found.append(name.toByteArray());
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(found)) {
        const Fd fd(::openat(folder, name.constData(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        struct stat named;
        if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, named))
            ::unlinkat(folder, name.constData(), 0);
    }
}

void syncFolder(int folder)
{
    // A folder opened without the right to list it cannot be synced; nothing else is lost.
    (void)::fsync(folder);
}

enum class Made
{
    Done,
    Failed,
    // Look the name up again: it changed, or a nameless file could not be named here.
    Again,
};

// Writes `bytes` into a new file that takes the place of `place`, or its free name.
Made makeWhole(Place &place, QByteArrayView bytes, bool &nameless, QString *error)
{
    Temporary temp(place.folder.get());
    const auto failed = [&](int code) {
        fail(error, QStringLiteral("%1 could not be written: %2")
                        .arg(shown(place.reached), systemError(code)));
        return Made::Failed;
    };
    if (const int code = temp.create(place.leaf, nameless))
        return failed(code);
    if (const int code = temp.write(bytes))
        return failed(code);
    if (place.exists)
        temp.takeOwnerAndMode(place.info);
    if (const int code = temp.sync())
        return failed(code);
    const int code = place.exists ? temp.replace(place.leaf) : temp.linkAsNew(place.leaf);
    if (code == EEXIST && !place.exists)
        return Made::Again;
    if (code == ENOENT && temp.isNameless()) {
        // Neither the privilege nor /proc to name it: a named temporary file then.
        nameless = false;
        return Made::Again;
    }
    if (code != 0)
        return failed(code);
    syncFolder(place.folder.get());
    removeStaleTemporaries(place.folder.get(), place.leaf);
    return Made::Done;
}

// Opens for appending exactly the file that `place` found, never anything put in its place:
// an empty handle with `code` 0 when the name changed, with the error otherwise.
Fd openToAppend(const Place &place, int &code)
{
    code = 0;
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Taken by handle first: a device put under the name is then only looked at, never
    // opened (opening some has effects of their own).
    const Fd handle(
        ::openat(place.folder.get(), place.leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!handle || ::fstat(handle.get(), &info) != 0 || !sameFile(info, place.info))
        return Fd();
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", handle.get());
    Fd fd(::open(proc, flags));
    if (!fd && errno == ENOENT)
        fd.reset(::openat(place.folder.get(), place.leaf.constData(), flags | O_NOFOLLOW));
    if (!fd) {
        code = errno == ENOENT || errno == ELOOP ? 0 : errno;
        return Fd();
    }
    if (::fstat(fd.get(), &info) != 0 || !sameFile(info, place.info))
        return Fd();
    return fd;
}

// Runs `step` on the place the name leads to until it is done or fails; the name is looked
// up again when the step found it changed.
template <typename Step> bool eachRound(QByteArrayView name, QString *error, Step step)
{
    for (int round = 0; round < kMaxRounds; ++round) {
        std::optional<Place> place = locate(name, error);
        if (!place)
            return false;
        switch (step(*place)) {
        case Made::Done:
            return true;
        case Made::Failed:
            return false;
        case Made::Again:
            break;
        }
    }
    return fail(error, QStringLiteral("%1 kept changing while it was written; nothing was written")
                           .arg(shown(name)));
}

} // namespace

bool saveWholeFile(QByteArrayView name, QByteArrayView bytes, QString *error)
{
    bool nameless = true;
    return eachRound(name, error, [&](Place &place) {
        if (!mayReplace(place, error))
            return Made::Failed;
        return makeWhole(place, bytes, nameless, error);
    });
}

bool appendWhole(QByteArrayView name, QByteArrayView bytes, QString *error)
{
    bool nameless = true;
    return eachRound(name, error, [&](Place &place) {
        if (!place.exists) {
            if (!mayReplace(place, error))
                return Made::Failed;
            // Made whole with its first bytes: a failure leaves no empty file behind.
            return makeWhole(place, bytes, nameless, error);
        }
        if (noOneMayWrite(place.info.st_mode)) {
            fail(error,
                 QStringLiteral("%1 is read-only; nothing was written").arg(shown(place.reached)));
            return Made::Failed;
        }
        int code = 0;
        Fd fd = openToAppend(place, code);
        if (!fd) {
            if (code == 0)
                return Made::Again;
            fail(error, QStringLiteral("%1 cannot be written: %2")
                            .arg(shown(place.reached), systemError(code)));
            return Made::Failed;
        }
        const off_t before = ::lseek(fd.get(), 0, SEEK_END);
        qsizetype done = 0;
        code = writeAll(fd.get(), bytes, done);
        // Half a line would run into the next one: take back what got in.
        if (code != 0 && done > 0 && before >= 0 && ::ftruncate(fd.get(), before) != 0)
            code = errno;
        if (fd.close() != 0 && code == 0)
            code = errno;
        if (code != 0) {
            fail(error, QStringLiteral("%1 could not be written: %2")
                            .arg(shown(place.reached), systemError(code)));
            return Made::Failed;
        }
        return Made::Done;
    });
}

} // namespace tunora
