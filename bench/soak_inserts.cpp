// Soak run of the insert control on the real GStreamer graph: the music window plays a list
// of 2-second files (cut from one to the next) while the time-priority window inserts two short
// files (1 and 2 s) over and over: Prepare Insert with a short preload, the count-down, the insert
// fade, the inserts playing through and the automatic return to the music, all on the windows' own
// timers. After every cycle the music must come back playing at its level. Prints that and
// the resident memory every 50 cycles.
//
//   soak_inserts [cycles]   (default 200)
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using tunora::bench::residentKb;

// Runs the event loop until `done` holds or `ms` pass; true when it held.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool musicAtItsLevel(frmPlayer &m)
{
    Player *player = m.Players[m.ChannelPlaying & 1].get();
    const int fader = m.vscVolume[m.ChannelPlaying & 1]->value();
    return m.CurrentStatus == 1 && player && fader == DeckWindow::FaderMax - m.hscVolume->value() &&
           player->Volume() == -(fader * fader);
}

} // namespace

int main(int argc, char *argv[])
{
    tunora::bench::useHeadlessDefaults();
    QApplication app(argc, argv);
    const long cycles = argc > 1 ? std::atol(argv[1]) : 200;

    QTemporaryDir dir;
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    tunora::installGstMediaGraph();

    long failures = 0;
    long baseRss = 0;
    {
        Forms windows;
        frmPlayer &m = windows.player();
        frmPlayer2 &p = windows.player2();
        for (int i = 1; i <= 4; ++i)
            if (!tunora::bench::addTone(m, dir.filePath(QStringLiteral("music%1.wav").arg(i)), 2.0,
                                        220.0 * i))
                return 1;
        if (!tunora::bench::addTone(p, dir.filePath(QStringLiteral("ad1.wav")), 1.0, 880.0) ||
            !tunora::bench::addTone(p, dir.filePath(QStringLiteral("ad2.wav")), 2.0, 990.0))
            return 1;
        m.hscVolume->setValue(80);
        // Songs this short are always in a transition; a cut puts each one at the level
        // at once.
        m.setTransitionTime(1);
        m.setTransitionType(4);
        p.hscVolume->setValue(64);
        p.setTransitionTime(1);
        p.setTransitionType(0);
        p.chkWaitForSong->setChecked(false);
        p.chkPlayOverMusic->setChecked(false);
        windows.timing().PreLoadTime = 1;

        m.btnPlay_Click();
        runUntil([&] { return musicAtItsLevel(m); }, 5000);
        std::printf("start      RSS %8ld kB\n", residentKb());

        QElapsedTimer clock;
        clock.start();
        for (long cycle = 1; cycle <= cycles; ++cycle) {
            p.cmdPrepareInsert_Click();
            const bool returned =
                runUntil([&] { return p.GoingBackToMusic == 1; }, 10000) &&
                runUntil([&] { return p.GoingBackToMusic == 0 && !p.tmrTransition3->isActive(); },
                         10000);
            // The music may be at a hand-over of its own when the return ends.
            const bool back = returned && runUntil([&] { return musicAtItsLevel(m); }, 5000);
            if (!back) {
                ++failures;
                std::printf("cycle %4ld: music NOT back (status %d, fader %d, level %d)\n", cycle,
                            m.CurrentStatus, m.vscVolume[m.ChannelPlaying & 1]->value(),
                            m.hscVolume->value());
            }
            if (cycle == 1)
                baseRss = residentKb();
            if (cycle % 50 == 0 || cycle == cycles) {
                std::printf(
                    "cycle %4ld: music %s at its level, RSS %8ld kB (%+ld kB since cycle 1)\n",
                    cycle, back ? "playing" : "NOT playing", residentKb(), residentKb() - baseRss);
                std::fflush(stdout);
            }
        }
        std::printf("%ld cycles in %.1f s, music not back %ld times, RSS growth %+ld kB\n", cycles,
                    clock.elapsed() / 1000.0, failures, residentKb() - baseRss);
        m.btnStop_Click();
        p.btnStop_Click();
    }
    std::printf("closed     RSS %8ld kB\n", residentKb());
    return failures == 0 ? 0 : 2;
}
