#include "app/Forms.h"
#include "platform/mediagraph/GstMediaGraph.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunora"));
    tunora::installGstMediaGraph();

    Forms windows;
    QMainWindow placeholder;
    placeholder.setWindowTitle(QStringLiteral("Tunora Broadcast"));
    placeholder.show();
    return QApplication::exec();
}
