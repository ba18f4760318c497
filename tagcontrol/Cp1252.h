#pragma once

#include "TagsmithExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tagsmith {

// Tag text is Windows-1252. Every byte decodes to exactly one character; the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the control characters
// of the same number, so a decode followed by an encode gives back the same bytes.
TAGSMITH_EXPORT QString fromCp1252(QByteArrayView bytes);

// One byte per UTF-16 unit, so a field of n characters is always n bytes: a character the
// code page cannot hold (each half of a surrogate pair included) becomes "?".
TAGSMITH_EXPORT QByteArray toCp1252(QStringView text);

} // namespace tagsmith
