#include "platform/settingsstore/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
void noteFailure(const QString &file)
{
    if (!failureRef().isEmpty())
        return;
    const QFileInfo folder(QFileInfo(file).absolutePath());
    const QString why = !folder.isDir()        ? QStringLiteral("its folder could not be made")
                        : !folder.isWritable() ? QStringLiteral("its folder cannot be written to")
                                               : QStringLiteral("the disk may be full");
    failureRef() =
        QStringLiteral("%1 could not be written: %2.").arg(QDir::toNativeSeparators(file), why);
}

QString iniPath(const QString &appName)
{
    // Application names are fixed texts of the program, but keep them to one file name.
    QString safe = appName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(settingsFolder()).filePath(safe + QStringLiteral(".ini"));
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
    QSettings settings(iniPath(appName), QSettings::IniFormat);
    const QVariant value = settings.value(section + QLatin1Char('/') + key);
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value)
{
    QDir().mkpath(settingsFolder());
    QSettings settings(iniPath(appName), QSettings::IniFormat);
    settings.setValue(section + QLatin1Char('/') + key, value);
    // QSettings keeps a value it could not write in memory and says nothing unless asked.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        noteFailure(iniPath(appName));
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
