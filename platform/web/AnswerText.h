#pragma once

#include <QByteArray>
#include <QString>

namespace tunora {

// The text a page from outside says, as a browser shows it, read by libxml2's HTML parser
// with network access off: the body decoded as browsers decode it (a byte-order mark, the
// charset its type names, the charset its HTML declares, else UTF-8 when the bytes are
// UTF-8 and Windows-1252 when they are not), and for HTML the text between the tags with its
// character references resolved, blocks and line breaks as line ends, scripts, styles and
// the head left out. Nothing the page names is ever fetched or opened.
QString answerText(const QByteArray &body, const QByteArray &contentType);

} // namespace tunora
