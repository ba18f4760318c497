#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Conversions between stored setting texts and the deck windows' values. Every reader
// returns nothing for a text it cannot convert, so the caller leaves its value alone.
namespace tunora {

// Product name that every deck window's application name begins with.
inline constexpr char kProductName[] = "Tunora Broadcast";

// The settings application name of a deck window: the product name directly followed by
// the window's caption.
QString deckSettingsAppName(const QString &caption);

// A whole number: the text read as a number, rounded to the nearest whole number with
// halves to the even neighbour, and within 32 bits.
std::optional<int32_t> settingWhole32(const QString &text);
// The same, within 16 bits.
std::optional<int16_t> settingWhole16(const QString &text);
// A position in twips or pixels, single precision.
std::optional<float> settingSingle(const QString &text);
// "True" or "False" in any letter case, or a number that is true when not zero.
std::optional<bool> settingTruth(const QString &text);

// Text forms of the stored values.
QString settingText(int32_t value);
QString settingText(float value);
QString settingText(bool value);

// A stored value that the control cannot hold gives way to the key's default, so the
// variable and the control always agree on a value in range.
inline int32_t settingInRange(int32_t value, int32_t minimum, int32_t maximum, int32_t fallback)
{
    return value < minimum || value > maximum ? fallback : value;
}

} // namespace tunora

namespace tunora {

// The window keys are stored only for a window whose top lies below the screen's top edge.
inline bool storesWindowPlace(int topTwips)
{
    return topTwips > 10;
}

} // namespace tunora
