#include "platform/files/SaveTarget.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tunora {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

QString kindOf(mode_t mode)
{
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

QString shown(const QByteArray &name)
{
    return QDir::toNativeSeparators(QFile::decodeName(name));
}

std::optional<QString> refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// The text of the link at `link`, as a path: a relative one is taken from the link's folder.
std::optional<QByteArray> linkTarget(const QByteArray &link)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    if (n <= 0 || n >= buffer.size())
        return std::nullopt;
    buffer.truncate(n);
    if (buffer.startsWith('/'))
        return buffer;
    const qsizetype slash = link.lastIndexOf('/');
    return slash < 0 ? buffer : link.left(slash + 1) + buffer;
}

} // namespace

std::optional<QString> saveTarget(const QString &path, QString *error)
{
    // A NUL would cut the name short in the system calls; the save itself then fails on it.
    if (path.isEmpty() || path.contains(QChar(0)))
        return path;
    const QByteArray start = QFile::encodeName(path);
    QByteArray name = start;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info;
        if (::lstat(name.constData(), &info) != 0) {
            // A new name is written as such; any other failure is the save's own to report.
            return QFile::decodeName(name);
        }
        if (S_ISREG(info.st_mode))
            return QFile::decodeName(name);
        if (!S_ISLNK(info.st_mode)) {
            const QString why =
                name == start
                    ? QStringLiteral("%1 is %2, not a regular file; nothing was written")
                          .arg(shown(name), kindOf(info.st_mode))
                    : QStringLiteral("%1 leads to %2, which is %3, not a regular file; nothing "
                                     "was written")
                          .arg(shown(start), shown(name), kindOf(info.st_mode));
            return refuse(error, why);
        }
        const std::optional<QByteArray> next = linkTarget(name);
        if (!next)
            return refuse(
                error,
                QStringLiteral("the link %1 cannot be read; nothing was written").arg(shown(name)));
        name = *next;
    }
    return refuse(
        error,
        QStringLiteral("%1 leads through too many links; nothing was written").arg(shown(start)));
}

} // namespace tunora
