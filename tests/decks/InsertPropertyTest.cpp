// Seeded random runs of the music window and the insert strip: operator actions, timing
// events and time passing on a simulated clock, with the station's invariants checked
// after every step. A failing seed prints itself; TUNORA_INSERT_SEED=<seed> replays it alone,
// TUNORA_INSERT_SEEDS=<count>[*<multiplier>] runs a wider set.
#include "decks/RandomDraw.h"
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"
#include "support/TimerDriver.h"
#include "timing/frmTiming.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using tunora::FakeGraphState;
using RunState = FakeGraphState::Run;

namespace {

constexpr int kSilentFader = DeckWindow::FaderMax;
constexpr int32_t kSilentVolume = -kSilentFader * kSilentFader;
// A position tick and a little more: a song that cannot be opened is passed over at the
// next tick, silent until then.
constexpr int64_t kSilenceGraceMs = 300;

class InsertPropertyTest : public DeckFixture
{
protected:
    // The windows' hooks and signals lead into this object: they go before it does.
    ~InsertPropertyTest() override { windows.reset(); }

    // One run: returns an empty string, or what went wrong and the steps that led there.
    std::string runSeed(uint32_t seed, int steps);

private:
    uint32_t pick(uint32_t n) { return n == 0 ? 0 : uint32_t(rng() % n); }
    bool chance(int percent) { return int(pick(100)) < percent; }

    void setUp(uint32_t seed);
    void step();
    std::string check();
    void fireEvent(const QString &target, const QString &path);
    // An event whose file cannot be read leaves the window it names as it was.
    void fireUnreadableEvent(const QString &target);
    // A drag of music rows starts; or the drag held since then is dropped on the list.
    void startMusicDrag();
    void dropMusicDrag();
    QString writeList(const QString &name, const QStringList &paths);
    void addMusic(const QString &path, double seconds);
    void jumpNearChangePoint(DeckWindow &w);
    // The insert fade is taking the music down: whatever the music does now, it is held
    // when the fade ends.
    bool breakTakesMusic() const { return p->tmrTransition2->isActive() && p->PlayOverMusic == 0; }
    // The time-priority window's own transport buttons.
    void insertTransport();
    void note(const std::string &what);
    void onLog(const QString &line, bool musicWindow);
    int64_t longestFadeMs() const;
    std::string describe();

    std::mt19937 rng;
    std::unique_ptr<TimerDriver> driver;
    frmPlayer *m = nullptr;
    frmPlayer2 *p = nullptr;
    QDateTime clockNow;

    bool operatorSilenced = false;
    int64_t silentSince = -1;
    // Since when a running graph has been unheard, and the longest fade that ran meanwhile.
    struct Unheard
    {
        int64_t since = 0;
        int64_t allowedMs = 0;
    };
    std::map<const FakeGraphState *, Unheard> unheardSince;
    // How many of each graph's calls the checks have looked at.
    std::map<const FakeGraphState *, qsizetype> callsSeen;
    // Whether the graph was given an audible volume since the last check.
    bool heardSinceLastCheck(const FakeGraphState &graph);
    std::set<const FakeGraphState *> logged;
    std::vector<std::shared_ptr<FakeGraphState>> live;
    size_t seen = 0;
    std::string logFault;
    std::map<QTimer *, int> ticksSinceAction;
    std::deque<std::string> recent;
    int stepNumber = 0;
    // Whether a deck of the window runs within 10 dB of the window's master level.
    bool atLevel(DeckWindow &w, int deck);
    // True once a fault has held for longer than the grace; false clears it.
    bool stillFor(const std::string &what, bool fault);
    std::string fadeFault();

    std::map<std::string, int64_t> quietSince;
    const FakeGraphState *strandedMusic = nullptr;
    QStringList musicListA, musicListB, adsFull;
    QString fileA, fileB, fileAdsFull, fileAdsEmpty, fileAdsMissing, fileAdsOver, fileAdsGone,
        fileAdsOverGone, fileAdsFolder, fileFifo, fileMusicUnreadable, fileAdsUnreadable;
    // A fault found inside a step, reported by the next check.
    std::string stepFault;
    // Insert files that failed to open since one last opened or anything was asked.
    std::set<QString> insertFailures;
    bool insertKindChangedInFade = false;
    // Changes of the music list's rows, counted as the list's own drag code counts them.
    quint64 musicListChanges = 0;
    // The context of the list's connections, which end with it.
    QObject listWatch;
    std::unique_ptr<QMimeData> heldDrag;
    quint64 dragStartChanges = 0;
};

void InsertPropertyTest::note(const std::string &what)
{
    std::ostringstream line;
    line << "#" << stepNumber << " t=" << (driver ? driver->now() : 0) << "ms " << what;
    recent.push_back(line.str());
    if (recent.size() > 40)
        recent.pop_front();
}

QString InsertPropertyTest::writeList(const QString &name, const QStringList &paths)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    for (const QString &line : paths)
        file.write(line.toUtf8() + "\r\n");
    return path;
}

