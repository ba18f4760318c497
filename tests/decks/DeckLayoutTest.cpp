#include "decks/DeckLayout.h"

#include <gtest/gtest.h>

using namespace tunora;

namespace {

TEST(DeckLayoutArithmetic, MusicWindowSevenThousandHigh)
{
    const DeckFit expanded = deckFit(6495, 7000, kPanelExpandedHeight, 0);
    EXPECT_EQ(expanded.listWidth, 6255);
    EXPECT_EQ(expanded.listHeight, 1665);
    EXPECT_EQ(expanded.panelTop, 1665);
    EXPECT_EQ(expanded.progressTop, 6170);

    const DeckFit collapsed = deckFit(6495, 7000, kPanelCollapsedHeight, 0);
    EXPECT_EQ(collapsed.listHeight, 3585);
    EXPECT_EQ(collapsed.panelTop, 3585);
}

TEST(DeckLayoutArithmetic, TimePriorityWindowSevenThousandHigh)
{
    const DeckFit fit = deckFit(6495, 7000, kPanelExpandedHeight, 840);
    EXPECT_EQ(fit.listHeight, 825);
    EXPECT_EQ(fit.panelTop, 1665);
    // The playlist ends where the panel begins.
    EXPECT_EQ(840 + *fit.listHeight, fit.panelTop);
}

TEST(DeckLayoutArithmetic, TooSmallWindowKeepsListHeightButMovesPanel)
{
    const DeckFit fit = deckFit(3000, 3000, kPanelExpandedHeight, 0);
    EXPECT_FALSE(fit.listHeight.has_value());
    EXPECT_EQ(fit.panelTop, 3000 - 1000 - 4335);
    // Exactly fitting is still a height of 0, not a skip.
    EXPECT_EQ(deckFit(3000, 5335, kPanelExpandedHeight, 0).listHeight, 0);
}

TEST(DeckLayoutArithmetic, ToggleDependsOnPanelHeightOnly)
{
    const OptionsToggle first = optionsToggle(kPanelExpandedHeight);
    EXPECT_EQ(first.panelHeight, 2415);
    EXPECT_EQ(first.buttonTopPixels, 143);
    EXPECT_EQ(first.caption, QStringLiteral(">>"));
    EXPECT_EQ(first.showOptions, 0);

    const OptionsToggle second = optionsToggle(first.panelHeight);
    EXPECT_EQ(second.panelHeight, 4335);
    EXPECT_EQ(second.buttonTopPixels, 270);
    EXPECT_EQ(second.caption, QStringLiteral("<<"));
    EXPECT_EQ(second.showOptions, 1);

    // Strictly higher than collapsed collapses; anything else expands.
    EXPECT_EQ(optionsToggle(2416).panelHeight, 2415);
    EXPECT_EQ(optionsToggle(100).panelHeight, 4335);
}

TEST(DeckLayoutArithmetic, LineUpOnA768PixelScreen)
{
    const int screen = 768 * 15;
    const WindowPlace music = lineUpMusic(screen);
    EXPECT_EQ(music.top, 100);
    EXPECT_EQ(music.left, 100);
    EXPECT_EQ(music.height, 10520);
    EXPECT_EQ(music.width, 6615);

    const WindowPlace player2 = lineUpTimePriority(screen, music);
    EXPECT_EQ(player2.top, 100);
    EXPECT_EQ(player2.left, 6715);
    EXPECT_EQ(player2.height, 7460);
    EXPECT_EQ(player2.width, 6615);

    const WindowPlace timing = lineUpTiming(player2);
    EXPECT_EQ(timing.top, 7560);
    EXPECT_EQ(timing.left, 6715);
}

} // namespace
