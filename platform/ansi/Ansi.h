#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tunora {

// The single-byte code page of tag bytes (Windows-1252). Every byte decodes to one character;
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the
// control characters of the same number, so decoding and encoding back changes no byte.
QString ansiToString(QByteArrayView bytes);

// Characters the code page cannot hold become "?", one per character.
QByteArray stringToAnsi(QStringView text);

} // namespace tunora