void InsertPropertyTest::addMusic(const QString &path, double seconds)
{
    addRow(*m, path, seconds);
}

void InsertPropertyTest::setUp(uint32_t seed)
{
    rng.seed(seed);
    tunora::setRandomDraw([this] { return double(pick(1000000)) / 1000000.0; });
    windows.reset();
    windows = std::make_unique<Forms>();
    m = &windows->player();
    p = &windows->player2();
    QAbstractItemModel *model = m->lstClipList->model();
    const auto changed = [this] { ++musicListChanges; };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &listWatch, changed);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &listWatch, changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &listWatch, changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &listWatch, changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, &listWatch, changed);
    clockNow = QDateTime(QDate(2024, 5, 1), QTime(6, 0, 0));
    operatorSilenced = false;
    silentSince = -1;
    unheardSince.clear();
    callsSeen.clear();
    logged.clear();
    live.clear();
    seen = graphs.graphs().size();
    logFault.clear();
    ticksSinceAction.clear();
    recent.clear();
    stepNumber = 0;

    // Songs of a few seconds to a minute, station identifications among them, so that hand-
    // overs come often; some lists hold a song that cannot be opened.
    const int rows = 3 + int(pick(5));
    for (int i = 1; i <= rows; ++i) {
        const QString path = QStringLiteral("/music/s%1_%2.mp3").arg(seed).arg(i);
        addMusic(path, chance(25) ? 2 + pick(6) : 15 + pick(45));
    }
    musicListA.clear();
    musicListB.clear();
    for (int i = 1; i <= 3; ++i) {
        musicListA << QStringLiteral("/music/a%1_%2.mp3").arg(seed).arg(i);
        graphs.setDuration(musicListA.last(), chance(25) ? 3 + pick(5) : 20 + pick(40));
        musicListB << QStringLiteral("/music/b%1_%2.mp3").arg(seed).arg(i);
        graphs.setDuration(musicListB.last(), 20 + pick(40));
    }
    if (chance(50))
        graphs.setFailing(musicListB[1]);
    adsFull.clear();
    for (int i = 1; i <= 2; ++i) {
        adsFull << QStringLiteral("/ads/e%1_%2.mp3").arg(seed).arg(i);
        graphs.setDuration(adsFull.last(), 3 + pick(15));
    }
    fileA = writeList(QStringLiteral("a%1.m3u").arg(seed), musicListA);
    // An empty line makes a row with no "Location", which a move must keep like any other.
    fileB = writeList(QStringLiteral("b%1.m3u").arg(seed), musicListB + QStringList{QString()});
    fileAdsFull = writeList(QStringLiteral("ads%1.m3u").arg(seed), adsFull);
    fileAdsEmpty = writeList(QStringLiteral("none%1.m3u").arg(seed), {});
    fileAdsMissing = dir.filePath(QStringLiteral("absent%1.m3u").arg(seed));
    // Lists named "mo-..." tick "Play Ads Over Music"; lists of files that are not there; a
    // folder where a list should be.
    fileAdsOver = writeList(QStringLiteral("mo-ads%1.m3u").arg(seed), adsFull);
    const QStringList gone = {QStringLiteral("/ads/gone%1_1.mp3").arg(seed),
                              QStringLiteral("/ads/gone%1_2.mp3").arg(seed)};
    fileAdsGone = writeList(QStringLiteral("gone%1.m3u").arg(seed), gone);
    fileAdsOverGone = writeList(QStringLiteral("mo-gone%1.m3u").arg(seed), gone);
    fileAdsFolder = dir.filePath(QStringLiteral("folder%1.m3u").arg(seed));
    QDir().mkpath(fileAdsFolder);
    fileFifo = dir.filePath(QStringLiteral("fifo%1.m3u").arg(seed));
    if (::mkfifo(QFile::encodeName(fileFifo).constData(), 0600) != 0)
        ADD_FAILURE() << "cannot make the FIFO " << fileFifo.toStdString();
    // Lists without read permission; root reads them all the same. Their songs are theirs
    // alone: a file playing in both windows at once could not be told apart here.
    const auto lockedList = [&](const QString &kind) {
        QStringList songs;
        for (int i = 1; i <= 2; ++i) {
            songs << QStringLiteral("/%1/locked%2_%3.mp3").arg(kind).arg(seed).arg(i);
            graphs.setDuration(songs.last(), 5 + pick(30));
        }
        const QString path =
            writeList(QStringLiteral("locked-%1%2.m3u").arg(kind).arg(seed), songs);
        QFile::setPermissions(path, QFileDevice::Permissions());
        return path;
    };
    fileMusicUnreadable = lockedList(QStringLiteral("music"));
    fileAdsUnreadable = lockedList(QStringLiteral("ads"));
    stepFault.clear();
    insertKindChangedInFade = false;
    insertFailures.clear();
    heldDrag.reset();
    musicListChanges = 0;
    dragStartChanges = 0;
    quietSince.clear();
    strandedMusic = nullptr;

    const int ads = 1 + int(pick(3));
    for (int i = 1; i <= ads; ++i)
        addRow(*p, QStringLiteral("/ads/s%1_%2.mp3").arg(seed).arg(i), 3 + pick(20));

    p->chkPlayOverMusic->setChecked(chance(20));
    p->chkWaitForSong->setChecked(chance(30));
    m->hscVolume->setValue(30 + int(pick(56)));
    m->setTransitionTime(1 + int(pick(8)));
    m->setTransitionType(int(pick(tunora::kTransitionKinds)));
    p->hscVolume->setValue(20 + int(pick(66)));
    p->setTransitionTime(int(pick(7)));
    p->setTransitionType(int(pick(tunora::kTransitionKinds)));
    windows->timing().PreLoadTime = double(pick(4));
    windows->timing().clock().setSource([this] { return clockNow; });

    m->writeLogObserver = [this](int16_t activation, const QString &error, const QString &line) {
        if (activation == 0 && error.isEmpty())
            onLog(line, true);
    };
    p->writeLogObserver = [this](int16_t activation, const QString &error, const QString &line) {
        if (activation == 0 && error.isEmpty())
            onLog(line, false);
    };

    driver = std::make_unique<TimerDriver>(graphs);
    // A transition or fade timer counts its ticks since its step counter last started
    // again; one that ticks on far past any fade's length has nothing left to do.
    const auto counted = [this](QTimer *timer, std::function<void()> handler,
                                const int16_t *counter) {
        driver->add(timer, [this, timer, handler, counter] {
            const int before = counter ? *counter : 0;
            handler();
            if (counter && (*counter < before || *counter <= 1))
                ticksSinceAction[timer] = 0;
            else
                ++ticksSinceAction[timer];
        });
    };
    counted(
        m->tmrPosition, [this] { m->tmrPosition_Timer(); }, nullptr);
    counted(
        m->tmrTransition, [this] { m->tmrTransition_Timer(); }, &m->DoingTransition);
    counted(
        p->tmrPosition, [this] { p->tmrPosition_Timer(); }, nullptr);
    counted(
        p->tmrTransition, [this] { p->tmrTransition_Timer(); }, &p->DoingTransition);
    counted(
        p->tmrCountDown, [this] { p->tmrCountDown_Timer(); }, nullptr);
    counted(
        p->tmrTransition2, [this] { p->tmrTransition2_Timer(); }, &p->fadeStep);
    counted(
        p->tmrTransition3, [this] { p->tmrTransition3_Timer(); }, &p->fadeStep);

    note("music Play");
    m->btnPlay_Click();
}

