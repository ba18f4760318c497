#include "decks/DeckWindow.h"

#include "platform/shell/StatusPanel.h"
#include "platform/shell/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QStatusBar>

const QString DeckWindow::StatusPanelIdleText = QStringLiteral("Ready");

void DeckWindow::createStatusPanels()
{
    // The first panel as designed: a fixed inch, inset, empty.
    StatusPanel1 = new QLabel;
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1->setFixedWidth(tunora::twipsToPixels(1440));
    StatusBar1->addWidget(StatusPanel1);
    // The second takes the width the first leaves, and only that.
    StatusPanel2 = new tunora::StatusPanel;
    StatusPanel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel2->setText(StatusPanelIdleText);
    StatusBar1->addWidget(StatusPanel2, 1);
}

void DeckWindow::showStatusBarText(const QString &text)
{
    StatusPanel2->setText(text);
}

void DeckWindow::showStatusBarIdle()
{
    StatusPanel2->setText(StatusPanelIdleText);
}

QString DeckWindow::statusBarText() const
{
    return StatusPanel2->text();
}

const tunora::StatusPanel &DeckWindow::statusPanel() const
{
    return *StatusPanel2;
}
