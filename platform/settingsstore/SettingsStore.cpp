#include "platform/settingsstore/SettingsStore.h"

#include "platform/files/SaveTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace tunora {

namespace {
QString &folderRef()
{
    static QString folder;
    return folder;
}

QString &failureRef()
{
    static QString failure;
    return failure;
}

// Only the first failure is kept: the operator is told once.
void noteFailure(const QString &file, const QString &why)
{
    if (!failureRef().isEmpty())
        return;
    failureRef() =
        QStringLiteral("%1 could not be written: %2.").arg(QDir::toNativeSeparators(file), why);
}

// Why a write that QSettings reports as failed failed, as far as can be told.
QString writeFailureReason(const QString &file)
{
    const QFileInfo folder(QFileInfo(file).absolutePath());
    return !folder.isDir()        ? QStringLiteral("its folder could not be made")
           : !folder.isWritable() ? QStringLiteral("its folder cannot be written to")
                                  : QStringLiteral("the disk may be full");
}

QString iniPath(const QString &appName)
{
    // Application names are fixed texts of the program, but keep them to one file name.
    QString safe = appName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(settingsFolder()).filePath(safe + QStringLiteral(".ini"));
}

enum class FileState
{
    Missing,
    Readable,
    TooLarge,
    Refused,
};

// What a settings file is, links followed, before QSettings opens it: QSettings would wait
// on a FIFO for good and read a device or a huge file whole.
FileState fileState(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? FileState::Missing : FileState::Refused;
    if (!S_ISREG(info.st_mode))
        return FileState::Refused;
    return info.st_size > kLargestSettingsFile ? FileState::TooLarge : FileState::Readable;
}
} // namespace

QString settingsFolder()
{
    if (!folderRef().isEmpty())
        return folderRef();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tunora");
}

void setSettingsFolder(const QString &folder)
{
    folderRef() = folder;
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    // Read where a save writes, so that both share QSettings' copy of the file.
    const std::optional<QString> path = saveTarget(iniPath(appName));
    if (!path || fileState(*path) != FileState::Readable)
        return defaultValue;
    QSettings settings(*path, QSettings::IniFormat);
    // QSettings parses a file's sections only as keys are asked for, and looks a key up in
    // the one section whose name sorts just before it: a section such as "[Window/]" or
    // "[Buttons/c]" beside "[Window]" or "[Buttons]", or a key "Buttons\x" under
    // "[General]", then hides a value or shows another, depending on what was read before.
    // A save parses the whole file and writes what it found. Parsed whole here too, a read
    // gives one value whatever came before it, and the same after a save.
    settings.childGroups();
    const QVariant value = settings.value(section + QLatin1Char('/') + key);
    if (!value.isValid())
        return defaultValue;
    const QString text = value.toString();
    return text.size() > kLongestSettingValue ? defaultValue : text;
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value)
{
    QDir().mkpath(settingsFolder());
    const QString path = iniPath(appName);
    QString why;
    const std::optional<QString> target = saveTarget(path, &why);
    if (!target) {
        noteFailure(path, why);
        return;
    }
    switch (fileState(*target)) {
    case FileState::Missing:
    case FileState::Readable:
        break;
    case FileState::TooLarge:
        // Never read, so rewriting it would lose whatever it holds.
        noteFailure(path, QStringLiteral("%1 is larger than %2 bytes, more than settings take; "
                                         "it was left as it was")
                              .arg(QDir::toNativeSeparators(*target))
                              .arg(kLargestSettingsFile));
        return;
    case FileState::Refused:
        noteFailure(path, QStringLiteral("%1 cannot be read; it was left as it was")
                              .arg(QDir::toNativeSeparators(*target)));
        return;
    }
    // QSettings locks the file through a file beside it, which it reads when it is there.
    const QString lock = *target + QStringLiteral(".lock");
    struct stat lockInfo;
    if (::lstat(QFile::encodeName(lock).constData(), &lockInfo) == 0 &&
        !S_ISREG(lockInfo.st_mode)) {
        noteFailure(path, QStringLiteral("%1 is no regular file; nothing was written")
                              .arg(QDir::toNativeSeparators(lock)));
        return;
    }
    // QSettings keeps its first complaint. A line it cannot parse gives one as the file's
    // sections are parsed, which the write does first: parse them all here, so that the
    // writer below shares the parsed file and its status tells of the write alone.
    QSettings reader(*target, QSettings::IniFormat);
    reader.allKeys();
    QSettings writer(*target, QSettings::IniFormat);
    writer.setValue(section + QLatin1Char('/') + key, value);
    // QSettings keeps a value it could not write in memory and says nothing unless asked.
    writer.sync();
    if (writer.status() == QSettings::AccessError)
        noteFailure(path, writeFailureReason(*target));
}

QString settingsWriteFailure()
{
    return failureRef();
}

void clearSettingsWriteFailure()
{
    failureRef().clear();
}

} // namespace tunora
