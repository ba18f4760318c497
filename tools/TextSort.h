#pragma once

#include <Qt>

class QTreeWidget;

namespace tunora {

// Sorts the list's rows once by one column's text as the list control compares texts: in the
// user's locale order (QLocale's default; the common order of Unicode where that is the C
// locale), letter case and accents lesser differences than the letters themselves, digits as
// text ("10" before "9"), a text ending at its first NUL as it is shown. Rows of equal text
// keep their order. The selected rows and the current row stay so.
void sortRowsByText(QTreeWidget &list, int column, Qt::SortOrder order);

} // namespace tunora