// A log line belongs to the newest graph of that file that no line has claimed yet: a line
// without one is a second line for a song already logged.
void InsertPropertyTest::onLog(const QString &line, bool musicWindow)
{
    const auto &all = graphs.graphs();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->file != line || !(*it)->rendered)
            continue;
        if (logged.insert(it->get()).second)
            return;
    }
    // A file that cannot be opened has no rendered graph; the load logs its path all the
    // same, and it never goes on air.
    for (const auto &graph : all)
        if (graph->file == line && !graph->rendered)
            return;
    if (logFault.empty())
        logFault = std::string(musicWindow ? "music" : "insert") + " log has " +
                   line.toStdString() + " once more than it went on air";
}

void InsertPropertyTest::fireEvent(const QString &target, const QString &path)
{
    frmTiming &t = windows->timing();
    clockNow = clockNow.addSecs(60);
    t.lstEvents->clear();
    QString time = clockNow.time()
                       .addSecs(int(std::nearbyint(t.PreLoadTime)))
                       .toString(QStringLiteral("HH:mm:ss"));
    t.AddEventToList(time, path, target);
    t.Timer1_Timer();
}

void InsertPropertyTest::fireUnreadableEvent(const QString &target)
{
    DeckWindow &w = target == u"Music" ? static_cast<DeckWindow &>(*m) : *p;
    const struct
    {
        const char *name;
        QString path;
        bool refused;
    } files[] = {
        {"a missing list", dir.filePath(QStringLiteral("nowhere.m3u")), true},
        {"a mistyped list", fileA + QLatin1Char('x'), true},
        // Root reads it all the same.
        {"an unreadable list", &w == m ? fileMusicUnreadable : fileAdsUnreadable, ::geteuid() != 0},
        {"a folder for a list", fileAdsFolder, true},
        {"a FIFO for a list", fileFifo, true},
        {"a song that is not there", QStringLiteral("/music/not-there.mp3"), true},
    };
    const auto &file = files[pick(std::size(files))];
    note(target.toStdString() + " event, " + file.name);
    ticksSinceAction.clear();

    // What the event must leave as it was: the list, the row and the song on air, the totals
    // and, for the inserts, what is prepared.
    const auto state = [this, &w] {
        std::ostringstream text;
        for (int r = 1; r <= w.rowCount(); ++r)
            text << w.row(r)->text(DeckWindow::ColLocation).toStdString() << "|";
        const auto graph = w.Players[w.ChannelPlaying & 1] ? currentGraph(w) : nullptr;
        text << "\nrow " << w.ItemPlaying << ", deck " << w.ChannelPlaying << ", status "
             << w.CurrentStatus << ", graph " << graph.get() << " run "
             << (graph ? int(graph->runState) : -1) << ", totals "
             << w.lblDuracionTotal->text().toStdString() << " "
             << w.lblCantDeTemas->text().toStdString();
        if (&w == p)
            text << ", InsertReady " << p->InsertReady << ", count-down "
                 << p->tmrCountDown->isActive() << ", READY " << p->lblReady->isVisible();
        return text.str();
    };
    const std::string before = state();
    fireEvent(target, file.path);
    if (!file.refused)
        return;
    if (const std::string after = state(); after != before && stepFault.empty())
        stepFault = "the " + target.toStdString() + " event naming " + file.name +
                    " changed its window:\nbefore " + before + "\nafter  " + after;
    const QString message = windows->timing().statusBarText();
    if (!message.contains(file.path) && stepFault.empty())
        stepFault = "the timing window did not name " + file.path.toStdString() + ": " +
                    message.toStdString();
}

