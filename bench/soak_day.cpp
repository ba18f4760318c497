// A day on air, compressed: the whole program (music window, time-priority window, timing
// window) on the real GStreamer graph. The music window plays a list of 3-second files with a
// 1-second cut; once each song is heard the operator drags its position slider to its change
// point, so songs hand over as fast as the graph opens them. The timing window reads a timing
// file with a "Music" event at every full minute and an "Ads" event at every half minute, on a
// clock that runs one second every `--second` ms (a minute then takes about as long as an
// insert of two ads and the way back to the music); now and then the ads list is empty. Every
// graph is watched: any stretch longer than the music's transition time in which no deck is
// heard (running, not at its end, fader above the bottom) is counted and printed with the
// events that led to it.
//
// Prints resident memory, threads and open descriptors at the start and every 1,000
// hand-overs, and the growth after the first 1,000. Of the descriptors, those on the day's
// files (sound files, lists) are shown apart: how many are open at a moment depends on which
// graphs hold a file just then, so they come and go; the others must stay flat.
//
//   soak_day [--handovers N] [--inserts N] [--second MS]   (defaults 10000, 200, 60)
#include "app/Forms.h"
#include "bench/BenchSupport.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/TimeFormat.h"
#include "timing/TimingFile.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace {

using tunora::bench::ProcessUsage;
using tunora::bench::processUsage;

QElapsedTimer runClock;

// What happened lately, to show what led to a silent stretch.
std::deque<QString> recent;
void note(const QString &what)
{
    recent.push_back(QStringLiteral("%1 ms  %2").arg(runClock.elapsed(), 8).arg(what));
    if (recent.size() > 60)
        recent.pop_front();
}

// A GStreamer graph that remembers whether it is running and at what volume, so the soak
// can tell whether anything is heard.
class WatchedGraph : public tunora::MediaGraph
{
public:
    static inline std::set<WatchedGraph *> all;

    WatchedGraph() : m_graph(std::make_unique<tunora::GstMediaGraph>()) { all.insert(this); }
    ~WatchedGraph() override { all.erase(this); }

    // The graph as the soak sees it, for the report of a silent stretch.
    QString describe()
    {
        const std::optional<double> at = m_graph->position();
        return QStringLiteral("%1: %2, volume %3, position %4 of %5")
            .arg(m_name, m_running ? QStringLiteral("running") : QStringLiteral("halted"))
            .arg(m_volume)
            .arg(at ? QString::number(*at, 'f', 3) : QStringLiteral("unknown"))
            .arg(m_graph->duration().value_or(-1), 0, 'f', 3);
    }

    bool heard()
    {
        if (!m_running || m_volume <= -DeckWindow::FaderMax * DeckWindow::FaderMax)
            return false;
        const std::optional<double> at = m_graph->position();
        const std::optional<double> length = m_graph->duration();
        return at && length && *at < *length - 0.02;
    }

    bool renderFile(const QString &path) override
    {
        m_running = false;
        m_name = path.section(u'/', -1);
        return m_graph->renderFile(path);
    }
    bool run() override
    {
        const bool ok = m_graph->run();
        m_running = ok;
        return ok;
    }
    bool pause() override
    {
        m_running = false;
        return m_graph->pause();
    }
    bool stop() override
    {
        m_running = false;
        return m_graph->stop();
    }
    std::optional<double> duration() override { return m_graph->duration(); }
    std::optional<double> position() override { return m_graph->position(); }
    bool setPosition(double seconds) override { return m_graph->setPosition(seconds); }
    std::optional<double> rate() override { return m_graph->rate(); }
    bool setRate(double rate) override { return m_graph->setRate(rate); }
    std::optional<int32_t> volume() override { return m_graph->volume(); }
    bool setVolume(int32_t hundredthsDb) override
    {
        m_volume = hundredthsDb;
        return m_graph->setVolume(hundredthsDb);
    }
    std::optional<int32_t> balance() override { return m_graph->balance(); }
    bool setBalance(int32_t hundredthsDb) override { return m_graph->setBalance(hundredthsDb); }
    QStringList outputNames() override { return m_graph->outputNames(); }

private:
    std::unique_ptr<tunora::GstMediaGraph> m_graph;
    bool m_running = false;
    int32_t m_volume = 0;
    QString m_name;
};

bool anyDeckHeard()
{
    for (WatchedGraph *graph : WatchedGraph::all)
        if (graph->heard())
            return true;
    return false;
}

