/*
 * Builds the music window from its layout values and adds a button that shows the now-playing
 * window. The overrides plug into the shared deck flow. When the list runs out it is reshuffled.
 * Each song's tags and length go to the now-playing window. When a song is due, the time-priority
 * window's InsertReady chooses between starting an insert, a transition or stepping ItemPlaying.
 */
#include "decks/frmPlayer.h"

#include "app/Forms.h"
#include "decks/WrappingPushButton.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Twips.h"
#include "tools/frmLive365.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

DeckDesign musicDesign()
{
    DeckDesign design;
    design.caption = QStringLiteral("Tunora Broadcast Music");
    design.listTop = 0;
    design.innerHeight = 6495;
    design.spinTransitionMin = 1;
    design.spinTransitionStart = 100;
    design.statusTitRect = QRect(1800, 2010, 615, 195);
    design.statusRect = QRect(2520, 1920, 885, 360);
    design.transitionTypeTop = 2880;
    design.optTransitionTop = 3135;
    return design;
}

} // namespace

frmPlayer::frmPlayer(QWidget *parent) : DeckWindow(musicDesign(), parent)
{
    createStartupControls();
    auto *live365 = new WrappingPushButton(QStringLiteral("PlayingNow Live365"), Picture1);
    live365->setGeometry(tunora::twipsRect(1320, 3600, 1125, 480));
    live365->setFaceColour(QColor(0x80, 0x80, 0xff));
    cmdLive365id3 = live365;
    connect(cmdLive365id3, &QPushButton::clicked, this, [this] { cmdLive365id3_Click(); });
}

void frmPlayer::cmdLive365id3_Click()
{
    frmLive365 &window = forms().live365();
    window.show();
    window.raise();
    window.activateWindow();
}

// Paths of four characters or fewer come back unchanged. Longer paths keep the text after
// whichever slash or backslash comes last, so "C:\Music/a.mp3" gives "a.mp3"; a path with neither
// separator comes back whole.
QString frmPlayer::NowPlayingFileName(const QString &path)
{
    if (path.size() <= 4)
        return path;
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

void frmPlayer::listRanOut()
{
    mnuRandomOrder_Click();
    // Set after the reshuffle, so the list starts over instead of ending.
    ItemPlaying = 0;
}

void frmPlayer::nowPlayingHandOff(QTreeWidgetItem *item, double length)
{
    // The first song load loads the window, hidden.
    frmLive365 &live = forms().live365();
    if (item) {
        live.txtTitle->setName(item->text(ColTitle));
        live.txtArtist->setText(item->text(ColArtist));
        live.txtAlbum->setText(item->text(ColCd));
    }
    // The length is cut to whole seconds. It is set and the tags sent even with no item, so the
    // previous title, artist, album and file name go out again.
    live.txtSeconds->setText(QString::number(static_cast<int64_t>(length)));
    if (item)
        live.txtFilename->setName(NowPlayingFileName(item->text(ColLocation)));
    live.cmdSendId3Tags_Click();
}

void frmPlayer::cueSongToResume()
{
    // Acts only when CurrentStatus is 2 and the list has rows, and only when the current deck
    // exists but has no file name or no positive duration.
    if (CurrentStatus != 2 || rowCount() == 0)
        return;
    const Player *player = currentPlayer();
    if (!player || (!player->FileName().isEmpty() && player->Duration() > 0))
        return;
    const int next = int(ItemPlaying) + 1;
    // With 5 rows and ItemPlaying 5, next is 6, out of range, so row 1 is cued.
    QTreeWidgetItem *item = row(next >= 1 && next <= rowCount() ? next : 1);
    lstClipList->setCurrentItem(item, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    item->setSelected(true);
    mnuCueSelectedItem_Click();
    LogOnResume = true;
}

void frmPlayer::resumeCurrentDeck()
{
    // Cued first, so the base resume finds a song on the deck.
    cueSongToResume();
    DeckWindow::resumeCurrentDeck();
}

void frmPlayer::showInsertCountDown()
{
    frmPlayer2 &player2 = forms().player2();
    // Copies the time left only while an insert is armed.
    if (player2.InsertReady == 1)
        player2.lblCountDown[0]->setText(lblTimeLeft->text());
}

void frmPlayer::songDue()
{
    frmPlayer2 &player2 = forms().player2();
    // Armed: the insert starts, then InsertReady is read again below. Idle: a plain transition.
    if (player2.InsertReady == 1) {
        player2.cmdInsertNow_Click();
    } else if (player2.InsertReady == 0) {
        DoTransition();
        return;
    }
    // An insert fading in over the music leaves the music's own hand-over alone: held, the
    // song would run out of sound in the middle of its transition.
    if (player2.InsertReady == 2 && player2.PlayOverMusic != 0)
        DoTransition();
    else
        stepItemPlaying(-1);
}

void frmPlayer::nothingCouldPlay()
{
    // Trying on would only fill the log: the window stops and says why. A song still fading
    // out on the other deck fades to its end.
    if (Player *player = currentPlayer())
        player->StopFile();
    showStatus(0, StopText);
    showNothingCouldPlay();
}
