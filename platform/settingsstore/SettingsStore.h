#pragma once

#include <QString>

namespace tunora {

// Per-user settings addressed by application name, section and key; every value is text.
// Each application name is one INI file under the settings folder, read and written by the
// program's own INI code (IniDocument): a write changes the one line of its key and keeps
// every other byte of the file, and nothing ever waits on a lock file.

// What the store takes from a settings file, edited by hand or by anything else: the
// program's own files hold a few short values, the longest a path. A file larger than
// this is not read at all (no settings, as for a missing file) and is not rewritten.
inline constexpr qint64 kLargestSettingsFile = 64 * 1024;
// A value longer than this, longer than any caption, number or path the program stores,
// is not taken: the read gives the default.
inline constexpr qsizetype kLongestSettingValue = 4096;

// The stored value, or `defaultValue` when the key is missing, its value is too long, or
// the file is no regular file (a FIFO, a device: it is never opened) or too large. The file
// is read whole, so a key reads the same whatever was read before it and after any save.
QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// Written through at once, into a regular file only (a link is followed to a regular file
// or a new name), as a whole new file that takes the old one's place. A value the file
// already gives is not written again. A value that cannot be written (full disk, read-only
// folder, a file that is too large or would become so, or no regular file) is noted for
// settingsWriteFailure, and the file is left as it was. Lines of the file that are not
// settings are no failure: only the write itself counts.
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
