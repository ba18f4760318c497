// Soak run of the music window on the real GStreamer graph: a list of 1-second files with a
// 1-second transition time, so every position tick hands over to the next song. Prints the
// process's resident memory, threads and open descriptors before and after.
//
//   soak_decks [hand-overs]   (default 2000)
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using tunora::bench::ProcessUsage;
using tunora::bench::processUsage;

void print(const char *when, long handovers, const ProcessUsage &u)
{
    std::printf("%-10s hand-overs %6ld  RSS %8ld kB  threads %3ld  open fds %4ld\n", when,
                handovers, u.rssKb, u.threads, u.fds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    tunora::bench::useHeadlessDefaults();
    QApplication app(argc, argv);
    const long target = argc > 1 ? std::atol(argv[1]) : 2000;
    const long warmUp = 50;

    QTemporaryDir dir;
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    tunora::installGstMediaGraph();

    long handovers = 0;
    {
        Forms windows;
        frmPlayer &w = windows.player();
        for (int i = 1; i <= 4; ++i) {
            const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(i));
            if (!tunora::bench::addTone(w, path, 1.0, 220.0 * i))
                return 1;
        }
        w.TransitionTime = 1;
        long errors = 0;
        w.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
            if (!error.isEmpty())
                ++errors;
            else if (!line.isEmpty())
                ++handovers;
        };

        print("start", handovers, processUsage());
        QElapsedTimer clock;
        clock.start();
        ProcessUsage base;
        long lastPrinted = -1;
        w.btnPlay_Click();
        while (handovers < target + warmUp) {
            if (handovers == warmUp && base.rssKb == 0) {
                base = processUsage();
                print("warmed up", handovers, base);
                lastPrinted = handovers;
            } else if (handovers > warmUp && handovers % 500 == 0 && handovers != lastPrinted) {
                print("", handovers, processUsage());
                lastPrinted = handovers;
            }
            // Let the transition timer and the pipelines' messages run between ticks.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            w.tmrPosition_Timer();
        }
        const ProcessUsage end = processUsage();
        print("end", handovers, end);
        std::printf("%ld hand-overs in %.1f s, %ld failed opens\n", handovers - warmUp,
                    clock.elapsed() / 1000.0, errors);
        std::printf("growth after warm-up: RSS %+ld kB, threads %+ld, open fds %+ld\n",
                    end.rssKb - base.rssKb, end.threads - base.threads, end.fds - base.fds);
        w.btnStop_Click();
    }
    print("closed", handovers, processUsage());
    return 0;
}
