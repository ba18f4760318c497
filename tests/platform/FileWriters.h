#pragma once

#include "platform/fileclasses/FileClasses.h"
#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"

#include <QString>

#include <functional>
#include <vector>

namespace tunora::test {

// One kind of save: the file it writes, relative to a folder, and how to run it there.
struct Save
{
    const char *name;
    QString file;
    // Runs the save in `folder`; false with the reason in `error` when it did not write.
    std::function<bool(const QString &folder, QString &error)> run;
};

inline FileClass testClass()
{
    FileClass fileClass;
    fileClass.desktopId = QStringLiteral("tunora.desktop");
    fileClass.name = QStringLiteral("Tunora Broadcast");
    fileClass.description = QStringLiteral("M3U PlayList File");
    fileClass.programPath = QStringLiteral("/opt/tunora/tunoraBroadcast");
    fileClass.mimeTypes = {QStringLiteral("audio/mpeg")};
    return fileClass;
}

// The saves of whole files and appends, the desktop's two files among them.
inline std::vector<Save> fileSaves()
{
    return {
        {"whole file", QStringLiteral("list.m3u"),
         [](const QString &folder, QString &error) {
             return saveWholeFile(localFileName(folder + "/list.m3u"), "/music/a.mp3\r\n", &error);
         }},
        {"append", QStringLiteral("20261217.log"),
         [](const QString &folder, QString &error) {
             return appendWhole(localFileName(folder + "/20261217.log"), "line\r\n", &error);
         }},
        {"desktop entry", QStringLiteral("applications/tunora.desktop"),
         [](const QString &folder, QString &error) {
             return registerFileClass(testClass(), folder + "/applications", folder + "/config",
                                      &error);
         }},
        {"MIME defaults", QStringLiteral("config/mimeapps.list"),
         [](const QString &folder, QString &error) {
             return registerFileClass(testClass(), folder + "/applications", folder + "/config",
                                      &error);
         }},
    };
}

// Every kind of save: the files above and the settings file. The settings row points the
// settings store at the folder; a test that runs it sets it back.
inline std::vector<Save> everySave()
{
    std::vector<Save> saves = fileSaves();
    saves.push_back({"settings", QStringLiteral("Tunora Broadcast.ini"),
                     [](const QString &folder, QString &error) {
                         setSettingsFolder(folder);
                         clearSettingsWriteFailure();
                         SaveSetting(QStringLiteral("Tunora Broadcast"),
                                     QStringLiteral("Directory"), QStringLiteral("DefaultDir"),
                                     QStringLiteral("/music"));
                         error = settingsWriteFailure();
                         clearSettingsWriteFailure();
                         return error.isEmpty();
                     }});
    return saves;
}

} // namespace tunora::test
