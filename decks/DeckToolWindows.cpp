#include "decks/DeckWindow.h"

#include "app/Forms.h"
#include "decks/DeckLayout.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Twips.h"
#include "platform/shell/WindowPlacement.h"
#include "tools/WinSeek.h"
#include "tools/frmAbout.h"

#include <QMenu>
#include <QPushButton>

void DeckWindow::createToolEntries()
{
    cmdWinSeek = new QPushButton(QStringLiteral("Search &MP3"), Picture1);
    cmdWinSeek->setGeometry(tunora::twipsRect(3870, 1800, 1875, 300));
    QPalette green = cmdWinSeek->palette();
    green.setColor(QPalette::Button, QColor(0x00, 0xFF, 0x00));
    green.setColor(QPalette::ButtonText, Qt::black);
    cmdWinSeek->setPalette(green);
    cmdWinSeek->setAutoFillBackground(true);
    cmdWinSeek->setFocusPolicy(Qt::TabFocus);

    mnuScanDrive = mnuFile->addAction(QStringLiteral("Scan Drive..."));

    connect(cmdWinSeek, &QPushButton::clicked, this, [this] { cmdWinSeek_Click(); });
    connect(mnuScanDrive, &QAction::triggered, this, [this] { mnuScanDrive_Click(); });
}

void DeckWindow::cmdWinSeek_Click()
{
    // Every opening brings the search window to this window's corner, as far as the screen
    // lets it show whole; its contents stay.
    WinSeek &seek = forms().seek();
    const tunora::WindowPlace place = tunora::windowPlace(this);
    tunora::setWindowTopLeftOnScreen(&seek, place.top, place.left);
    seek.show();
    seek.raise();
}

void DeckWindow::mnuScanDrive_Click()
{
    cmdWinSeek_Click();
}

void DeckWindow::mnuAbout_Click()
{
    tunora::showAboutBox();
}

void frmPlayer2::Form_Resize()
{
    DeckWindow::Form_Resize();
    // The search window stands against this window's right edge, top edges level.
    if (!Forms::current())
        return;
    WinSeek &seek = forms().seek();
    const tunora::WindowPlace place = tunora::windowPlace(this);
    tunora::setWindowTop(&seek, place.top);
    tunora::setWindowLeft(&seek, place.left + place.width);
}
