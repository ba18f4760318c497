#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCloseEvent;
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
// A main window's close event: accepted at once while the program is ending, otherwise
// accepted unless the window's Form_Unload sets Cancel.
void handleMainWindowClose(QCloseEvent *event, const std::function<void(int16_t &)> &formUnload);

// The online help page on the product's web site, whose host is a setting; empty when
// the setting holds no usable host name.
QString onlineHelpUrl();
// Hands the help page to the desktop; a failure is not reported.
void openOnlineHelp();

} // namespace tunora