void InsertPropertyTest::startMusicDrag()
{
    note("music drag starts");
    if (m->rowCount() == 0)
        return;
    m->lstClipList->clearSelection();
    const int rows = 1 + int(pick(3));
    for (int i = 0; i < rows; ++i)
        m->row(1 + int(pick(uint32_t(m->rowCount()))))->setSelected(true);
    heldDrag = std::make_unique<QMimeData>();
    m->lstClipList_OLEStartDrag(*heldDrag);
    dragStartChanges = musicListChanges;
}

void InsertPropertyTest::dropMusicDrag()
{
    if (!heldDrag)
        return;
    const int on = 1 + int(pick(uint32_t(std::max(1, m->rowCount()))));
    note("music drop on row " + std::to_string(on));
    ticksSinceAction.clear();
    const std::unique_ptr<QMimeData> data = std::move(heldDrag);
    // A drop on a list that changed since the drag began adds the files; only a move keeps
    // the rows.
    const bool move = musicListChanges == dragStartChanges;
    QStringList before;
    for (int r = 1; r <= m->rowCount(); ++r)
        before << m->row(r)->text(DeckWindow::ColLocation);
    // The song on air, when the current row names it.
    QString onAir;
    if (const auto graph = m->Players[m->ChannelPlaying & 1] ? currentGraph(*m) : nullptr;
        graph && graph->runState == RunState::Running && m->row(m->ItemPlaying) &&
        m->row(m->ItemPlaying)->text(DeckWindow::ColLocation) == graph->file)
        onAir = graph->file;

    const QPoint at =
        on <= m->rowCount() ? m->lstClipList->visualItemRect(m->row(on)).center() : QPoint(5, 5);
    m->lstClipList_OLEDragDrop(*data, at, true);
    if (!move || !stepFault.empty())
        return;
    QStringList after;
    for (int r = 1; r <= m->rowCount(); ++r)
        after << m->row(r)->text(DeckWindow::ColLocation);
    QStringList sortedBefore = before, sortedAfter = after;
    sortedBefore.sort();
    sortedAfter.sort();
    if (sortedBefore != sortedAfter)
        stepFault = "the move lost or doubled a row: " + before.join(u' ').toStdString() +
                    " became " + after.join(u' ').toStdString();
    else if (!onAir.isEmpty() && (!m->row(m->ItemPlaying) ||
                                  m->row(m->ItemPlaying)->text(DeckWindow::ColLocation) != onAir))
        stepFault = "after the move ItemPlaying " + std::to_string(m->ItemPlaying) +
                    " no longer names the song on air, " + onAir.toStdString() + ": " +
                    after.join(u' ').toStdString();
}

void InsertPropertyTest::jumpNearChangePoint(DeckWindow &w)
{
    if (!w.Players[w.ChannelPlaying & 1])
        return;
    auto graph = currentGraph(w);
    if (!graph || graph->runState != RunState::Running)
        return;
    const double changePoint = double(w.EndPos) - double(w.TransitionTime);
    graph->position = std::max(0.0, changePoint - double(pick(3)) - double(pick(10)) / 10.0);
}

int64_t InsertPropertyTest::longestFadeMs() const
{
    // A transition runs on at the pace it started with when its time is changed meanwhile:
    // at most a step per position of the fader scale, at its timer's interval.
    int64_t longest = (int64_t(std::max(m->TransitionTime, p->TransitionTime)) + 1) * 1000;
    for (const QTimer *timer :
         {m->tmrTransition, p->tmrTransition, p->tmrTransition2, p->tmrTransition3})
        if (timer->isActive())
            longest = std::max(longest, int64_t(timer->interval()) * (kSilentFader + 1));
    return longest;
}

