#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

#include <fcntl.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tunora::test {

// What a path itself is (a link is not followed), for checking that a save left it alone.
enum class Kind
{
    Missing,
    Regular,
    Link,
    CharDevice,
    Fifo,
    Socket,
    Folder,
    Other
};

inline Kind kindOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Kind::Missing;
    if (S_ISREG(info.st_mode))
        return Kind::Regular;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (S_ISCHR(info.st_mode))
        return Kind::CharDevice;
    if (S_ISFIFO(info.st_mode))
        return Kind::Fifo;
    if (S_ISSOCK(info.st_mode))
        return Kind::Socket;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

// A character device node with the numbers of /dev/null, so that a save that went through
// it anyway would write nothing anywhere. Needs root (CAP_MKNOD); false otherwise.
inline bool makeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

inline bool makeFifoNode(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Lets a reader that waits on the FIFO go on (it reads an end of file); does nothing when
// no reader waits.
inline void releaseFifoNode(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// A socket bound to `path`; the name stays after the socket is closed.
inline bool makeSocketNode(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace tunora::test
