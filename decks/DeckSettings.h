#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Conversions between stored setting texts and the deck windows' values. Every reader
// returns nothing for a text it cannot convert, which giveStoredValue refuses.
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

// The settings table's defaults of the keys whose value goes into a control.
inline constexpr int32_t kDefaultTransitionTime = 1;
inline constexpr int32_t kDefaultTransitionType = 0;
inline constexpr int32_t kDefaultCut = 0;
inline constexpr int32_t kDefaultVolume = 64;
inline constexpr int32_t kDefaultSwitch = 0; // shuffle mode, wait for the song
inline constexpr int16_t kDefaultShowOptions = 1;

// The one rule for a stored value given to a control that holds minimum() to maximum()
// (a spinner, a slider, a check box, the transition buttons): a value the control does not
// accept, or a text that was no number at all (nothing), gives the key's default instead.
// The control's handler runs when its value changes; otherwise it runs here, so the variable
// the handler keeps always follows what the control shows.
template <typename Control, typename Handler>
void giveStoredValue(Control &&control, std::optional<int32_t> value, int32_t keyDefault,
                     Handler &&handler)
{
    const int32_t given =
        value && *value >= control.minimum() && *value <= control.maximum() ? *value : keyDefault;
    if (given != control.value())
        control.setValue(given);
    else
        handler();
}

} // namespace tunora

namespace tunora {

// The window keys are stored only for a window whose top lies below the screen's top edge.
inline bool storesWindowPlace(int topTwips)
{
    return topTwips > 10;
}

} // namespace tunora
