#include "WindowFrames.h"
#include "decks/DeckLayout.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/Twips.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"
#include "timing/frmTiming.h"

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <vector>

using tunora::twipsRect;

namespace {

using tunora::test::managerClient;
using tunora::test::managerFrame;
using tunora::test::rectText;

// The program started as main starts it, on a 1024 by 768 desktop whose window manager
// frames every window.
class LineUpOnDesktop : public DeckFixture
{
protected:
    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        music = &windows->player();
        music->show();
        player2 = &windows->player2();
        timing = &windows->timing();
    }

    std::vector<QWidget *> mainWindows() const { return {music, player2, timing}; }

    // Waits until every window is on the screen and its frame has settled; the frames as
    // the X server has them.
    std::vector<std::string> settledFrames() const
    {
        std::vector<std::string> texts;
        for (const QRect &frame : tunora::test::settledFrames({music, player2, timing}))
            texts.push_back(rectText(frame));
        return texts;
    }

    frmPlayer *music = nullptr;
    frmPlayer2 *player2 = nullptr;
    frmTiming *timing = nullptr;
};

TEST_F(LineUpOnDesktop, StartPlacesTheFramesAsTheLineUpFiguresSay)
{
    const std::vector<std::string> start = settledFrames();
    // Outer places from the line-up's figures for a screen 11520 twips high; the timing
    // window keeps its own size, 6615 by 3060 twips.
    EXPECT_EQ(start, (std::vector<std::string>{rectText(twipsRect(100, 100, 6615, 10520)),
                                               rectText(twipsRect(6715, 100, 6615, 7460)),
                                               rectText(twipsRect(6715, 7560, 6615, 3060))}));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::vector<QWidget *> all = mainWindows();
    for (size_t i = 0; i < all.size(); ++i) {
        const QRect frame = managerFrame(*all[i]);
        // The frame holds the title bar, so a frame on the screen can be dragged.
        EXPECT_TRUE(screen.contains(frame)) << rectText(frame);
        EXPECT_GT(managerClient(*all[i]).top(), frame.top()) << "no title bar above the window";
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(frame.intersects(managerFrame(*all[j])))
                << rectText(frame) << " overlaps " << rectText(managerFrame(*all[j]));
    }

    // Below the screen's top edge, the time-priority window stores its place at the exit.
    player2->SaveSettings();
    EXPECT_EQ(tunora::GetSetting(QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority"),
                                 QStringLiteral("Window"), QStringLiteral("Top"), QString()),
              QStringLiteral("105"));
}

TEST_F(LineUpOnDesktop, StartGivesWhatTheMenuEntryGivesLater)
{
    const std::vector<std::string> start = settledFrames();
    music->move(300, 200);
    music->resize(500, 400);
    player2->showMinimized();
    timing->move(0, 500);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !player2->windowHandle()->isExposed(); }));

    music->mnuLineUpWindows->trigger();
    EXPECT_EQ(settledFrames(), start);
}

TEST_F(LineUpOnDesktop, OptionsPanelEndsAboveTheStatusBar)
{
    settledFrames();
    for (DeckWindow *window : std::initializer_list<DeckWindow *>{music, player2}) {
        for (int toggle = 0; toggle < 2; ++toggle) {
            const int panelBottom =
                window->Picture1->mapTo(window, QPoint(0, window->Picture1->height())).y();
            EXPECT_LE(panelBottom, window->StatusBar1->y())
                << window->windowTitle().toStdString() << ", panel " << window->Picture1->height()
                << " high";
            window->cmdShowOptions->click();
        }
    }
}

TEST_F(LineUpOnDesktop, OptionsPanelMakesRoomForTallerBars)
{
    settledFrames();
    // Bars taller than the design allows for, as a larger font or another theme makes them.
    for (DeckWindow *window : std::initializer_list<DeckWindow *>{music, player2}) {
        QFont large = window->StatusBar1->font();
        large.setPointSize(large.pointSize() * 3);
        window->StatusBar1->setFont(large);
        // The line-up lays the window out again when it changes its size.
        window->resize(500, 400);
    }
    music->mnuLineUpWindows->trigger();
    settledFrames();
    for (DeckWindow *window : std::initializer_list<DeckWindow *>{music, player2}) {
        ASSERT_GT(window->StatusBar1->height(), 40);
        const int panelBottom =
            window->Picture1->mapTo(window, QPoint(0, window->Picture1->height())).y();
        EXPECT_LE(panelBottom, window->StatusBar1->y()) << window->windowTitle().toStdString();
    }
}

} // namespace