void InsertPropertyTest::step()
{
    ++stepNumber;
    const uint32_t roll = pick(heldDrag ? 106 : 103);
    const auto action = [this](const std::string &what) {
        note(what);
        ticksSinceAction.clear();
        insertFailures.clear();
    };
    if (roll < 40) {
        const int ms = 20 + int(pick(2500));
        note("advance " + std::to_string(ms) + "ms");
        driver->advance(ms);
    } else if (roll < 46) {
        action("music near its change point");
        jumpNearChangePoint(*m);
        driver->advance(int(pick(400)));
    } else if (roll < 50) {
        action("insert near its change point");
        jumpNearChangePoint(*p);
        driver->advance(int(pick(400)));
    } else if (roll < 55) {
        action("music Play");
        // Pressed while the insert fade takes the music down, it is held all the same when
        // the fade ends: an insert the operator stopped stays the operator's silence.
        operatorSilenced = operatorSilenced && breakTakesMusic();
        m->btnPlay_Click();
    } else if (roll < 57) {
        action("music Stop");
        m->btnStop_Click();
        operatorSilenced = true;
    } else if (roll < 59) {
        action("music Pause");
        // Pause on a paused window plays, as Play does.
        const bool resumes = m->CurrentStatus == 2;
        m->btnPause_Click();
        operatorSilenced = resumes ? operatorSilenced && breakTakesMusic() : m->CurrentStatus == 2;
    } else if (roll < 63) {
        // Next leaves a stopped window showing "Stop"; at the end of the list it starts
        // nothing.
        action("music Next");
        m->btnNext_Click();
        operatorSilenced = operatorSilenced && (m->CurrentStatus == 0 || breakTakesMusic());
    } else if (roll < 68) {
        // Not a transport action of the music: with nothing to insert it leaves a music
        // window the operator stopped as it is.
        action("Insert Now");
        insertKindChangedInFade = false;
        p->cmdInsertNow_Click();
    } else if (roll < 73) {
        action("Back To Music");
        p->cmdBackToMusic_Click();
        operatorSilenced = false;
    } else if (roll < 77) {
        action("Prepare Insert");
        p->cmdPrepareInsert_Click();
    } else if (roll < 79) {
        action("ABORT");
        p->cmdAbortInsert_Click();
    } else if (roll < 82) {
        DeckWindow &w = chance(50) ? static_cast<DeckWindow &>(*m) : *p;
        const int kind = int(pick(tunora::kTransitionKinds));
        action(std::string(&w == m ? "music" : "insert") + " kind " + std::to_string(kind));
        // A kind changed during the music's own transition may leave the incoming song
        // short of its level until the level or the song changes (as the faders are
        // specified to behave).
        if (&w == m && m->tmrTransition->isActive() && m->Players[m->ChannelPlaying & 1])
            strandedMusic = currentGraph(*m).get();
        // The same for a kind changed during the insert fade: the music stays where the
        // old kind left it until the fade's end.
        if (&w == p && p->tmrTransition2->isActive())
            insertKindChangedInFade = true;
        w.setTransitionType(kind);
    } else if (roll < 85) {
        DeckWindow &w = chance(50) ? static_cast<DeckWindow &>(*m) : *p;
        const int seconds = int(pick(8));
        action(std::string(&w == m ? "music" : "insert") + " time " + std::to_string(seconds));
        w.setTransitionTime(seconds);
    } else if (roll < 87) {
        action("toggle Wait for current song to end");
        p->chkWaitForSong->setChecked(!p->chkWaitForSong->isChecked());
    } else if (roll < 89) {
        action("toggle Play Ads Over Music");
        p->chkPlayOverMusic->setChecked(!p->chkPlayOverMusic->isChecked());
    } else if (roll < 91) {
        DeckWindow &w = chance(50) ? static_cast<DeckWindow &>(*m) : *p;
        const int level = 15 + int(pick(71));
        action(std::string(&w == m ? "music" : "insert") + " master level " +
               std::to_string(level));
        w.hscVolume->setValue(level);
        if (&w == m)
            strandedMusic = nullptr;
    } else if (roll < 93) {
        insertTransport();
    } else if (roll < 96) {
        if (chance(25)) {
            fireUnreadableEvent(QStringLiteral("Music"));
        } else {
            const bool a = chance(50);
            action(a ? "Music event, list A" : "Music event, list B");
            fireEvent(QStringLiteral("Music"), a ? fileA : fileB);
        }
    } else if (roll < 100) {
        if (chance(15)) {
            fireUnreadableEvent(QStringLiteral("Ads"));
            return;
        }
        const struct
        {
            const char *name;
            const QString &file;
        } lists[] = {
            {"Ads event, full list", fileAdsFull},
            {"Ads event, empty list", fileAdsEmpty},
            {"Ads event, missing list", fileAdsMissing},
            {"Ads event, mo- list", fileAdsOver},
            {"Ads event, list of missing files", fileAdsGone},
            {"Ads event, mo- list of missing files", fileAdsOverGone},
            {"Ads event, a folder for a list", fileAdsFolder},
        };
        const auto &list = lists[pick(std::size(lists))];
        action(list.name);
        fireEvent(QStringLiteral("Ads"), list.file);
    } else if (roll < 103) {
        // Held while other steps go on, hand-overs among them, until a drop.
        startMusicDrag();
    } else {
        dropMusicDrag();
    }
}

