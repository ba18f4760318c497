#include "platform/files/ListedPath.h"

#include "platform/files/LocalFileName.h"
#include "platform/files/TextLineReader.h"

#include <QDir>

#include <sys/stat.h>

namespace tunora {

namespace {

// "C:\..." or "\\server\...": absolute where the list was written, nothing to join here.
bool isWindowsAbsolute(const QString &path)
{
    if (path.startsWith(QLatin1Char('\\')))
        return true;
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':') &&
           (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

QString againstFolder(const QString &path, const QString &folder)
{
    if (QDir::isAbsolutePath(path) || isWindowsAbsolute(path))
        return path;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

// Whether the path names something on disk, links followed; the name's kept bytes reach
// the system as they were.
bool exists(const QString &path)
{
    if (path.contains(QChar(0)))
        return false;
    struct stat info;
    return ::stat(localFileName(path).constData(), &info) == 0;
}

} // namespace

QString listedPath(const QString &written, const QString &listFolder)
{
    // An empty line, and the common absolute path with slashes only, stay as written; told
    // apart without building a file-system entry, as a list may hold thousands of them.
    if (written.isEmpty() ||
        (written.startsWith(QLatin1Char('/')) && !written.contains(QLatin1Char('\\'))))
        return written;
    const QString asWritten = againstFolder(written, listFolder);
    if (!written.contains(QLatin1Char('\\')) || exists(asWritten))
        return asWritten;
    QString slashed = written;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString withSlashes = againstFolder(slashed, listFolder);
    return exists(withSlashes) ? withSlashes : asWritten;
}

QString listedName(QByteArrayView line, const QString &listFolder)
{
    if (line.isValidUtf8() || line.contains('\0'))
        return TextLineReader::decode(line);
    const QString kept = fileNameFromLocal(line);
    if (exists(listedPath(kept, listFolder)))
        return kept;
    return TextLineReader::decode(line);
}

} // namespace tunora
