#pragma once

#include "TagsmithExport.h"

#include <QString>
#include <QVariant>

namespace tagsmith {

// The host's store of a control's properties inside a saved form. The control reads every
// item with its default and writes every item together with its default, so the store may
// leave out each item that holds its default.
class TAGSMITH_EXPORT PropertyBag
{
public:
    virtual ~PropertyBag();

    virtual QVariant ReadProperty(const QString &name, const QVariant &defaultValue) = 0;
    virtual void WriteProperty(const QString &name, const QVariant &value,
                               const QVariant &defaultValue) = 0;
};

} // namespace tagsmith
