#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program as a whole: its command line, the closing of a main window, and the online
// help page.
namespace tunora {

// The command line as one name: every argument joined with blanks. It is not split again,
// so blanks stay part of the name.
QString commandLineText(const QStringList &arguments);
// What the deck windows open at start-up; empty unless main sets it.
QString commandLine();
void setCommandLine(const QString &text);

// Closing any of the three main windows: stores the music window's, the time-priority
// window's and the timing window's settings, then asks "Exit Program ?". On Yes the
// program ends and true is returned; on No nothing else happens and false is returned.
bool closeMainWindow(QWidget *window);

// The online help page on the product's web site, whose host is a setting; empty when
// the setting holds no usable host name.
QString onlineHelpUrl();
// Hands the help page to the desktop; a failure is not reported.
void openOnlineHelp();

} // namespace tunora
