// Stand-ins for procedures that belong to other parts of the deck windows: each one is
// removed from here when its real definition lands in that part's own file. They do only
// what the song engine needs to play a list end to end.
#include "decks/DeckWindow.h"
#include "decks/frmPlayer2.h"

#include <QLabel>
#include <QSlider>
#include <QTimer>

// Start-up stand-in: the settings' defaults for the master level and transition time.
void DeckWindow::Form_Load()
{
    Players[1] = std::make_unique<Player>();
    hscVolume->setValue(64);
    TransitionTime = 1;
    setUpColumns();
    PlayText = QStringLiteral("Play");
    StopText = QStringLiteral("Stop");
    PauseText = QStringLiteral("Pause");
    lblStatus->setText(StopText);
}