void noteGraphs()
{
    for (WatchedGraph *graph : WatchedGraph::all)
        note(QStringLiteral("  graph %1").arg(graph->describe()));
}

bool writeList(const QString &path, const QStringList &files)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &name : files)
        file.write(name.toUtf8() + "\r\n");
    return file.error() == QFile::NoError;
}

// Open descriptors on the files the soak made: sound files, lists, the timing file.
QString dayFolder;
long descriptorsOnDayFiles()
{
    long count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd :
         fds.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (fd.symLinkTarget().startsWith(dayFolder + u'/'))
            ++count;
    }
    return count;
}

struct Usage
{
    ProcessUsage process;
    // Resident memory of the process's own (anonymous) pages and of mapped files: the latter
    // grows as rarely run library code is first paged in, which is not a leak.
    long rssAnonKb = 0;
    long rssFileKb = 0;
    long dayFileFds = 0;
    // The allocator's view, all arenas together: what is handed out, and what it holds free.
    long heapInUseKb = 0;
    long heapFreeKb = 0;
};

Usage usage()
{
    Usage u;
    u.dayFileFds = descriptorsOnDayFiles();
    u.process = processUsage();
    u.rssAnonKb = tunora::bench::procStatusValue("RssAnon");
    u.rssFileKb = tunora::bench::procStatusValue("RssFile");
    const struct mallinfo2 heap = mallinfo2();
    u.heapInUseKb = long((heap.uordblks + heap.hblkhd) / 1024);
    u.heapFreeKb = long(heap.fordblks / 1024);
    return u;
}

void print(const char *when, long handovers, long inserts, long silent, const Usage &u)
{
    std::printf("%-10s hand-overs %6ld  inserts %4ld  silent %3ld  RSS %8ld kB (anon %ld, files "
                "%ld)  heap in use %7ld kB, free %6ld kB  threads %3ld  open fds %4ld (%ld on the "
                "day's files)  %6.0f s\n",
                when, handovers, inserts, silent, u.process.rssKb, u.rssAnonKb, u.rssFileKb,
                u.heapInUseKb, u.heapFreeKb, u.process.threads, u.process.fds, u.dayFileFds,
                runClock.elapsed() / 1000.0);
    std::fflush(stdout);
}

