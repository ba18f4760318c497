#pragma once

#include <QString>

class QWidget;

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
// window.
DeckFit deckFit(int innerWidth, int windowHeight, int panelHeight, int listTop);

// What a click of the options toggle does to a panel of the given height.
struct OptionsToggle
{
    int panelHeight = 0;
    int buttonTopPixels = 0;
    QString caption;
    int16_t showOptions = 0;
};
OptionsToggle optionsToggle(int panelHeight);

struct WindowPlace
{
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

// The three main windows side by side on a screen screenHeight twips high. The
// time-priority window's left follows the music window's actual left and width, the timing
// window's top the time-priority window's actual top and height, so each step takes the
// places the windows really got.
WindowPlace lineUpMusic(int screenHeight);
WindowPlace lineUpTimePriority(int screenHeight, const WindowPlace &music);
// Only top and left: the timing window keeps its own size.
WindowPlace lineUpTiming(const WindowPlace &timePriority);

// A top-level window's outer place in twips: frame, title bar and menu bar included.
WindowPlace windowPlace(const QWidget *window);
// Each sets one side of the outer place. A size change reaches the window's resize
// handling at once, also while the window is hidden.
void setWindowTop(QWidget *window, int twips);
void setWindowLeft(QWidget *window, int twips);
void setWindowHeight(QWidget *window, int twips);
void setWindowWidth(QWidget *window, int twips);
// Out of a minimised or maximised state, so that the window can be placed.
void restoreWindowState(QWidget *window);
// The height of the screen the window is on, in twips.
int screenHeightTwips(const QWidget *window);

} // namespace tunora
