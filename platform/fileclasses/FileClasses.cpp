#include "platform/fileclasses/FileClasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace tunora {

namespace {

// The base-directory rule: a relative or empty value is ignored.
QString baseFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}

// Characters that make an Exec argument need quotes.
bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QByteArray withoutLineEnd(const QByteArray &line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

bool isGroupHeader(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    return text.startsWith('[') && text.endsWith(']');
}

std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith('#'))
        return std::nullopt;
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return text.left(eq).trimmed();
}

// The existing file's bytes, or an empty array when there is none. A file that is there
// but cannot be read (or is no regular file) gives nothing, so it is never replaced by a
// file that lost its other entries.
std::optional<QByteArray> readExisting(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QByteArray();
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The new file only replaces the old one when all of it reached the disk.
bool saveWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString userApplicationsFolder()
{
    return baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) +
           QStringLiteral("/applications");
}

QString userConfigFolder()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString quoteExecArgument(const QString &argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes =
        text.isEmpty() || std::any_of(text.cbegin(), text.cend(), isReservedInExec);
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString escapeDesktopString(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray desktopEntryText(const FileClass &fileClass)
{
    // %f stands alone, never inside quotes: the desktop passes the file as one argument.
    const QString exec =
        escapeDesktopString(quoteExecArgument(fileClass.programPath) + QStringLiteral(" %f"));
    QString mimeTypes;
    for (const QString &type : fileClass.mimeTypes)
        mimeTypes += type + QLatin1Char(';');
    // A file class, not a menu entry: it opens files and stays out of the menus.
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Comment=%2\n"
                       "Icon=%3\n"
                       "Exec=%4\n"
                       "Terminal=false\n"
                       "NoDisplay=true\n"
                       "MimeType=%5\n")
            .arg(escapeDesktopString(fileClass.name), escapeDesktopString(fileClass.description),
                 escapeDesktopString(fileClass.programPath), exec, mimeTypes);
    return text.toUtf8();
}

QByteArray withDefaultApplications(const QByteArray &mimeApps, const QString &desktopId,
                                   const QStringList &mimeTypes)
{
    static const QByteArray defaultsGroup = QByteArrayLiteral("[Default Applications]");
    const QByteArray value = desktopId.toUtf8() + ';';

    QList<QByteArray> lines = mimeApps.split('\n');
    const bool endedWithNewline = mimeApps.isEmpty() || mimeApps.endsWith('\n');
    if (mimeApps.endsWith('\n') || mimeApps.isEmpty())
        lines.removeLast();

    QList<QByteArray> wanted;
    for (const QString &type : mimeTypes)
        wanted.append(type.toUtf8());
    QList<QByteArray> written;

    // Every group of that name counts (readers merge them, the last value winning): the
    // first line of each type is replaced, later ones of the same type are dropped.
    qsizetype firstGroupEnd = -1; // index after the first defaults group's last entry
    bool firstGroupSeen = false;
    bool inDefaults = false;
    bool inFirstGroup = false;
    for (qsizetype i = 0; i < lines.size();) {
        const QByteArray &line = lines.at(i);
        if (isGroupHeader(line)) {
            inDefaults = line.trimmed() == defaultsGroup;
            inFirstGroup = inDefaults && !firstGroupSeen;
            if (inFirstGroup) {
                firstGroupSeen = true;
                firstGroupEnd = i + 1;
            }
            ++i;
            continue;
        }
        if (inDefaults) {
            const std::optional<QByteArray> key = keyOf(line);
            if (key && wanted.contains(*key)) {
                if (written.contains(*key)) {
                    lines.removeAt(i);
                    continue;
                }
                written.append(*key);
                lines[i] = *key + '=' + value + (line.endsWith('\r') ? "\r" : "");
            }
            // New entries go after the group's last entry, not after a comment that
            // introduces the next group.
            if (inFirstGroup && key)
                firstGroupEnd = i + 1;
        }
        ++i;
    }

    QList<QByteArray> missing;
    for (const QByteArray &type : wanted)
        if (!written.contains(type) && !missing.contains(type))
            missing.append(type);

    bool appendedGroup = false;
    if (firstGroupSeen) {
        const QByteArray lineEnd =
            firstGroupEnd > 0 && lines.at(firstGroupEnd - 1).endsWith('\r') ? "\r" : "";
        for (const QByteArray &type : missing)
            lines.insert(firstGroupEnd++, type + '=' + value + lineEnd);
    } else if (!missing.isEmpty()) {
        if (!lines.isEmpty() && !withoutLineEnd(lines.last()).trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append(defaultsGroup);
        appendedGroup = true;
        for (const QByteArray &type : missing)
            lines.append(type + '=' + value);
    }

    QByteArray result = lines.join('\n');
    if (!lines.isEmpty() && (endedWithNewline || appendedGroup))
        result += '\n';
    return result;
}

bool registerFileClass(const FileClass &fileClass, const QString &applicationsFolder,
                       const QString &configFolder)
{
    bool ok = QDir().mkpath(applicationsFolder) &&
              saveWhole(QDir(applicationsFolder).filePath(fileClass.desktopId),
                        desktopEntryText(fileClass));

    const QString mimeAppsPath = QDir(configFolder).filePath(QStringLiteral("mimeapps.list"));
    const std::optional<QByteArray> existing =
        QDir().mkpath(configFolder) ? readExisting(mimeAppsPath) : std::nullopt;
    if (!existing)
        return false;
    const QByteArray updated =
        withDefaultApplications(*existing, fileClass.desktopId, fileClass.mimeTypes);
    if (updated != *existing || !QFileInfo::exists(mimeAppsPath))
        ok = saveWhole(mimeAppsPath, updated) && ok;
    return ok;
}

} // namespace tunora
