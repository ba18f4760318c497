// Starts the servers a test may start (an X desktop with its window manager, a sound
// server) as the tests start them, prints their process ids on one line and waits to be
// ended. The servers' lifetime test ends it as a test program may end, killed or crashed,
// and looks whether the servers went with it.
#include "support/DesktopSession.h"
#include "support/PulseServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tunora::test::DesktopSession desktop;
    tunora::test::PulseServer sound;
    QString ids;
    if (desktop.start())
        ids += QStringLiteral("%1 %2 ")
                   .arg(desktop.serverProcessId())
                   .arg(desktop.windowManagerProcessId());
    else
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(desktop.notAvailableReason()));
    if (sound.start())
        ids += QString::number(sound.processId());
    else
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(sound.notAvailableReason()));
    std::printf("%s\n", qPrintable(ids.trimmed()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
