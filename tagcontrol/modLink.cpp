/*
 * Parses a link in strict mode and hands it to the desktop's default handler, without looking at
 * the result.
 */
#include "modLink.h"

#include <QDesktopServices>
#include <QUrl>

namespace tagsmith::modLink {

void OpenLink(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

} // namespace tagsmith::modLink