void InsertPropertyTest::insertTransport()
{
    const auto action = [this](const std::string &what) {
        note(what);
        ticksSinceAction.clear();
        insertFailures.clear();
    };
    // Stopping or pausing the inserts while the music waits under a break (or is being
    // taken down for one) is the operator's silence, until the music is asked back.
    const auto silencing = [this] { return m->CurrentStatus != 1 || breakTakesMusic(); };
    switch (pick(6)) {
    case 0:
        action("insert Play");
        p->btnPlay_Click();
        break;
    case 1:
        action("insert Pause");
        p->btnPause_Click();
        operatorSilenced = operatorSilenced || silencing();
        break;
    case 2:
        action("insert Stop");
        p->btnStop_Click();
        operatorSilenced = operatorSilenced || silencing();
        break;
    case 3:
        action("insert Next");
        p->btnNext_Click();
        break;
    case 4:
        // A shuffled insert list never ends by itself; one that cannot play gives up.
        action("toggle insert shuffle");
        p->chkRndPlay->setChecked(!p->chkRndPlay->isChecked());
        break;
    default:
        action("insert Back");
        p->btnBack_Click();
        break;
    }
}

std::string InsertPropertyTest::check()
{
    if (!logFault.empty())
        return logFault;
    if (!stepFault.empty())
        return stepFault;

    const auto &all = graphs.graphs();
    for (; seen < all.size(); ++seen) {
        live.push_back(all[seen]);
        // Inserts that cannot be opened one after another, with no insert that opened
        // between them and nothing asked of the windows meanwhile but time passing.
        if (!all[seen]->file.startsWith(QStringLiteral("/ads/")))
            continue;
        if (all[seen]->rendered)
            insertFailures.clear();
        else
            insertFailures.insert(all[seen]->file);
    }
    // Once every row has been tried and none opened the window gives up (or the list ends):
    // it plays on no longer.
    bool everyRowFailed = p->rowCount() > 0;
    for (int r = 1; r <= p->rowCount() && everyRowFailed; ++r)
        everyRowFailed = insertFailures.count(p->row(r)->text(DeckWindow::ColLocation)) > 0;
    if (everyRowFailed && p->CurrentStatus == 1 && !p->tmrTransition3->isActive())
        return "the insert window plays on after every row of its list failed to open";
    std::erase_if(live, [](const auto &graph) { return graph->released; });

    const int64_t now = driver->now();
    bool onAir = false;
    std::set<const FakeGraphState *> running;
    for (const auto &graph : live) {
        if (graph->runState != RunState::Running)
            continue;
        running.insert(graph.get());
        const bool audible = graph->volume.value_or(kSilentVolume) > kSilentVolume;
        if (audible) {
            onAir = true;
            if (!logged.count(graph.get()))
                return graph->file.toStdString() + " is on air but was never logged";
            unheardSince.erase(graph.get());
        } else {
            // A fade that ran between two checks may have brought it up and down again; a
            // fade cut short (Back To Music) does not shorten the silence a longer one
            // allowed.
            if (heardSinceLastCheck(*graph))
                unheardSince.erase(graph.get());
            auto [it, fresh] = unheardSince.emplace(graph.get(), Unheard{now, 0});
            // Fades may follow one another (an insert fade, a return fade cut short by the
            // next insert, ...), each free to hold it silent: it may stay so while any runs,
            // and for the longest fade after that.
            const bool fading = m->tmrTransition->isActive() || p->tmrTransition->isActive() ||
                                p->tmrTransition2->isActive() || p->tmrTransition3->isActive();
            it->second.allowedMs = std::max(
                it->second.allowedMs, (fading ? now - it->second.since : 0) + longestFadeMs());
            if (!fresh && now - it->second.since > it->second.allowedMs + kSilenceGraceMs)
                return graph->file.toStdString() + " has been running unheard since " +
                       std::to_string(it->second.since) + "ms";
        }
        callsSeen[graph.get()] = graph->calls.size();
    }
    std::erase_if(unheardSince, [&](const auto &entry) { return !running.count(entry.first); });

    // A deck that a running transition or fade is bringing up counts as on air: Down Up
    // passes through silence by design.
    const auto comingUp = [&](DeckWindow &w, bool raising) {
        if (!raising || !w.Players[w.ChannelPlaying & 1])
            return false;
        auto graph = currentGraph(w);
        return graph && graph->runState == RunState::Running;
    };
    if (!onAir)
        onAir = comingUp(*m, m->tmrTransition->isActive() || p->tmrTransition3->isActive()) ||
                comingUp(*p, p->tmrTransition->isActive() || p->tmrTransition2->isActive());
    // A playing music window passes over a row that cannot be opened at its next position
    // tick, one row a tick: rows of that kind side by side (a missing file beside an empty
    // line, after a new random order) give a tick of silence each. That silence is counted
    // from the first playable row on.
    bool passingOver = false;
    if (m->CurrentStatus == 1 && m->Players[m->ChannelPlaying & 1]) {
        const auto graph = currentGraph(*m);
        passingOver = !graph || !graph->rendered;
    }
    if (onAir || operatorSilenced || passingOver) {
        silentSince = -1;
    } else if (silentSince < 0) {
        silentSince = now;
    } else if (now - silentSince > kSilenceGraceMs) {
        return "nothing on air since " + std::to_string(silentSince) + "ms";
    }

    if (std::string fault = fadeFault(); !fault.empty())
        return fault;

    if (p->tmrCountDown->isActive() && p->lblReady->isHidden())
        return "the count-down runs with no insert prepared";
    if (p->tmrTransition3->isActive() && p->GoingBackToMusic != 1)
        return "the return fade runs while not going back to the music";
    if (p->tmrTransition2->isActive() && p->tmrTransition3->isActive())
        return "both fades run at once";
    for (const auto &[timer, ticks] : ticksSinceAction)
        if (timer != m->tmrPosition && timer != p->tmrPosition && timer != p->tmrCountDown &&
            timer->isActive() && ticks > 2 * (kSilentFader + 2))
            return "a transition timer has ticked " + std::to_string(ticks) + " times and runs on";
    for (auto it = ticksSinceAction.begin(); it != ticksSinceAction.end();)
        it = it->first->isActive() ? std::next(it) : ticksSinceAction.erase(it);
    return {};
}

