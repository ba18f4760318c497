#pragma once

#include "platform/shell/WindowPlacement.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

// Geometry arithmetic of the deck windows, in twips unless a name says pixels.
namespace tunora {

inline constexpr int kListLeft = 120;
inline constexpr int kPanelExpandedHeight = 4335;
inline constexpr int kPanelCollapsedHeight = 2415;
inline constexpr int kToggleExpandedTopPixels = 270;
inline constexpr int kToggleCollapsedTopPixels = 143;
inline constexpr int kDeckWindowWidth = 6615;
// What the window's height holds besides the playlist and the panel: title bar, menu bar
// and status bar, as designed.
inline constexpr int kWindowChrome = 1000;

// The room kept for the title bar, menu bar and status bar, given what they measure on this
// desktop: as designed, or more where a taller title bar or font needs it, so that the
// panel never slips under the status bar.
inline int chromeAllowance(int measuredChrome)
{
    return std::max(kWindowChrome, measuredChrome);
}

// Where the resize handler puts the playlist, the options panel and the load progress bar.
struct DeckFit
{
    int listWidth = 0;
    // Empty when the window is too small: the playlist keeps its height.
    std::optional<int> listHeight;
    int progressTop = 0;
    int panelTop = 0;
};

// listTop is 0 in the music window and 840 (below the insert strip) in the time-priority
// window; chrome is the room the window's height keeps for its bars.
DeckFit deckFit(int innerWidth, int windowHeight, int panelHeight, int listTop,
                int chrome = kWindowChrome);

// What a click of the options toggle does to a panel of the given height.
struct OptionsToggle
{
    int panelHeight = 0;
    int buttonTopPixels = 0;
    QString caption;
    int16_t showOptions = 0;
};
OptionsToggle optionsToggle(int panelHeight);

// The three main windows side by side on a screen screenHeight twips high. The
// time-priority window's left follows the music window's actual left and width, the timing
// window's top the time-priority window's actual top and height, so each step takes the
// places the windows really got.
WindowPlace lineUpMusic(int screenHeight);
WindowPlace lineUpTimePriority(int screenHeight, const WindowPlace &music);
// Only top and left: the timing window keeps its own size.
WindowPlace lineUpTiming(const WindowPlace &timePriority);

} // namespace tunora
