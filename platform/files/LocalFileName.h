#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names on this system are bytes, mostly UTF-8; a name written by another program in
// another code page (Latin-1 "caf\xe9.mp3") is not. Qt's own conversion turns every byte that
// is not UTF-8 into U+FFFD, so such a file could be listed but never opened again. These two
// keep every byte: a byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80..U+DCFF (as Python's "surrogateescape" does) and goes back to the same byte.
namespace tunora {

QString fileNameFromLocal(QByteArrayView bytes);
QByteArray localFileName(const QString &name);

// True when the name holds a byte kept as above.
bool hasEscapedBytes(const QString &name);
// The name for the eye: each kept byte shown as its Windows-1252 character, the code page
// such names most often come from. Never used to reach the file.
QString displayFileName(const QString &name);

} // namespace tunora