// A deck that plays while nothing moves its fader sounds at its window's master level, or
// near it: within 10 dB. Far below it (at -64 dB where -4 dB is due) it is as good as dead
// air. A short grace lets a tick or a hand-over settle.
// A deck that plays while nothing moves its fader sounds at its window's master level, or
// near it: within 10 dB. Far below it (at -64 dB where -4 dB is due) it is as good as dead
// air. A short grace lets a tick or a hand-over settle.
bool InsertPropertyTest::atLevel(DeckWindow &w, int deck)
{
    const auto graph = w.Players[deck] ? deckGraph(w, deck) : nullptr;
    if (!graph || graph->runState != RunState::Running)
        return false;
    const int due = kSilentFader - w.hscVolume->value();
    return graph->volume.value_or(kSilentVolume) >= -due * due - 1000;
}

bool InsertPropertyTest::heardSinceLastCheck(const FakeGraphState &graph)
{
    const auto seen = callsSeen.find(&graph);
    for (qsizetype i = seen == callsSeen.end() ? 0 : seen->second; i < graph.calls.size(); ++i) {
        const QString &call = graph.calls[i];
        if (call.startsWith(QStringLiteral("setVolume(")) &&
            call.mid(10, call.size() - 11).toInt() > kSilentVolume)
            return true;
    }
    return false;
}

bool InsertPropertyTest::stillFor(const std::string &what, bool fault)
{
    if (!fault) {
        quietSince.erase(what);
        return false;
    }
    const auto [it, fresh] = quietSince.emplace(what, driver->now());
    return !fresh && driver->now() - it->second > kSilenceGraceMs;
}

std::string InsertPropertyTest::fadeFault()
{
    const bool insertFades = p->tmrTransition2->isActive() || p->tmrTransition3->isActive();
    const bool anyFade =
        insertFades || m->tmrTransition->isActive() || p->tmrTransition->isActive();
    const auto since = [this](const std::string &what) {
        return " since " + std::to_string(quietSince[what]) + "ms";
    };

    // The music playing while nothing moves its faders is heard at its level, inserts over
    // it or not.
    const auto musicGraph = m->Players[m->ChannelPlaying & 1] ? currentGraph(*m) : nullptr;
    const bool musicPlays = m->CurrentStatus == 1 && musicGraph &&
                            musicGraph->runState == RunState::Running &&
                            musicGraph.get() != strandedMusic;
    if (stillFor("music level", !anyFade && musicPlays && !atLevel(*m, m->ChannelPlaying & 1)))
        return "the music plays at " + std::to_string(musicGraph->volume.value_or(0) / 100.0) +
               " dB, far below its level" + since("music level");

    // Once every fade is over, whatever plays is heard at its window's level: a deck that
    // runs far below it is dead air.
    bool running = false;
    bool heard = false;
    for (DeckWindow *w : {static_cast<DeckWindow *>(m), static_cast<DeckWindow *>(p)})
        for (int deck : {0, 1}) {
            const auto graph = w->Players[deck] ? deckGraph(*w, deck) : nullptr;
            running = running || (graph && graph->runState == RunState::Running);
            heard = heard || atLevel(*w, deck) || (graph && graph.get() == strandedMusic);
        }
    if (stillFor("station level", !anyFade && running && !heard && !operatorSilenced))
        return "decks run, none near its level" + since("station level");

    // While the insert fade takes the music down, the insert it fades in is playing: a
    // list with nothing to play must not take the music away.
    bool insertRunning = false;
    for (int deck : {0, 1})
        if (auto graph = p->Players[deck] ? deckGraph(*p, deck) : nullptr;
            graph && graph->runState == RunState::Running)
            insertRunning = true;
    // A Mix insert fade leaves the music alone until its end: playing, it is heard at its
    // level meanwhile.
    if (!p->tmrTransition2->isActive())
        insertKindChangedInFade = false;
    const bool mixHoldsMusic = p->tmrTransition2->isActive() && p->PlayOverMusic == 0 &&
                               p->TransitionType == tunora::Mix && !insertKindChangedInFade &&
                               musicPlays && !m->tmrTransition->isActive();
    if (stillFor("music under Mix", mixHoldsMusic && !atLevel(*m, m->ChannelPlaying & 1)))
        return "the music plays at " + std::to_string(musicGraph->volume.value_or(0) / 100.0) +
               " dB under a Mix insert fade, far below its level" + since("music under Mix");
    if (stillFor("insert fade", p->tmrTransition2->isActive() && p->PlayOverMusic == 0 &&
                                    !operatorSilenced && !insertRunning))
        return "the insert fade takes the music down with no insert playing" + since("insert fade");
    return {};
}

