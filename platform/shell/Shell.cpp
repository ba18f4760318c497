/*
 * Routes URL opening through an optional replaceable opener kept in a function-local static,
 * falling back to the desktop's default handler while none is set.
 */
#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace tunora {

namespace {
std::function<bool(const QString &)> &openerRef()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}
} // namespace

bool openUrl(const QString &url)
{
    if (const auto &opener = openerRef())
        return opener(url);
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

void setUrlOpener(std::function<bool(const QString &)> opener)
{
    openerRef() = std::move(opener);
}

} // namespace tunora
