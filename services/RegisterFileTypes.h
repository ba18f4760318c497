#pragma once

#include "platform/fileclasses/FileClasses.h"

namespace tunora {

// The "TUNORA" file class: MP3 files and M3U playlists open with this program.
FileClass tunoraFileClass(const QString &programPath);

} // namespace tunora

// Registers MP3 files and M3U playlists with the desktop for the running program, in the
// user's own applications folder and MIME defaults. A step that fails leaves its file as it
// was; nothing is reported.
void RegisterFileTypes();
