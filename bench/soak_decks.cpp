// Soak run of the music window on the real GStreamer graph: a list of 1-second files with a
// 1-second transition time, so every position tick hands over to the next song. Prints the
// process's resident memory, threads and open descriptors before and after.
//
//   soak_decks [hand-overs]   (default 2000)
#include "app/Forms.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/AudioFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

struct Usage
{
    long rssKb = 0;
    long threads = 0;
    long fds = 0;
};

Usage usage()
{
    Usage u;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                u.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("Threads:"))
                u.threads = line.mid(8).trimmed().toLong();
        }
    }
    u.fds = QDir(QStringLiteral("/proc/self/fd"))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                .size();
    return u;
}

void print(const char *when, long handovers, const Usage &u)
{
    std::printf("%-10s hand-overs %6ld  RSS %8ld kB  threads %3ld  open fds %4ld\n", when,
                handovers, u.rssKb, u.threads, u.fds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TUNORA_AUDIO_SINK"))
        qputenv("TUNORA_AUDIO_SINK", "fakesink sync=true");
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
            if (!tunora::test::writeSineWav(path, 1.0, 44100, 2, 220.0 * i)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            auto *item = new QTreeWidgetItem(w.lstClipList);
            item->setText(DeckWindow::ColLocation, path);
        }
        w.TransitionTime = 1;
        long errors = 0;
        w.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
            if (!error.isEmpty())
                ++errors;
            else if (!line.isEmpty())
                ++handovers;
        };

        print("start", handovers, usage());
        QElapsedTimer clock;
        clock.start();
        Usage base;
        long lastPrinted = -1;
        w.btnPlay_Click();
        while (handovers < target + warmUp) {
            if (handovers == warmUp && base.rssKb == 0) {
                base = usage();
                print("warmed up", handovers, base);
                lastPrinted = handovers;
            } else if (handovers > warmUp && handovers % 500 == 0 && handovers != lastPrinted) {
                print("", handovers, usage());
                lastPrinted = handovers;
            }
            // Let the transition timer and the pipelines' messages run between ticks.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            w.tmrPosition_Timer();
        }
        const Usage end = usage();
        print("end", handovers, end);
        std::printf("%ld hand-overs in %.1f s, %ld failed opens\n", handovers - warmUp,
                    clock.elapsed() / 1000.0, errors);
        std::printf("growth after warm-up: RSS %+ld kB, threads %+ld, open fds %+ld\n",
                    end.rssKb - base.rssKb, end.threads - base.threads, end.fds - base.fds);
        w.btnStop_Click();
    }
    print("closed", handovers, usage());
    return 0;
}
