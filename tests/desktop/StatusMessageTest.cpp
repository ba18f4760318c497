/*
 * Checks that long messages in the music window's status panel neither widen its window-manager
 * frame nor make it cover the time-priority window's Insert Now button. The fixture waits until
 * the music, time-priority and timing windows each sit settled in a frame. The test then records
 * the music window's frame and runs four steps in order. Each step must change the status text.
 * After each step the test waits for the window manager to catch up, then compares the frame's
 * width, its overlap with Insert Now, and the shown text against the tooltip.
 */
#include "WindowFrames.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/StatusPanel.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"
#include "timing/frmTiming.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

using tunora::test::rectText;

// The three main windows lined up at start on a 1024 by 768 desktop whose window manager
// frames them, and the long messages an operator meets in the music window's status bar.
class StatusMessageOnDesktop : public DeckFixture
{
protected:
    // Skips when there is no desktop. Only the music window is shown here, but the loop waits for
    // each of the three windows to settle, so no test reads geometry taken half-way.
    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        music = &windows->player();
        music->show();
        player2 = &windows->player2();
        for (const QWidget *window :
             std::initializer_list<const QWidget *>{music, player2, &windows->timing()})
            ASSERT_FALSE(tunora::test::settledFrame(*window).isEmpty())
                << window->windowTitle().toStdString() << " did not settle";
    }

    // The Insert Now button on the screen, placed from where the X server has the
    // time-priority window.
    QRect insertNowOnScreen() const
    {
        // The server's client area gives the window's top-left on the screen, and the button's
        // offset inside the window is added to it. For example, a client at 300,40 plus an offset
        // of 10,200 gives 310,240.
        const QPoint origin = tunora::test::managerClient(*player2).topLeft();
        return QRect(origin + player2->cmdInsertNow->mapTo(player2, QPoint(0, 0)),
                     player2->cmdInsertNow->size());
    }

    frmPlayer *music = nullptr;
    frmPlayer2 *player2 = nullptr;
};

TEST_F(StatusMessageOnDesktop, LongMessagesLeaveTheMusicWindowItsFrame)
{
    // The frame before any message is the reference width for every step. It must start clear of
    // Insert Now, or the overlap checks below would prove nothing.
    const QRect lined = tunora::test::managerFrame(*music);
    const QRect insertNow = insertNowOnScreen();
    ASSERT_FALSE(lined.intersects(insertNow)) << rectText(lined) << " " << rectText(insertNow);

    // Each step pairs a trace label with an action that has to leave a new text in the status
    // panel.
    struct Step
    {
        const char *what;
        std::function<void()> act;
    };
    const std::vector<Step> steps{
        {"five files that cannot be opened",
         [this] {
             for (int i = 1; i <= 5; ++i)
                 addFailingRow(*music, QStringLiteral("/gone/song%1.mp3").arg(i));
             music->btnPlay_Click();
             // Ticks the position timer up to 20 times so that the deck can step through the
             // failing rows, stopping early once CurrentStatus reads 0.
             for (int tick = 0; tick < 20 && music->CurrentStatus != 0; ++tick)
                 music->tmrPosition_Timer();
         }},
        {"a full list refusing one more file",
         [this] {
             music->mnuClear_Click();
             QList<QTreeWidgetItem *> rows;
             rows.reserve(DeckWindow::MaxRows);
             // Fills the list to DeckWindow::MaxRows, so the OpenFile below has no room left and
             // is refused.
             for (int i = 0; i < DeckWindow::MaxRows; ++i)
                 rows << new QTreeWidgetItem(QStringList(QStringLiteral("song")));
             music->lstClipList->addTopLevelItems(rows);
             music->OpenFile(dir.filePath(QStringLiteral("dropped/a song with a long name.mp3")),
                             false, 0);
         }},
        {"a log that cannot be written to a long folder path",
         [this] {
             // This folder path under the fixture's directory is long enough to overflow the panel
             // and is not created, so writing the log fails.
             music->strLogPath =
                 dir.filePath(QStringLiteral("station logs/studio two/automation/deck one/"
                                             "a folder nobody made/"));
             music->WriteLogEnabled = true;
             music->WriteLog(0, QString(), QStringLiteral("/music/song.mp3"));
         }},
        {"a playlist read to its end, which puts the message away",
         [this] {
             const QString list = dir.filePath(QStringLiteral("short.m3u"));
             QFile file(list);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("/music/one.mp3\r\n");
             file.close();
             music->mnuClear_Click();
             music->OpenFile(list, true, 0);
             // Reading the playlist to its end must put the panel back to its idle text, which
             // also differs from the previous step's message.
             ASSERT_EQ(music->statusBarText(), DeckWindow::StatusPanelIdleText);
         }},
    };
    // The steps share one window, so each one starts from the text the previous step left.
    // Comparing against before catches an action that left the panel as it was.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const QString before = music->statusBarText();
        step.act();
        ASSERT_NE(music->statusBarText(), before) << "the panel did not change";
        // A resize from the new text must have reached the window manager before the frame is read
        // again, or a stale frame would pass.
        ASSERT_TRUE(tunora::test::windowManagerCaughtUp());
        const QRect frame = tunora::test::managerFrame(*music);
        EXPECT_EQ(frame.width(), lined.width())
            << rectText(frame) << " for " << music->statusBarText().toStdString();
        EXPECT_FALSE(frame.intersects(insertNowOnScreen()))
            << rectText(frame) << " covers Insert Now at " << rectText(insertNowOnScreen());
        // What does not fit is cut; the whole text is in the tooltip.
        const QString whole = music->statusBarText();
        const QString shown = music->statusPanel().shownText();
        // When the panel cuts the text, the shown part ends in an ellipsis. Without the ellipsis,
        // it must be the start of the whole text.
        if (shown != whole) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        }
        // The tooltip is searched for the HTML-escaped text, so characters such as < or & in a
        // message still match.
        EXPECT_TRUE(music->statusPanel().toolTip().contains(whole.toHtmlEscaped()))
            << music->statusPanel().toolTip().toStdString();
    }
}

} // namespace
