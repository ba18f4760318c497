#include "platform/files/SaveFile.h"

#include "platform/files/SaveTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora {

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool noOneMayWrite(const struct stat &info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A file, or a folder, that no one may write stays as it is whoever runs the program: root
// passes every access check, and the save would replace a file locked against all others.
std::optional<QString> lockedAgainstAll(const QString &target)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(target);
    if (::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && noOneMayWrite(info))
        return QStringLiteral("%1 is read-only; nothing was written")
            .arg(QDir::toNativeSeparators(target));
    const QString folder = QFileInfo(target).absolutePath();
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        noOneMayWrite(info))
        return QStringLiteral("the folder %1 is read-only; nothing was written")
            .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

} // namespace

bool saveWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    const std::optional<QString> target = saveTarget(fileName, error);
    if (!target)
        return false;
    if (const std::optional<QString> locked = lockedAgainstAll(*target))
        return fail(error, *locked);
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // QSaveFile keeps small writes in its buffer and commit() does not see it when writing
    // them out fails; it would then put a short file in the old one's place. Flushing first
    // brings that failure out while the old file is still there.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        // Never committed, the temporary file goes away with `file`.
        return fail(error, file.errorString());
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

bool appendWhole(const QString &fileName, const QByteArray &bytes, QString *error)
{
    if (fileName.isEmpty() || fileName.contains(QChar(0)))
        return fail(error, systemError(ENOENT));
    const std::optional<QString> target = saveTarget(fileName, error);
    if (!target)
        return false;
    const QByteArray name = QFile::encodeName(*target);
    // Not blocking: a FIFO put in the file's place since the check would otherwise hold the
    // program up; and no link put there since is followed.
    const int fd = ::open(
        name.constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return fail(error, systemError(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("not a regular file"));
    }
    const off_t before = info.st_size;
    qsizetype done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (code != 0 && done > 0) {
        // Half a line would run into the next one: take back what got in.
        if (::ftruncate(fd, before) != 0)
            code = errno;
    }
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
        return fail(error, systemError(code));
    return true;
}

} // namespace tunora
