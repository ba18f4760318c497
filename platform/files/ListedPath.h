#pragma once

#include <QString>

namespace tunora {

// The file a line of a list file (a playlist, a timing file) names. A relative path is
// taken against the list's own folder; where the path does not exist as written and holds
// backslashes (a list written on Windows), the same path with slashes is taken when that
// one exists. Absolute paths (a Windows drive or network path too) and an empty line stay
// as written.
QString listedPath(const QString &written, const QString &listFolder);

} // namespace tunora
