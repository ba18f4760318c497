/*
 * Checks that the about box, whether shown directly or from the music window's menu, places the
 * top-left of its window-manager frame where that outer frame is centred on the primary screen.
 * The fixture skips without a desktop, waits for frames to settle and works out the expected
 * corner in twips, taking 15 twips per pixel.
 */
#include "WindowFrames.h"
#include "decks/frmPlayer.h"
#include "platform/shell/Twips.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"
#include "tools/frmAbout.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <string>

namespace {

using tunora::test::rectText;

class AboutBoxOnDesktop : public DeckFixture
{
protected:
    void SetUp() override { TUNORA_REQUIRE_DESKTOP(); }

    static QRect settledFrame(const QWidget &window)
    {
        const QRect frame = tunora::test::settledFrame(window);
        EXPECT_FALSE(frame.isEmpty()) << "the frame did not settle";
        return frame;
    }

    // The outer size and the screen in twips, the difference rounded to even and halved
    // toward zero.
    static QPoint centredCorner(const QRect &frame)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // For example, a 768 px screen and a 300 px frame give 11520 and 4500 twips, so the top
        // offset is 3510 twips.
        const int top = tunora::centredOffset(screen.height() * 15.0, frame.height() * 15.0);
        const int left = tunora::centredOffset(screen.width() * 15.0, frame.width() * 15.0);
        return screen.topLeft() + QPoint(tunora::twipsToPixels(left), tunora::twipsToPixels(top));
    }
};

TEST_F(AboutBoxOnDesktop, FirstWindowOnTheScreenIsCentredByItsFrame)
{
    tunora::showAboutBox();
    frmAbout &box = windows->about();
    const QRect frame = settledFrame(box);
    // Without a title bar, frame and client would coincide and centring by the frame could not be
    // told apart.
    ASSERT_GT(frame.height(), box.height()) << "the window manager drew no frame";
    EXPECT_EQ(frame.topLeft(), centredCorner(frame)) << rectText(frame);
}

TEST_F(AboutBoxOnDesktop, OpenedFromTheMusicWindowIsCentredByItsFrame)
{
    frmPlayer &music = windows->player();
    music.show();
    // Lets the music window settle first, so the box opens after the player has been placed.
    settledFrame(music);
    music.mnuAbout->trigger();
    frmAbout &box = windows->about();
    const QRect frame = settledFrame(box);
    ASSERT_GT(frame.height(), box.height()) << "the window manager drew no frame";
    EXPECT_EQ(frame.topLeft(), centredCorner(frame)) << rectText(frame);

    // Closed and opened again: built anew, and centred again.
    box.cmdOk_Click();
    // Runs pending deferred deletions so the closed box is gone before the menu is triggered
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    music.mnuAbout->trigger();
    const QRect again = settledFrame(windows->about());
    EXPECT_EQ(again.topLeft(), centredCorner(again)) << rectText(again);
}

} // namespace
