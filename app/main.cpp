#include "app/Forms.h"
#include "app/Program.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/shell/ApplicationFont.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunora"));
    tunora::setApplicationFont();
    tunora::installGstMediaGraph();
    tunora::setCommandLine(tunora::commandLineText(QApplication::arguments().mid(1)));

    Forms windows;
    // The music window's start-up brings up the whole program, the other two main windows
    // included; it shows itself last.
    windows.player().show();
    return QApplication::exec();
}
