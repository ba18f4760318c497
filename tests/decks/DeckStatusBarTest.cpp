/*
 * Checks that a deck window's status panel cuts long messages to its width instead of growing the
 * window. Each window is shown, and its size and minimum width are recorded. Each message is then
 * set, and the window must keep both. The panel must show a prefix ending in an ellipsis, narrower
 * than itself, with the whole message in its tooltip. Widening the window must reveal more, then
 * all, and the idle text must replace the message.
 */
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/StatusPanel.h"
#include "support/DeckFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// U+2026, the single-character ellipsis the panel puts after a cut message.
const QChar kEllipsis(0x2026);

QString toolTipShown(const QWidget &widget)
{
    // The tooltip may hold rich text; parsing it as HTML and taking the plain text lets it be
    // compared with the raw message.
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

void sendPostedEvents()
{
    // A layout that grows posts its request to the one above it: a few rounds reach the
    // window.
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

using DeckStatusBarTest = DeckFixture;

// The messages an operator meets, from the shortest to a log failure with a long path.
TEST_F(DeckStatusBarTest, LongMessagesAreCutToThePanelAndNeverWidenTheWindow)
{
    const QStringList messages{
        QStringLiteral("None of the 5 file(s) of the list could be opened; play stopped."),
        QStringLiteral("The list holds 32767 rows, all it can: /home/operator/Music/drops/"
                       "a song with a long name.mp3 was left out"),
        QStringLiteral("The log could not be written to /srv/station/logs/studio two/"
                       "automation/deck one/a folder nobody made/20240605.log: No such file "
                       "or directory"),
    };
    for (DeckWindow *window :
         std::initializer_list<DeckWindow *>{&windows->player(), &windows->player2()}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        // Lets layout requests settle before the size is taken, so the baseline is the window's
        // settled size.
        sendPostedEvents();
        const QSize size = window->size();
        const int least = window->minimumSizeHint().width();
        const tunora::StatusPanel &panel = window->statusPanel();
        for (const QString &message : messages) {
            SCOPED_TRACE(message.toStdString());
            window->showStatusBarText(message);
            sendPostedEvents();
            EXPECT_EQ(window->width(), size.width());
            EXPECT_EQ(window->height(), size.height());
            EXPECT_EQ(window->minimumSizeHint().width(), least);
            EXPECT_EQ(window->statusBarText(), message);
            EXPECT_EQ(toolTipShown(panel), message);
            const QString shown = panel.shownText();
            ASSERT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
            // chopped(1) drops the ellipsis: what remains must be the start of the message, not
            // some other piece of it.
            EXPECT_TRUE(message.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_LT(panel.fontMetrics().horizontalAdvance(shown), panel.width());
        }

        // The operator widens the window: the panel shows more of the message, then all.
        const QString last = panel.shownText();
        window->resize(size.width() + 150, size.height());
        sendPostedEvents();
        EXPECT_GT(panel.shownText().size(), last.size()) << panel.shownText().toStdString();
        window->resize(2000, size.height());
        sendPostedEvents();
        // At 2000 pixels wide the last message, still set, fits whole and is shown without an
        // ellipsis.
        EXPECT_EQ(panel.shownText(), messages.last());

        window->showStatusBarIdle();
        EXPECT_EQ(panel.shownText(), DeckWindow::StatusPanelIdleText);
        EXPECT_EQ(toolTipShown(panel), DeckWindow::StatusPanelIdleText);
    }
}

} // namespace
