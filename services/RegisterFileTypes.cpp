#include "services/RegisterFileTypes.h"

#include <QCoreApplication>

namespace tunora {

FileClass tunoraFileClass(const QString &programPath)
{
    FileClass fileClass;
    fileClass.desktopId = QStringLiteral("tunora.desktop");
    fileClass.name = QStringLiteral("Tunora Broadcast");
    fileClass.description = QStringLiteral("M3U PlayList File");
    fileClass.programPath = programPath;
    // audio/mpegurl is the older name of the playlist type; some desktops still look it up.
    fileClass.mimeTypes = {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-mpegurl"),
                           QStringLiteral("audio/mpegurl")};
    return fileClass;
}

} // namespace tunora

void RegisterFileTypes()
{
    tunora::registerFileClass(tunora::tunoraFileClass(QCoreApplication::applicationFilePath()),
                              tunora::userApplicationsFolder(), tunora::userConfigFolder());
}
