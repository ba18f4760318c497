#pragma once

#include <QString>

#include <optional>

namespace tunora {

// Saves write only regular files. A save of `path` goes to the path itself when it is a
// regular file or a name that does not exist yet; a symbolic link is followed, link after
// link, to the regular file or the new name it leads to, and that file is written (a
// rename onto the link would otherwise replace what it names, devices included when the
// program runs as root). Anything else (a device, a FIFO, a socket, a folder, a loop of
// links) is refused: nullopt, with a reason that names it in `error` when given.
std::optional<QString> saveTarget(const QString &path, QString *error = nullptr);

} // namespace tunora
