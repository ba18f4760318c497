#pragma once

#include <QByteArray>
#include <QString>

namespace tagsmith {

// The bytes of a file name as the host keeps it. A name on disk need not be UTF-8 (Latin-1
// "caf\xe9.mp3"); the host keeps each byte that is not part of valid UTF-8 as the lone
// surrogate U+DC80..U+DCFF, which goes back to that byte here, so the control writes the
// file the host listed. Everything else is UTF-8.
QByteArray localName(const QString &fileName);

} // namespace tagsmith
