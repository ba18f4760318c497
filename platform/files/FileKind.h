#pragma once

#include <QString>

#include <sys/types.h>

namespace tunora {

// What a file of this mode is, for messages that refuse it: "a FIFO", "a folder", ...;
// "no regular file" for any other kind.
QString fileKind(mode_t mode);

} // namespace tunora
