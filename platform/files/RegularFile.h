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

} // namespace tunora
