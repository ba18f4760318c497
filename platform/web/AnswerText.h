#pragma once

#include <QByteArray>
#include <QString>

namespace tunora {

// The text a page from outside says, as our own code reads it: the body decoded by the
// charset its type names (or its HTML declares, or UTF-8), and for HTML the text between
// the tags with its character references resolved, blocks and line breaks as line ends,
// scripts, styles and the head left out. One pass over the bytes; nothing the page names is
// ever fetched or opened.
QString answerText(const QByteArray &body, const QByteArray &contentType);

} // namespace tunora
