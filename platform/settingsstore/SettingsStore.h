#pragma once

#include <QString>

namespace tunora {

// Per-user settings addressed by application name, section and key; every value is text.
// Each application name is one INI file under the settings folder.
QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// Written through at once; a value that cannot be written (full disk, read-only folder) is
// noted for settingsWriteFailure.
void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value);

// Which settings file could not be written and why, since the last clear; empty when every
// write went through.
QString settingsWriteFailure();
void clearSettingsWriteFailure();

// The folder that holds the INI files: the user's config folder unless set (tests).
QString settingsFolder();
void setSettingsFolder(const QString &folder);

} // namespace tunora
