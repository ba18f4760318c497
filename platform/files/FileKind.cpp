/*
 * Names the kind of a file from its stat mode for refusal messages, testing device, FIFO, socket
 * and folder in turn.
 */
#include "platform/files/FileKind.h"

#include <sys/stat.h>

namespace tunora {

QString fileKind(mode_t mode)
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
    // Any mode none of the tests match, links included, gets this text.
    return QStringLiteral("no regular file");
}

} // namespace tunora