// Least-squares slope of readings against hand-overs, per 1,000 hand-overs.
double slopePerThousand(const std::vector<std::pair<long, long>> &readings)
{
    const double n = double(readings.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[x, y] : readings) {
        sx += double(x);
        sy += double(y);
        sxx += double(x) * double(x);
        sxy += double(x) * double(y);
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : 1000.0 * (n * sxy - sx * sy) / d;
}

long option(int argc, char **argv, const char *name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atol(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    tunora::bench::useHeadlessDefaults();
    QApplication app(argc, argv);
    const long targetHandovers = option(argc, argv, "--handovers", 10000);
    const long targetInserts = option(argc, argv, "--inserts", 200);
    const long secondMs = option(argc, argv, "--second", 60);
    const long warmUp = std::min<long>(1000, targetHandovers / 2);

    QTemporaryDir dir;
    dayFolder = QFileInfo(dir.path()).canonicalFilePath();
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    tunora::installGstMediaGraph();
    // Each watched graph wraps a GStreamer one, which takes files opened ahead as the program
    // does.
    tunora::setMediaGraphFactory([] { return std::make_unique<WatchedGraph>(); },
                                 &tunora::GstMediaGraph::prepare);

    // Two music lists, two ads lists and an empty one, and a day of events.
    QStringList music[2];
    for (int i = 0; i < 8; ++i) {
        const QString path = dir.filePath(QStringLiteral("music%1.wav").arg(i));
        if (!tunora::test::writeSineWav(path, 3.0, 44100, 2, 220.0 + 40.0 * i))
            return 1;
        music[i % 2].append(path);
    }
    // Longer than the transition, so that each plays until its change point.
    const QString ad1 = dir.filePath(QStringLiteral("ad1.wav"));
    const QString ad2 = dir.filePath(QStringLiteral("ad2.wav"));
    if (!tunora::test::writeSineWav(ad1, 2.0, 44100, 2, 880.0) ||
        !tunora::test::writeSineWav(ad2, 3.0, 44100, 2, 990.0))
        return 1;
    const QString musicList[2] = {dir.filePath(QStringLiteral("musicA.m3u")),
                                  dir.filePath(QStringLiteral("musicB.m3u"))};
    const QString adsList[3] = {dir.filePath(QStringLiteral("ads1.m3u")),
                                dir.filePath(QStringLiteral("ads2.m3u")),
                                dir.filePath(QStringLiteral("empty.m3u"))};
    if (!writeList(musicList[0], music[0]) || !writeList(musicList[1], music[1]) ||
        !writeList(adsList[0], {ad1}) || !writeList(adsList[1], {ad1, ad2}) ||
        !writeList(adsList[2], {}))
        return 1;
    QList<TimingEvent> events;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QTime at(minute / 60, minute % 60);
        events.append(
            {TimeFormat::format(at, true), musicList[minute % 2], QStringLiteral("Music")});
        // Every seventh ads list is empty.
        events.append({TimeFormat::format(at.addSecs(30), true),
                       adsList[minute % 7 == 3 ? 2 : minute % 2], QStringLiteral("Ads")});
    }
    const QString timingPath = dir.filePath(QStringLiteral("day.tmg"));
    QString error;
    if (!TimingFile::write(timingPath, events, error)) {
        std::fprintf(stderr, "cannot write the timing file: %s\n", qPrintable(error));
        return 1;
    }

    long handovers = 0, inserts = 0, adsPlayed = 0, returns = 0, failedOpens = 0;
    long silentStretches = 0;
    qint64 longestSilence = 0;
    {
        Forms windows;
        frmPlayer &m = windows.player();
        frmPlayer2 &p = windows.player2();
        frmTiming &t = windows.timing();
        m.show();
        p.show();
        t.show();

        QDateTime fakeNow(QDate::currentDate(), QTime(6, 0, 0));
        t.clock().setSource([&] { return fakeNow; });
        if (!t.OpenEventList(timingPath))
            return 1;
        t.PreLoadTime = 1;

        m.hscVolume->setValue(80);
        m.setTransitionTime(1);
        m.setTransitionType(4);
        p.hscVolume->setValue(64);
        p.setTransitionTime(1);
        p.setTransitionType(0);
        p.chkWaitForSong->setChecked(false);
        p.chkPlayOverMusic->setChecked(false);
        m.OpenFile(musicList[0], true, 0);

        m.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
            if (!error.isEmpty()) {
                ++failedOpens;
                note(QStringLiteral("music: failed open: %1").arg(error));
            } else if (!line.isEmpty()) {
                ++handovers;
                note(QStringLiteral("music: starts row %1 %2")
                         .arg(m.ItemPlaying)
                         .arg(line.section(u'/', -1)));
            }
        };
        p.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
            if (!error.isEmpty()) {
                ++failedOpens;
                note(QStringLiteral("ads: failed open: %1").arg(error));
            } else if (!line.isEmpty()) {
                ++adsPlayed;
                note(QStringLiteral("ads: starts %1").arg(line.section(u'/', -1)));
            }
        };

        runClock.start();
        print("start", 0, 0, 0, usage());
        m.btnPlay_Click();

        Usage base;
        // From the warm-up on: (hand-overs, resident kB) and (hand-overs, anonymous kB).
        std::vector<std::pair<long, long>> rssReadings, anonReadings;
        long nextPrint = 1000;
        qint64 nextSecondAt = secondMs;
        qint64 lastHeard = 0;
        bool wasHeard = true;
        bool silenceShown = false;
        int lastInsertReady = 0, lastGoingBack = 0;
        long musicScrubbed = -1;
        qint64 lastTickCall = 0;
        // The loop sleeps until GStreamer or a timer has something for it, and looks at the
        // graphs every 2 ms.
        QTimer look;
        look.setTimerType(Qt::PreciseTimer);
        look.start(2);
        while (handovers < targetHandovers || inserts < targetInserts) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const qint64 now = runClock.elapsed();

            if (now >= nextSecondAt) {
                nextSecondAt += secondMs;
                fakeNow = fakeNow.addSecs(1);
                const int second = fakeNow.time().second();
                if (second == 59 || second == 29)
                    note(QStringLiteral("clock %1: event due").arg(fakeNow.time().toString()));
                t.Timer1_Timer();
            }

            if (p.InsertReady != lastInsertReady) {
                note(QStringLiteral("insert state %1 -> %2")
                         .arg(lastInsertReady)
                         .arg(p.InsertReady));
                if (p.InsertReady == 2)
                    ++inserts;
                lastInsertReady = p.InsertReady;
            }
            if (p.GoingBackToMusic != lastGoingBack) {
                note(QStringLiteral("back to music %1 -> %2")
                         .arg(lastGoingBack)
                         .arg(p.GoingBackToMusic));
                if (p.GoingBackToMusic == 0)
                    ++returns;
                lastGoingBack = p.GoingBackToMusic;
            }

            // The operator skips to the change point of each song once it is heard, while no
            // insert is under way.
            const bool insertUnderWay =
                p.InsertReady != 0 || p.GoingBackToMusic != 0 || p.CurrentStatus != 0;
            if (!insertUnderWay && m.CurrentStatus == 1 && musicScrubbed != handovers &&
                anyDeckHeard()) {
                musicScrubbed = handovers;
                m.hscPosition->setValue(2);
                m.tmrPosition_Timer();
                lastTickCall = now;
            } else if (!insertUnderWay && m.CurrentStatus == 1 && musicScrubbed == handovers &&
                       now - lastTickCall >= 10) {
                // The graph may still read the position before the seek: the next look at
                // it need not wait for the window's own tick, 100 ms away.
                m.tmrPosition_Timer();
                lastTickCall = now;
            }

            const bool heard = anyDeckHeard();
            if (heard) {
                const qint64 gap = now - lastHeard;
                if (!wasHeard && gap > 1000 * qint64(m.TransitionTime)) {
                    ++silentStretches;
                    longestSilence = std::max(longestSilence, gap);
                    std::printf("silent for %lld ms, ending at %lld ms; what led to it:\n",
                                static_cast<long long>(gap), static_cast<long long>(now));
                    for (const QString &line : recent)
                        std::printf("    %s\n", qPrintable(line));
                    std::fflush(stdout);
                }
                lastHeard = now;
                silenceShown = false;
            } else if (wasHeard) {
                note(QStringLiteral("nothing heard (music status %1, ads status %2)")
                         .arg(m.CurrentStatus)
                         .arg(p.CurrentStatus));
            } else if (!silenceShown && now - lastHeard > 1000 * qint64(m.TransitionTime)) {
                silenceShown = true;
                note(QStringLiteral("still nothing heard; the graphs:"));
                noteGraphs();
            }
            wasHeard = heard;

            if (handovers >= nextPrint) {
                const Usage u = usage();
                if (nextPrint == warmUp || (warmUp < 1000 && base.process.rssKb == 0))
                    base = u;
                print("", handovers, inserts, silentStretches, u);
                if (base.process.rssKb != 0) {
                    rssReadings.emplace_back(handovers, u.process.rssKb);
                    anonReadings.emplace_back(handovers, u.rssAnonKb);
                }
                nextPrint += 1000;
            }
            if (base.process.rssKb == 0 && handovers >= warmUp)
                base = usage();
        }
        const Usage end = usage();
        print("end", handovers, inserts, silentStretches, end);
        std::printf("%ld hand-overs, %ld inserts (%ld ads played, %ld returns to the music), "
                    "%ld failed opens, %lld fake minutes in %.0f s\n",
                    handovers, inserts, adsPlayed, returns, failedOpens,
                    static_cast<long long>(QTime(6, 0).secsTo(fakeNow.time()) / 60),
                    runClock.elapsed() / 1000.0);
        std::printf("growth after %ld hand-overs: RSS %+ld kB (anon %+ld, files %+ld; heap in use "
                    "%+ld kB, free in the heap %+ld kB), threads %+ld, open fds %+ld (%+ld on the "
                    "day's files, %+ld others)\n",
                    warmUp, end.process.rssKb - base.process.rssKb, end.rssAnonKb - base.rssAnonKb,
                    end.rssFileKb - base.rssFileKb, end.heapInUseKb - base.heapInUseKb,
                    end.heapFreeKb - base.heapFreeKb, end.process.threads - base.process.threads,
                    end.process.fds - base.process.fds, end.dayFileFds - base.dayFileFds,
                    (end.process.fds - end.dayFileFds) - (base.process.fds - base.dayFileFds));
        rssReadings.emplace_back(handovers, end.process.rssKb);
        anonReadings.emplace_back(handovers, end.rssAnonKb);
        std::printf("slope after %ld hand-overs (least squares over %zu readings): RSS %+.1f kB, "
                    "anon %+.1f kB per 1,000 hand-overs\n",
                    warmUp, rssReadings.size(), slopePerThousand(rssReadings),
                    slopePerThousand(anonReadings));
        std::printf("silent stretches longer than the transition: %ld (longest %lld ms)\n",
                    silentStretches, static_cast<long long>(longestSilence));
        m.btnStop_Click();
        p.btnStop_Click();
    }
    print("closed", handovers, inserts, silentStretches, usage());
    return silentStretches == 0 ? 0 : 2;
}
