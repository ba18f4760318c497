/*
 * Builds the time-priority window from its layout values, adding the countdown label, the insert
 * strip and the Help menu, and decides what happens when a song is due.
 */
#include "decks/frmPlayer2.h"

#include "platform/shell/Twips.h"

#include <QAction>
#include <QLabel>

namespace {

DeckDesign timePriorityDesign()
{
    DeckDesign design;
    design.caption = QStringLiteral("Tunora Broadcast - Time Priority");
    design.listTop = 840;
    design.innerHeight = 7200;
    design.spinTransitionMin = 0;
    design.spinTransitionStart = 1;
    design.statusTitRect = QRect(1800, 1920, 675, 195);
    design.statusRect = QRect(2520, 1830, 885, 360);
    design.transitionTypeTop = 3000;
    design.optTransitionTop = 3255;
    design.showOptionsTop = 3960;
    design.calculateRect = QRect(2640, 3720, 1020, 480);
    design.totalsTop = 3720;
    return design;
}

} // namespace

frmPlayer2::frmPlayer2(QWidget *parent) : DeckWindow(timePriorityDesign(), parent)
{
    lblCountDown[0] = new QLabel(centralWidget());
    lblCountDown[0]->setGeometry(tunora::twipsRect(4605, 480, 855, 345));
    createInsertControls();
    mnuLogFolder->setText(QStringLiteral("Setup Log &Folder"));
    createStartupControls();
}

void frmPlayer2::songDue()
{
    // ItemPlaying one past the last row means the list is done: with 4 rows and ItemPlaying 5,
    // Back To Music runs if playing (status 1). Otherwise a transition runs only while playing
    // with no return to music under way.
    if (ItemPlaying - 1 == rowCount()) {
        if (CurrentStatus == 1)
            cmdBackToMusic_Click();
    } else if (GoingBackToMusic == 0 && CurrentStatus == 1) {
        DoTransition();
    }
}
