#include "decks/frmPlayer.h"

#include "app/Forms.h"
#include "decks/frmPlayer2.h"

#include <QItemSelectionModel>
#include <QLabel>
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
}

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
    ItemPlaying = 0;
}

// The now-playing window does not exist yet, so the song's details have nowhere to go.
void frmPlayer::nowPlayingHandOff(QTreeWidgetItem *, double) {}

void frmPlayer::cueSongToResume()
{
    if (CurrentStatus != 2 || rowCount() == 0)
        return;
    const Player *player = currentPlayer();
    if (!player || (!player->FileName().isEmpty() && player->Duration() > 0))
        return;
    const int next = int(ItemPlaying) + 1;
    QTreeWidgetItem *item = row(next >= 1 && next <= rowCount() ? next : 1);
    lstClipList->setCurrentItem(item, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    item->setSelected(true);
    mnuCueSelectedItem_Click();
    LogOnResume = true;
}

void frmPlayer::resumeCurrentDeck()
{
    cueSongToResume();
    DeckWindow::resumeCurrentDeck();
}

void frmPlayer::showInsertCountDown()
{
    frmPlayer2 &player2 = forms().player2();
    if (player2.InsertReady == 1)
        player2.lblCountDown[0]->setText(lblTimeLeft->text());
}

void frmPlayer::songDue()
{
    frmPlayer2 &player2 = forms().player2();
    if (player2.InsertReady == 1) {
        player2.cmdInsertNow_Click();
        stepItemPlaying(-1);
    } else if (player2.InsertReady == 0) {
        DoTransition();
    } else {
        stepItemPlaying(-1);
    }
}
