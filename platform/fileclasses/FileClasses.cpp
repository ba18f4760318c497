#include "platform/fileclasses/FileClasses.h"

#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QList>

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

// The bytes of the file at `path`, links followed: empty when there is none yet, or when
// it is no regular file (the save then refuses it with its own reason). nullopt, with the
// reason in `error`, when a regular file cannot be read, so that it is never replaced by a
// file that lost its other entries.
std::optional<QByteArray> readExisting(const QString &path, QString &error)
{
    if (!isRegularFile(path))
        return QByteArray();
    QFile file;
    QString why;
    if (!openRegularFile(file, path, &why)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    return bytes;
}

// The key and value lines the desktop entry holds, in the order a new entry lists them.
QList<QByteArray> entryLines(const FileClass &fileClass)
{
    // %f stands alone, never inside quotes: the desktop passes the file as one argument.
    const QString exec =
        escapeDesktopString(quoteExecArgument(fileClass.programPath) + QStringLiteral(" %f"));
    QString mimeTypes;
    for (const QString &type : fileClass.mimeTypes)
        mimeTypes += type + QLatin1Char(';');
    // A file class, not a menu entry: it opens files and stays out of the menus.
    const QStringList lines = {
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + escapeDesktopString(fileClass.name),
        QStringLiteral("Comment=") + escapeDesktopString(fileClass.description),
        QStringLiteral("Icon=") + escapeDesktopString(fileClass.programPath),
        QStringLiteral("Exec=") + exec,
        QStringLiteral("Terminal=false"),
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("MimeType=") + mimeTypes,
    };
    QList<QByteArray> bytes;
    for (const QString &line : lines)
        bytes.append(line.toUtf8());
    return bytes;
}

// Splits a file into lines without their '\n'; `endedWithNewline` tells whether the last
// one had it.
QList<QByteArray> splitLines(const QByteArray &bytes, bool &endedWithNewline)
{
    QList<QByteArray> lines = bytes.split('\n');
    endedWithNewline = bytes.isEmpty() || bytes.endsWith('\n');
    if (endedWithNewline)
        lines.removeLast();
    return lines;
}

enum class NewGroup
{
    First,
    Last
};

// `text` with the key lines of `entries` ("key=value") in the group `group`. Every group of
// that name counts (readers merge them, the last value winning): the first line of each key
// is replaced, later ones of the same key are dropped, and missing keys go after the first
// such group's last entry. Without such a group a new one is placed before the first group
// or after the last. Every other line, other groups, comments and line ends stay as they were.
QByteArray withGroupEntries(const QByteArray &text, const QByteArray &group,
                            const QList<QByteArray> &entries, NewGroup placement)
{
    bool endedWithNewline = false;
    QList<QByteArray> lines = splitLines(text, endedWithNewline);

    QList<QByteArray> wanted;
    for (const QByteArray &entry : entries)
        wanted.append(entry.left(entry.indexOf('=')));
    QList<QByteArray> written;

    qsizetype firstGroupEnd = -1; // index after the first such group's last entry
    qsizetype firstHeader = -1;   // index of the file's first group header
    bool firstGroupSeen = false;
    bool inGroup = false;
    bool inFirstGroup = false;
    for (qsizetype i = 0; i < lines.size();) {
        const QByteArray &line = lines.at(i);
        if (isGroupHeader(line)) {
            if (firstHeader < 0)
                firstHeader = i;
            inGroup = line.trimmed() == group;
            inFirstGroup = inGroup && !firstGroupSeen;
            if (inFirstGroup) {
                firstGroupSeen = true;
                firstGroupEnd = i + 1;
            }
            ++i;
            continue;
        }
        if (inGroup) {
            const std::optional<QByteArray> key = keyOf(line);
            const qsizetype index = key ? wanted.indexOf(*key) : -1;
            if (index >= 0) {
                if (written.contains(*key)) {
                    lines.removeAt(i);
                    continue;
                }
                written.append(*key);
                lines[i] = entries.at(index) + (line.endsWith('\r') ? "\r" : "");
            }
            // New entries go after the group's last entry, not after a comment that
            // introduces the next group.
            if (inFirstGroup && key)
                firstGroupEnd = i + 1;
        }
        ++i;
    }

    QList<QByteArray> missing;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!written.contains(wanted.at(i)) && !missing.contains(entries.at(i)))
            missing.append(entries.at(i));

    bool appendedGroup = false;
    if (firstGroupSeen) {
        const QByteArray lineEnd =
            firstGroupEnd > 0 && lines.at(firstGroupEnd - 1).endsWith('\r') ? "\r" : "";
        for (const QByteArray &entry : missing)
            lines.insert(firstGroupEnd++, entry + lineEnd);
    } else if (!missing.isEmpty() && placement == NewGroup::First && firstHeader >= 0) {
        QList<QByteArray> block = {group};
        block += missing;
        block.append(QByteArray());
        for (qsizetype i = 0; i < block.size(); ++i)
            lines.insert(firstHeader + i, block.at(i));
    } else if (!missing.isEmpty()) {
        if (!lines.isEmpty() && !withoutLineEnd(lines.last()).trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append(group);
        appendedGroup = true;
        lines += missing;
    }

    QByteArray result = lines.join('\n');
    if (!lines.isEmpty() && (endedWithNewline || appendedGroup))
        result += '\n';
    return result;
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
    return withDesktopEntry(QByteArray(), fileClass);
}

QByteArray withDesktopEntry(const QByteArray &entry, const FileClass &fileClass)
{
    // The desktop entry group comes first in the file; comments may stand before it.
    return withGroupEntries(entry, QByteArrayLiteral("[Desktop Entry]"), entryLines(fileClass),
                            NewGroup::First);
}

QByteArray withDefaultApplications(const QByteArray &mimeApps, const QString &desktopId,
                                   const QStringList &mimeTypes)
{
    const QByteArray value = desktopId.toUtf8() + ';';
    QList<QByteArray> entries;
    for (const QString &type : mimeTypes)
        entries.append(type.toUtf8() + '=' + value);
    return withGroupEntries(mimeApps, QByteArrayLiteral("[Default Applications]"), entries,
                            NewGroup::Last);
}

bool registerFileClass(const FileClass &fileClass, const QString &applicationsFolder,
                       const QString &configFolder, QString *error)
{
    QStringList failures;
    // Each file is edited on its own: a step that fails leaves its file as it was.
    auto edit = [&failures](const QString &folder, const QString &name, auto change) {
        if (!QDir().mkpath(folder)) {
            failures
                << QStringLiteral("%1 could not be made").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        const QString path = QDir(folder).filePath(name);
        QString why;
        const std::optional<QByteArray> existing = readExisting(path, why);
        if (!existing) {
            failures << why;
            return false;
        }
        const QByteArray updated = change(*existing);
        if (updated == *existing && isRegularFile(path))
            return true;
        if (!saveWholeFile(localFileName(path), updated, &why)) {
            failures << QStringLiteral("%1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(path), why);
            return false;
        }
        return true;
    };
    const bool entryWritten =
        edit(applicationsFolder, fileClass.desktopId,
             [&fileClass](const QByteArray &entry) { return withDesktopEntry(entry, fileClass); });
    const bool defaultsWritten = edit(
        configFolder, QStringLiteral("mimeapps.list"), [&fileClass](const QByteArray &mimeApps) {
            return withDefaultApplications(mimeApps, fileClass.desktopId, fileClass.mimeTypes);
        });
    if (error)
        *error = failures.join(QLatin1Char('\n'));
    return entryWritten && defaultsWritten;
}

} // namespace tunora
