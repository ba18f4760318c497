#pragma once

#include <QString>

#include <optional>

// The number a text box holds, when it holds one: surrounding blanks are ignored, the decimal
// point or the locale's decimal separator is taken, infinities and NaN are not numbers.
std::optional<double> numberFromText(const QString &text);
