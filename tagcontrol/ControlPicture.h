#pragma once

#include "TagsmithExport.h"

#include <QPixmap>
#include <QSize>

namespace tagsmith {

// The control's picture: what it shows on a form, in its About box and in a form designer's
// widget box.
TAGSMITH_EXPORT QPixmap controlPicture(QSize size, qreal devicePixelRatio = 1.0);

} // namespace tagsmith
