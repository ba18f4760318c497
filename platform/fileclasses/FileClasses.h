#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tunora {

// One file class on the freedesktop desktop: a desktop entry in the user's applications
// folder that opens a file with the program, and the user's default application for some
// MIME types in mimeapps.list.
struct FileClass
{
    QString desktopId;   // file name of the entry, "name.desktop"
    QString name;        // the entry's Name
    QString description; // the entry's Comment
    QString programPath; // the program started, also the entry's icon
    QStringList mimeTypes;
};

// XDG_DATA_HOME/applications and XDG_CONFIG_HOME, with the base-directory defaults
// (~/.local/share, ~/.config) when a variable is unset, empty or not an absolute path.
QString userApplicationsFolder();
QString userConfigFolder();

// One argument of an Exec line: quoted when it holds a reserved character, with '%' doubled.
// The result is still to be escaped as a string value (escapeDesktopString).
QString quoteExecArgument(const QString &argument);
// A string value of a desktop entry: backslash, newline, tab and carriage return escaped,
// and a leading blank written as \s.
QString escapeDesktopString(const QString &value);

// The whole desktop entry text; its Exec line hands the opened file over as one argument.
QByteArray desktopEntryText(const FileClass &fileClass);
// An existing desktop entry with the keys of desktopEntryText set in its [Desktop Entry]
// group. Every other key, group ([Desktop Action ...]), comment and line end is kept byte
// for byte.
QByteArray withDesktopEntry(const QByteArray &entry, const FileClass &fileClass);

// mimeapps.list with desktopId as the default application of every type in mimeTypes.
// Every other line, other groups, comments and the line ends are kept byte for byte.
QByteArray withDefaultApplications(const QByteArray &mimeApps, const QString &desktopId,
                                   const QStringList &mimeTypes);

// Writes the desktop entry into applicationsFolder and the defaults into
// configFolder/mimeapps.list, each edited as above. Each file is replaced whole or not at
// all, and only a regular file or a new name is written (a link is followed to one); a
// step that fails leaves its file as it was and the next step still runs. True when both
// were written; otherwise `error`, when given, says what was not written and why.
bool registerFileClass(const FileClass &fileClass, const QString &applicationsFolder,
                       const QString &configFolder, QString *error = nullptr);

} // namespace tunora
