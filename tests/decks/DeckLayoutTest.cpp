/*
 * Checks the deck windows' layout rules in twips, first as pure arithmetic and then on live
 * windows. deckFit, optionsToggle and the line-up functions are tested with worked numbers. The
 * fixture tests then resize, toggle and line up the music and time priority windows. They read
 * widget geometry in pixels, convert it at 15 twips a pixel, and compare it with the same numbers
 * within one pixel.
 */
#include "decks/DeckLayout.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tunora;

namespace {

TEST(DeckLayoutArithmetic, MusicWindowSevenThousandHigh)
{
    // With the panel expanded, the list height is 7000 - 1000 - 4335 = 1665 and the list width is
    // 6495 - 240 = 6255. The progress bar sits 830 above the bottom, at 6170.
    const DeckFit expanded = deckFit(6495, 7000, kPanelExpandedHeight, 0);
    EXPECT_EQ(expanded.listWidth, 6255);
    EXPECT_EQ(expanded.listHeight, 1665);
    EXPECT_EQ(expanded.panelTop, 1665);
    EXPECT_EQ(expanded.progressTop, 6170);

    // The collapsed 2415 panel leaves the list 1920 twips more: 7000 - 1000 - 2415 = 3585.
    const DeckFit collapsed = deckFit(6495, 7000, kPanelCollapsedHeight, 0);
    EXPECT_EQ(collapsed.listHeight, 3585);
    EXPECT_EQ(collapsed.panelTop, 3585);
}

TEST(DeckLayoutArithmetic, TimePriorityWindowSevenThousandHigh)
{
    // The list starts 840 down, so its height loses that too: 7000 - 1000 - 4335 - 840 = 825.
    const DeckFit fit = deckFit(6495, 7000, kPanelExpandedHeight, 840);
    EXPECT_EQ(fit.listHeight, 825);
    EXPECT_EQ(fit.panelTop, 1665);
    // The playlist ends where the panel begins.
    EXPECT_EQ(840 + *fit.listHeight, fit.panelTop);
}

TEST(DeckLayoutArithmetic, TooSmallWindowKeepsListHeightButMovesPanel)
{
    // Here 3000 - 1000 - 4335 gives -2335. No list height comes back, yet the panel top still
    // takes -2335.
    const DeckFit fit = deckFit(3000, 3000, kPanelExpandedHeight, 0);
    EXPECT_FALSE(fit.listHeight.has_value());
    EXPECT_EQ(fit.panelTop, 3000 - 1000 - 4335);
    // Exactly fitting is still a height of 0, not a skip.
    EXPECT_EQ(deckFit(3000, 5335, kPanelExpandedHeight, 0).listHeight, 0);
}

TEST(DeckLayoutArithmetic, ToggleDependsOnPanelHeightOnly)
{
    // Collapsing from 4335 gives a 2415 panel, the button at 143 pixels, ">>" and ShowOptions 0.
    // Expanding reverses all four.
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
    // 768 pixels at 15 twips each is 11520 twips. The music window's height is that less 1000, so
    // 10520.
    const int screen = 768 * 15;
    const WindowPlace music = lineUpMusic(screen);
    EXPECT_EQ(music.top, 100);
    EXPECT_EQ(music.left, 100);
    EXPECT_EQ(music.height, 10520);
    EXPECT_EQ(music.width, 6615);

    // The second window starts right of the first, at 100 + 6615 = 6715, and is 7460 twips high.
    const WindowPlace player2 = lineUpTimePriority(screen, music);
    EXPECT_EQ(player2.top, 100);
    EXPECT_EQ(player2.left, 6715);
    EXPECT_EQ(player2.height, 7460);
    EXPECT_EQ(player2.width, 6615);

    // The timing window goes under the second one, at 100 + 7460 = 7560, with the same left.
    const WindowPlace timing = lineUpTiming(player2);
    EXPECT_EQ(timing.top, 7560);
    EXPECT_EQ(timing.left, 6715);
}

} // namespace

// The windows' resize handling, options toggle and line-up

