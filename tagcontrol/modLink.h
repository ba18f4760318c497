#pragma once

#include "TagsmithExport.h"

#include <QString>

namespace tagsmith::modLink {

// Hands a web address or a "mailto:" link to the desktop's default handler for it. The result
// is not checked: an About box has nothing to say when no browser is set up.
TAGSMITH_EXPORT void OpenLink(const QString &link);

} // namespace tagsmith::modLink
