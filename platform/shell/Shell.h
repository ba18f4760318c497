#pragma once

#include <QString>

#include <functional>

namespace tunora {

// Opens a web page or a mail address with the desktop's default handler.
bool openUrl(const QString &url);

// Tests replace the opener to see what would have been opened.
void setUrlOpener(std::function<bool(const QString &)> opener);

} // namespace tunora