std::string InsertPropertyTest::describe()
{
    std::ostringstream text;
    for (DeckWindow *w : {static_cast<DeckWindow *>(m), static_cast<DeckWindow *>(p)}) {
        text << (w == m ? "music" : "insert") << ": status " << w->CurrentStatus << ", row "
             << w->ItemPlaying << "/" << w->rowCount() << ", deck " << w->ChannelPlaying
             << ", faders " << w->vscVolume[0]->value() << "/" << w->vscVolume[1]->value()
             << ", level " << w->hscVolume->value() << ", transition "
             << (w->tmrTransition->isActive() ? "on" : "off") << " kind " << w->TransitionType
             << " time " << w->TransitionTime << ", EndPos " << w->EndPos << "\n  rows:";
        for (int r = 1; r <= w->rowCount(); ++r)
            text << " "
                 << QFileInfo(w->row(r)->text(DeckWindow::ColLocation)).fileName().toStdString();
        text << "\n";
        for (int deck : {0, 1}) {
            auto graph = deckGraph(*w, deck);
            text << "  deck " << deck << ": "
                 << (w->Players[deck] ? w->Players[deck]->FileName().toStdString() : "(none)");
            if (graph)
                text << " run " << int(graph->runState) << " at " << graph->position.value_or(-1)
                     << " vol " << graph->volume.value_or(0);
            text << "\n";
        }
    }
    text << "InsertReady " << p->InsertReady << ", PlayOverMusic " << p->PlayOverMusic
         << ", GoingBackToMusic " << p->GoingBackToMusic << ", fades "
         << p->tmrTransition2->isActive() << "/" << p->tmrTransition3->isActive() << ", count-down "
         << p->tmrCountDown->isActive() << "\n";
    return text.str();
}

std::string InsertPropertyTest::runSeed(uint32_t seed, int steps)
{
    setUp(seed);
    const bool trace = qEnvironmentVariableIsSet("TUNORA_INSERT_TRACE");
    for (int i = 0; i < steps; ++i) {
        step();
        if (trace)
            std::printf("%s\n%s", recent.back().c_str(), describe().c_str());
        const std::string fault = check();
        if (fault.empty())
            continue;
        std::ostringstream report;
        report << "seed " << seed << " (replay with TUNORA_INSERT_SEED=" << seed << "), step "
               << stepNumber << ": " << fault << "\n"
               << describe() << "last steps:\n";
        for (const std::string &line : recent)
            report << "  " << line << "\n";
        return report.str();
    }
    return {};
}

} // namespace

TEST_F(InsertPropertyTest, StationStaysOnAirUnderRandomOrdersOfEvents)
{
    std::vector<uint32_t> seeds;
    if (const QByteArray replay = qgetenv("TUNORA_INSERT_SEED"); !replay.isEmpty()) {
        seeds.push_back(uint32_t(replay.toULong()));
    } else if (const QByteArray wide = qgetenv("TUNORA_INSERT_SEEDS"); !wide.isEmpty()) {
        // A wider search: "<count>" or "<count>*<multiplier>" runs the seeds k * multiplier
        // for k from 1 to count (multiplier 104729 unless given).
        const QList<QByteArray> parts = wide.split('*');
        const uint32_t multiplier = parts.size() > 1 ? uint32_t(parts[1].toULong()) : 104729u;
        for (uint32_t k = 1; k <= uint32_t(parts[0].toULong()); ++k)
            seeds.push_back(k * multiplier);
    } else {
        for (uint32_t seed = 1; seed <= 12; ++seed)
            seeds.push_back(seed * 7919u);
    }
    constexpr int kSteps = 1000; // 12 seeds: 12,000 steps with the checks after each
    int failures = 0;
    for (uint32_t seed : seeds) {
        const std::string fault = runSeed(seed, kSteps);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}
