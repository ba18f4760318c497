#pragma once

#include <QString>

class QFile;

namespace tunora {

// Files named by outside input (playlist lines, timing events, the command line, drops) are
// opened only when they are regular files. A FIFO would block the opening thread, a device
// such as /dev/zero reads without end; both are treated like a missing file.

// True when the path names a regular file (a link is followed).
bool isRegularFile(const QString &path);

// Opens the path for reading when it is a regular file. The open itself never waits, and
// the opened file is checked again in case the path changed in between. On failure the
// file is left closed and `error`, when given, says why.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);

// Reads the last `length` bytes of a regular file into `into`, for readers of a fixed block
// at a file's end. The path is proved regular by the same stat that gives its length before
// it is opened once without waiting, so a FIFO, a device or a link to one is never opened. False,
// with `into` in an unspecified state, when the path names no regular file, the file is
// shorter than `length` or the read fails.
bool readRegularFileTail(const QString &path, char *into, qsizetype length);

} // namespace tunora
