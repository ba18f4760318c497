#include "WindowFrames.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"
#include "tools/WinSeek.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace {

using tunora::test::managerClient;
using tunora::test::rectText;
using tunora::test::settledFrames;

// The search window as the operator opens it from both deck windows after start-up, on a
// desktop whose window manager frames every window.
class SearchWindowOnDesktop : public DeckFixture
{
protected:
    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        music = &windows->player();
        music->show();
        player2 = &windows->player2();
        ASSERT_FALSE(settledFrames({music, player2}).empty());
    }

    // Opens the search window with the deck window's "Search MP3" button and checks that its
    // whole frame lies on the screen with its corner at the deck window's corner.
    void openFrom(DeckWindow *deck)
    {
        deck->cmdWinSeek->click();
        WinSeek &seek = windows->seek();
        ASSERT_TRUE(seek.isVisible());
        const std::vector<QRect> frames = settledFrames({deck, &seek});
        ASSERT_EQ(frames.size(), 2u) << "the frames did not settle";
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect deckFrame = frames[0];
        const QRect frame = frames[1];
        EXPECT_TRUE(screen.contains(frame)) << rectText(frame);
        EXPECT_GT(managerClient(seek).top(), frame.top()) << "no title bar above the window";
        // At the deck window's corner, or as near as the screen's edge lets it be.
        EXPECT_EQ(frame.top(), deckFrame.top())
            << rectText(frame) << " beside " << rectText(deckFrame);
        EXPECT_EQ(frame.left(), std::min(deckFrame.left(), screen.right() + 1 - frame.width()))
            << rectText(frame) << " beside " << rectText(deckFrame);
    }

    frmPlayer *music = nullptr;
    frmPlayer2 *player2 = nullptr;
};

TEST_F(SearchWindowOnDesktop, OpensWithItsWholeFrameAtTheDeckWindowsCorner)
{
    openFrom(music);
    // The window's Close button hides it.
    windows->seek().cmdExit->click();
    // The window manager takes the hidden window's frame back: wait until Qt has heard so.
    QWindow *handle = windows->seek().windowHandle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handle->frameMargins().isNull(); }, 5000))
        << "the frame stays after hiding";
    openFrom(player2);
}

TEST_F(SearchWindowOnDesktop, FirstOpeningFromTheTimePriorityWindowKeepsItsFrameOnScreen)
{
    openFrom(player2);
}

} // namespace
