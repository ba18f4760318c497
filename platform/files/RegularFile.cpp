#include "platform/files/RegularFile.h"

#include "platform/files/LocalFileName.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora {

namespace {

QByteArray localName(const QString &path)
{
    // A NUL would cut the name short in the system call: such a path names no file.
    if (path.isEmpty() || path.contains(QChar(0)))
        return QByteArray();
    return localFileName(path);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Fills `error` and returns false.
bool refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool checkRegular(const QByteArray &name, QString *error)
{
    if (name.isEmpty())
        return refuse(error, systemError(ENOENT));
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return refuse(error, systemError(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(error, QStringLiteral("not a regular file"));
    return true;
}

} // namespace

bool isRegularFile(const QString &path)
{
    return checkRegular(localName(path), nullptr);
}

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    file.close();
    file.setFileName(path);
    const QByteArray name = localName(path);
    // Checked before opening too: opening some devices has effects of its own.
    if (!checkRegular(name, error))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(error, systemError(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(error, QStringLiteral("not a regular file"));
    }
    // Reads of a regular file never wait anyway; clear the flag so that nothing sees EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(error, file.errorString());
    }
    return true;
}

bool readRegularFileTail(const QString &path, char *into, qsizetype length)
{
    const QByteArray name = localName(path);
    if (name.isEmpty() || length < 0)
        return false;
    // The type is asked before the open: opening a device node can have effects of its own
    // (a watchdog starts, a tape rewinds), even when nothing is read. A node swapped in
    // between cannot block the open or the read: the open does not wait, and a pipe
    // refuses a read at an offset.
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < length)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t got;
    do
        got = ::pread(fd, into, std::size_t(length), info.st_size - length);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    return got == length;
}

} // namespace tunora
