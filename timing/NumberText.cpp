/*
 * Reads a number by trying the C locale first, so "1.5" parses, then the system locale, so "1,5"
 * parses where that is its separator.
 */
#include "timing/NumberText.h"

#include <QLocale>

#include <cmath>

std::optional<double> numberFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    // Text that parses to infinity or NaN is rejected as no number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
