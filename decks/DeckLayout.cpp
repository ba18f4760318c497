#include "decks/DeckLayout.h"

namespace tunora {

namespace {
// Title bar, menu bar and status bar together.
constexpr int kWindowChrome = 1000;
constexpr int kProgressFromBottom = 830;
} // namespace

DeckFit deckFit(int innerWidth, int windowHeight, int panelHeight, int listTop)
{
    DeckFit fit;
    fit.listWidth = innerWidth - 2 * kListLeft;
    const int listHeight = windowHeight - kWindowChrome - panelHeight - listTop;
    if (listHeight >= 0)
        fit.listHeight = listHeight;
    fit.progressTop = windowHeight - kProgressFromBottom;
    fit.panelTop = windowHeight - kWindowChrome - panelHeight;
    return fit;
}

OptionsToggle optionsToggle(int panelHeight)
{
    // The panel's height alone decides, not the stored ShowOptions.
    if (panelHeight > kPanelCollapsedHeight)
        return {kPanelCollapsedHeight, kToggleCollapsedTopPixels, QStringLiteral(">>"), 0};
    return {kPanelExpandedHeight, kToggleExpandedTopPixels, QStringLiteral("<<"), 1};
}

WindowPlace lineUpMusic(int screenHeight)
{
    return {100, 100, screenHeight - 1000, kDeckWindowWidth};
}

WindowPlace lineUpTimePriority(int screenHeight, const WindowPlace &music)
{
    return {music.top, music.left + music.width, screenHeight - 4060, kDeckWindowWidth};
}

WindowPlace lineUpTiming(const WindowPlace &timePriority)
{
    return {timePriority.top + timePriority.height, timePriority.left, 0, 0};
}

} // namespace tunora
