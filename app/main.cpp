#include "app/Forms.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunora"));
    tunora::installGstMediaGraph();

    Forms windows;
    frmPlayer &player = windows.player();
    windows.player2().show();
    player.show();
    return QApplication::exec();
}