namespace {

class DeckLayoutWindowTest : public DeckFixture
{
protected:
    // Qt gives geometry in pixels while the layout rules work in twips, 15 to a pixel.
    static int twips(int pixels) { return pixels * 15; }
};

TEST_F(DeckLayoutWindowTest, MusicWindowSevenThousandHighFitsAndCollapses)
{
    frmPlayer &player = windows->player();
    tunora::setWindowHeight(&player, 7000);
    // Whole pixels: 7000 twips are 467 pixels, 7005 twips.
    EXPECT_NEAR(twips(player.lstClipList->height()), 1665, 15);
    EXPECT_NEAR(twips(player.Picture1->y()), 1665, 15);
    // Bottom and top are compared in pixels, so they must match exactly whatever the rounding.
    EXPECT_EQ(player.lstClipList->y() + player.lstClipList->height(), player.Picture1->y());
    EXPECT_EQ(twips(player.lstClipList->width()), twips(player.width()) - 240);
    EXPECT_NEAR(twips(player.ProgressBar1->y()), 7000 - 830, 15);
    EXPECT_TRUE(player.ProgressBar1->isHidden());

    // The panel starts expanded, so the first click collapses it and the list takes the freed
    // height.
    player.cmdShowOptions_Click();
    EXPECT_EQ(twips(player.Picture1->height()), 2415);
    EXPECT_NEAR(twips(player.lstClipList->height()), 3585, 15);
    EXPECT_NEAR(twips(player.Picture1->y()), 3585, 15);
}

TEST_F(DeckLayoutWindowTest, TimePriorityWindowListEndsAtThePanel)
{
    frmPlayer2 &player2 = windows->player2();
    tunora::setWindowHeight(&player2, 7000);
    EXPECT_EQ(twips(player2.lstClipList->y()), 840);
    EXPECT_NEAR(twips(player2.lstClipList->height()), 825, 15);
    EXPECT_NEAR(twips(player2.Picture1->y()), 1665, 15);
    EXPECT_EQ(player2.lstClipList->y() + player2.lstClipList->height(), player2.Picture1->y());
}

TEST_F(DeckLayoutWindowTest, TooSmallWindowKeepsTheListHeight)
{
    frmPlayer &player = windows->player();
    tunora::setWindowHeight(&player, 7000);
    const int listHeight = player.lstClipList->height();
    // At 3000 twips there is no room. The list keeps its earlier height and only the panel moves,
    // to -2335.
    tunora::setWindowHeight(&player, 3000);
    EXPECT_EQ(player.lstClipList->height(), listHeight);
    EXPECT_NEAR(twips(player.Picture1->y()), 3000 - 1000 - 4335, 15);
    // Back at 7000 the fit gives the same height as the first time.
    tunora::setWindowHeight(&player, 7000);
    EXPECT_EQ(player.lstClipList->height(), listHeight);
}

TEST_F(DeckLayoutWindowTest, ToggleTwiceForgetsTheStoredButtonTop)
{
    frmPlayer &player = windows->player();
    // The 264 start comes from the stored defaults. Neither toggle result goes back to it.
    ASSERT_EQ(player.cmdShowOptions->y(), 264);
    player.cmdShowOptions_Click();
    EXPECT_EQ(player.cmdShowOptions->y(), 143);
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral(">>"));
    EXPECT_EQ(player.ShowOptions, 0);
    player.cmdShowOptions_Click();
    EXPECT_EQ(player.cmdShowOptions->y(), 270);
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral("<<"));
    EXPECT_EQ(player.ShowOptions, 1);
    EXPECT_EQ(twips(player.Picture1->height()), 4335);
    // Clicking the real button runs the same handler.
    player.cmdShowOptions->click();
    EXPECT_EQ(player.ShowOptions, 0);
}

TEST_F(DeckLayoutWindowTest, ToggleFollowsThePanelNotTheVariable)
{
    frmPlayer &player = windows->player();
    player.ShowOptions = 0; // stale: the panel is still expanded
    // The toggle reads Picture1's height, still 4335, so it collapses and sets ShowOptions to 0
    // instead of expanding.
    player.cmdShowOptions_Click();
    EXPECT_EQ(twips(player.Picture1->height()), 2415);
    EXPECT_EQ(player.ShowOptions, 0);
}

TEST_F(DeckLayoutWindowTest, LineUpPlacesBothDeckWindowsSideBySide)
{
    frmPlayer &player = windows->player();
    frmPlayer2 &player2 = windows->player2();
    // Starting maximized, with the second window moved down, checks that the line-up undoes both.
    player.showMaximized();
    tunora::setWindowTop(&player2, 4000);
    player.mnuLineUpWindows_Click();
    EXPECT_FALSE(player.isMaximized());
    ASSERT_GT(tunora::screenHeightTwips(&player), 0);
    expectLinedUp(player, player2);
    const tunora::WindowPlace music = tunora::windowPlace(&player);
    const tunora::WindowPlace second = tunora::windowPlace(&player2);
    // Within half a pixel of 6615, because the width is set in whole pixels.
    EXPECT_NEAR(second.width, 6615, 7);
    // Both re-fitted their contents to the new heights.
    EXPECT_NEAR(twips(player.Picture1->y()), music.height - 1000 - 4335, 15);
    EXPECT_NEAR(twips(player2.Picture1->y()), second.height - 1000 - 4335, 15);
}

} // namespace
