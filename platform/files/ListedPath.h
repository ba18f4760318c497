#pragma once

#include <QByteArrayView>
#include <QString>

namespace tunora {

// The file a line of a list file (a playlist, a timing file) names. A relative path is
// taken against the list's own folder; where the path does not exist as written and holds
// backslashes (a list written on Windows), the same path with slashes is taken when that
// one exists. Absolute paths (a Windows drive or network path too) and an empty line stay
// as written.
QString listedPath(const QString &written, const QString &listFolder);

// A line of a list file as text. Valid UTF-8 is read as such. Other bytes are either a name
// as this system keeps it (another program wrote the file name's own bytes, Latin-1 say), or
// a line written on Windows in its code page: when the bytes as they stand name an existing
// file (taken against the list's folder as listedPath does), they are kept (see
// fileNameFromLocal) so the line still reaches that file; otherwise the line is read as
// Windows-1252.
QString listedName(QByteArrayView line, const QString &listFolder);

} // namespace tunora
