#include "PropertyBag.h"

namespace tagsmith {

PropertyBag::~PropertyBag() = default;

} // namespace tagsmith
