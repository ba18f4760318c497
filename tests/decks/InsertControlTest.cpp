#include "decks/InsertFade.h"
#include "decks/RandomDraw.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Twips.h"
#include "support/DeckFixture.h"
#include "support/TimerDriver.h"
#include "timing/frmTiming.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using tunora::FakeGraphState;
using RunState = FakeGraphState::Run;

// Arithmetic

TEST(InsertFadeArithmetic, CountdownRoundsHalfToEvenAndClampsToSixteenBits)
{
    const std::pair<double, int> cases[] = {
        {5, 5},    {2.5, 2},     {3.5, 4},       {0.4, 0},         {-3, -3},       {0, 0},
        {-0.5, 0}, {1e9, 32767}, {-1e9, -32768}, {32767.4, 32767}, {32768, 32767}, {-32769, -32768},
    };
    for (const auto &[preload, expected] : cases)
        EXPECT_EQ(tunora::countdownFor(preload), expected) << preload;
}

TEST(InsertFadeArithmetic, RatioIsRoundedToFourPlacesAndSkipsLevelZero)
{
    EXPECT_DOUBLE_EQ(*tunora::volumeRatioFor(80, 64), 1.25);
    EXPECT_DOUBLE_EQ(*tunora::volumeRatioFor(64, 64), 1.0);
    EXPECT_DOUBLE_EQ(*tunora::volumeRatioFor(85, 3), 28.3333);
    EXPECT_DOUBLE_EQ(*tunora::volumeRatioFor(80, 63), 1.2698);
    EXPECT_DOUBLE_EQ(*tunora::volumeRatioFor(0, 64), 0.0);
    EXPECT_FALSE(tunora::volumeRatioFor(64, 0).has_value());
}

TEST(InsertFadeArithmetic, IntervalAddsATenthSecondTruncatesAndClamps)
{
    const struct
    {
        int time, level, interval;
    } cases[] = {
        {5, 64, 79},    {0, 64, 1},     {1, 11, 100},    {100, 85, 1177},
        {65, 1, 65100}, {66, 1, 65535}, {100, 1, 65535},
    };
    for (const auto &c : cases)
        EXPECT_EQ(*tunora::insertFadeInterval(c.time, c.level), c.interval)
            << c.time << " s at level " << c.level;
    EXPECT_FALSE(tunora::insertFadeInterval(5, 0).has_value());
}

// Fader positions of single fade steps, worked out by hand from the fade formulas: an odd
// insert level (63, first half steps 1 to 31) with a ratio of 1.2698, and levels 64/80
// (ratio 1.25) where exact halves go to the even neighbour.
TEST(InsertFadeArithmetic, FadeStepsPerKind)
{
    using What = tunora::InsertFadeAction::What;
    using Actions = std::vector<std::pair<What, int>>;
    const struct
    {
        const char *name;
        bool returning;
        int kind, step, insertLevel, musicLevel;
        double ratio;
        Actions actions;
    } cases[] = {
        {"in cross first",
         false,
         tunora::CrossDissolve,
         1,
         63,
         80,
         1.2698,
         {{What::SetInsert, 84}, {What::SetMusic, 8}}},
        {"in cross last",
         false,
         tunora::CrossDissolve,
         63,
         63,
         80,
         1.2698,
         {{What::SetInsert, 22}, {What::SetMusic, 86}}},
        {"in cross half to even",
         false,
         tunora::CrossDissolve,
         5,
         64,
         80,
         1.25,
         {{What::SetInsert, 80}, {What::SetMusic, 12}}},
        {"in up-down first half",
         false,
         tunora::UpDown,
         31,
         63,
         80,
         1.2698,
         {{What::SetInsert, 23}}},
        {"in up-down second half",
         false,
         tunora::UpDown,
         32,
         63,
         80,
         1.2698,
         {{What::SetMusic, 6}}},
        {"in up-down last", false, tunora::UpDown, 63, 63, 80, 1.2698, {{What::SetMusic, 85}}},
        {"in down-up first half",
         false,
         tunora::DownUp,
         31,
         63,
         80,
         1.2698,
         {{What::SetMusic, 84}}},
        {"in down-up second half",
         false,
         tunora::DownUp,
         32,
         63,
         80,
         1.2698,
         {{What::SetMusic, 85}, {What::SetInsert, 84}}},
        {"in down-up last",
         false,
         tunora::DownUp,
         63,
         63,
         80,
         1.2698,
         {{What::SetMusic, 85}, {What::SetInsert, 22}}},
        {"in mix", false, tunora::Mix, 10, 63, 80, 1.2698, {{What::ApplyInsertLevel, 0}}},
        {"in cut",
         false,
         tunora::Cut,
         1,
         63,
         80,
         1.2698,
         {{What::SetMusic, 85},
          {What::SetInsert, 22},
          {What::SetCounter, 64},
          {What::StopIdleInsert, 0}}},
        {"back cross first",
         true,
         tunora::CrossDissolve,
         1,
         63,
         80,
         1.2698,
         {{What::SetMusic, 84}, {What::SetInsert, 23}}},
        {"back cross last",
         true,
         tunora::CrossDissolve,
         63,
         63,
         80,
         1.2698,
         {{What::SetMusic, 5}, {What::SetInsert, 85}}},
        {"back cross half to even",
         true,
         tunora::CrossDissolve,
         2,
         64,
         80,
         1.25,
         {{What::SetMusic, 82}, {What::SetInsert, 23}}},
        {"back up-down first half",
         true,
         tunora::UpDown,
         31,
         63,
         80,
         1.2698,
         {{What::SetMusic, 6}}},
        {"back up-down second half",
         true,
         tunora::UpDown,
         32,
         63,
         80,
         1.2698,
         {{What::SetInsert, 23}}},
        {"back up-down last", true, tunora::UpDown, 63, 63, 80, 1.2698, {{What::SetInsert, 85}}},
        {"back down-up first half",
         true,
         tunora::DownUp,
         1,
         63,
         80,
         1.2698,
         {{What::SetInsert, 24}}},
        {"back down-up second half",
         true,
         tunora::DownUp,
         32,
         63,
         80,
         1.2698,
         {{What::SetInsert, 85}, {What::SetMusic, 84}}},
        {"back down-up last",
         true,
         tunora::DownUp,
         63,
         63,
         80,
         1.2698,
         {{What::SetInsert, 85}, {What::SetMusic, 5}}},
        {"back mix",
         true,
         tunora::Mix,
         10,
         63,
         80,
         1.2698,
         {{What::ApplyInsertLevel, 0}, {What::ApplyMusicLevel, 0}}},
        {"back cut",
         true,
         tunora::Cut,
         1,
         63,
         80,
         1.2698,
         {{What::SetInsert, 85},
          {What::SetMusic, 5},
          {What::SetCounter, 64},
          {What::StopIdleInsert, 0}}},
    };
    for (const auto &c : cases) {
        for (bool follows : {true, false}) {
            tunora::InsertFadeLevels levels;
            levels.step = c.step;
            levels.insertLevel = c.insertLevel;
            levels.musicLevel = c.musicLevel;
            levels.ratio = c.ratio;
            levels.musicFollows = follows;
            const tunora::InsertFadeStep step = c.returning
                                                    ? tunora::returnFadeStep(c.kind, levels)
                                                    : tunora::insertFadeStep(c.kind, levels);
            EXPECT_FALSE(step.ends) << c.name;
            Actions got;
            for (int i = 0; i < step.count; ++i)
                got.emplace_back(step.actions[i].what, step.actions[i].value);
            Actions expected;
            for (const auto &a : c.actions)
                if (follows || a.first != What::SetMusic)
                    expected.push_back(a);
            EXPECT_EQ(got, expected) << c.name << (follows ? "" : ", over the music");
        }
        tunora::InsertFadeLevels past;
        past.step = c.insertLevel + 1;
        past.insertLevel = c.insertLevel;
        past.musicLevel = c.musicLevel;
        past.ratio = c.ratio;
        EXPECT_TRUE((c.returning ? tunora::returnFadeStep(c.kind, past)
                                 : tunora::insertFadeStep(c.kind, past))
                        .ends)
            << c.name;
    }
}

// Where a new insert's fader starts: the first position the remaining steps give the
// insert, its master level when no step moves it.
TEST(InsertFadeArithmetic, InsertStartsWhereTheNextStepThatMovesItPutsIt)
{
    const struct
    {
        int kind, level, firstStep, position;
    } cases[] = {
        {tunora::CrossDissolve, 64, 1, 84}, {tunora::CrossDissolve, 64, 40, 45},
        {tunora::UpDown, 64, 1, 83},        {tunora::UpDown, 64, 33, 21},
        {tunora::DownUp, 64, 1, 83},        {tunora::DownUp, 63, 1, 84},
        {tunora::Mix, 64, 1, 21},           {tunora::Cut, 64, 1, 21},
        {tunora::CrossDissolve, 0, 1, 85},  {tunora::CrossDissolve, 64, 65, 21},
    };
    for (const auto &c : cases) {
        tunora::InsertFadeLevels levels;
        levels.insertLevel = c.level;
        levels.musicLevel = 80;
        levels.ratio = 1.25;
        EXPECT_EQ(tunora::insertStartPosition(c.kind, levels, c.firstStep), c.position)
            << "kind " << c.kind << " level " << c.level << " from step " << c.firstStep;
    }
}

// The windows

namespace {

class InsertControlTest : public DeckFixture
{
protected:
    frmPlayer &music() { return windows->player(); }
    frmPlayer2 &inserts() { return windows->player2(); }

    static void finishTransition(DeckWindow &w)
    {
        for (int i = 0; i < 1000 && w.tmrTransition->isActive(); ++i)
            w.tmrTransition_Timer();
    }

    // The music window plays row `row` of `rows` 200-second songs at `level`, its own
    // transition done.
    void startMusic(int rows = 5, int level = 64, int row = 1)
    {
        frmPlayer &m = music();
        addRows(m, rows, 200);
        m.hscVolume->setValue(level);
        m.setTransitionTime(5);
        m.setTransitionType(tunora::CrossDissolve);
        m.ItemPlaying = static_cast<int16_t>(row);
        m.DoTransition();
        m.CurrentStatus = 1;
        finishTransition(m);
    }

    void setUpInserts(int rows = 2, int level = 64, int kind = tunora::CrossDissolve,
                      int seconds = 5)
    {
        frmPlayer2 &p = inserts();
        for (int i = 1; i <= rows; ++i)
            addRow(p, QStringLiteral("/ads/ad%1.mp3").arg(i), 30);
        p.hscVolume->setValue(level);
        p.setTransitionTime(seconds);
        p.setTransitionType(kind);
    }

    int musicFader() { return music().vscVolume[music().ChannelPlaying & 1]->value(); }
    int insertFader() { return inserts().vscVolume[inserts().ChannelPlaying & 1]->value(); }

    // Runs whichever fade timers are active, as the event loop would, until none is.
    // Returns the faders (insert, music) after every tick.
    std::vector<std::pair<int, int>> runFades()
    {
        frmPlayer2 &p = inserts();
        std::vector<std::pair<int, int>> faders;
        for (int i = 0; i < 2000; ++i) {
            const bool insertFade = p.tmrTransition2->isActive();
            const bool returnFade = p.tmrTransition3->isActive();
            if (!insertFade && !returnFade)
                break;
            if (insertFade) {
                p.tmrTransition2_Timer();
                faders.emplace_back(insertFader(), musicFader());
            }
            if (returnFade && p.tmrTransition3->isActive()) {
                p.tmrTransition3_Timer();
                faders.emplace_back(insertFader(), musicFader());
            }
        }
        return faders;
    }

    RunState musicRun() { return currentGraph(music())->runState; }
    RunState insertRun() { return currentGraph(inserts())->runState; }

    void expectMusicAtItsLevel()
    {
        frmPlayer &m = music();
        EXPECT_EQ(musicFader(), 85 - m.hscVolume->value());
        EXPECT_EQ(m.CurrentStatus, 1);
        ASSERT_TRUE(currentGraph(m));
        EXPECT_EQ(musicRun(), RunState::Running);
        EXPECT_EQ(currentGraph(m)->volume, -(musicFader() * musicFader()));
    }

    QString musicLogText()
    {
        QString text;
        const QDir logs(music().strLogPath);
        for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    void logMusicToFile()
    {
        QDir(dir.path()).mkpath(QStringLiteral("musiclog"));
        music().strLogPath = dir.path() + QStringLiteral("/musiclog/");
        music().WriteLogEnabled = true;
    }

    // Writes an M3U playlist of the given paths (CR LF line ends) into the test's folder.
    QString writePlaylist(const QString &name, const QStringList &paths)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : paths)
            file.write(line.toUtf8() + "\r\n");
        return path;
    }

    // Fires one timing event through the timing window's clock, at a time of day that
    // moves on with every event, with the timing window's preload.
    void fireTimingEvent(const QString &target, const QString &path)
    {
        frmTiming &t = windows->timing();
        clockNow = clockNow.addSecs(60);
        t.clock().setSource([this] { return clockNow; });
        t.lstEvents->clear();
        QString time = clockNow.time()
                           .addSecs(int(std::nearbyint(t.PreLoadTime)))
                           .toString(QStringLiteral("HH:mm:ss"));
        t.AddEventToList(time, path, target);
        t.Timer1_Timer();
    }

    // Lines the window asks its log for, songs only.
    static QStringList songLines(const std::vector<LogCall> &log)
    {
        QStringList lines;
        for (const LogCall &call : log)
            if (call.logActivation == 0 && call.strError.isEmpty())
                lines << call.logLine;
        return lines;
    }

    // The transition and fade timers of both windows on a simulated clock.
    std::unique_ptr<TimerDriver> fadeDriver()
    {
        auto driver = std::make_unique<TimerDriver>(graphs);
        frmPlayer &m = music();
        frmPlayer2 &p = inserts();
        driver->add(m.tmrTransition, [&m] { m.tmrTransition_Timer(); });
        driver->add(p.tmrTransition, [&p] { p.tmrTransition_Timer(); });
        driver->add(p.tmrTransition2, [&p] { p.tmrTransition2_Timer(); });
        driver->add(p.tmrTransition3, [&p] { p.tmrTransition3_Timer(); });
        return driver;
    }

    QDateTime clockNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));
};

} // namespace

TEST_F(InsertControlTest, StripControlsSitAboveTheListAsDesigned)
{
    frmPlayer2 &p = inserts();
    const struct
    {
        QWidget *control;
        QRect twips;
        const char *caption;
        bool shown;
    } cases[] = {
        {p.cmdInsertNow, {120, 120, 855, 615}, "Insert Now", true},
        {p.cmdBackToMusic, {1080, 120, 855, 615}, "Back To Music", true},
        {p.cmdPrepareInsert, {2520, 120, 855, 615}, "Prepare Insert", true},
        {p.chkPlayOverMusic, {3480, 30, 2895, 225}, "Play Ads Over Music", true},
        {p.chkWaitForSong, {3480, 270, 2895, 225}, "Wait for current song to end", true},
        {p.lblReady, {3480, 480, 1095, 345}, "READY", false},
        {p.lblCountDown[0], {4605, 480, 855, 345}, "", true},
        {p.cmdAbortInsert, {5520, 480, 855, 345}, "ABORT", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.control->geometry(),
                  tunora::twipsRect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()))
            << c.caption;
        EXPECT_EQ(!c.control->isHidden(), c.shown) << c.caption;
        QString caption;
        if (auto *b = qobject_cast<QAbstractButton *>(c.control))
            caption = b->text();
        else if (auto *l = qobject_cast<QLabel *>(c.control))
            caption = l->text();
        EXPECT_EQ(caption, QString::fromLatin1(c.caption));
    }
    EXPECT_FALSE(p.chkPlayOverMusic->isChecked());
    EXPECT_FALSE(p.tmrCountDown->isActive());
    EXPECT_EQ(p.tmrCountDown->interval(), 1000);
    EXPECT_EQ(p.tmrTransition2->interval(), 100);
    EXPECT_EQ(p.tmrTransition3->interval(), 100);
}

TEST_F(InsertControlTest, StripCheckBoxesShowTheirBoxOnTheBlackStrip)
{
    frmPlayer2 &p = inserts();
    for (QCheckBox *box : {p.chkPlayOverMusic, p.chkWaitForSong}) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        ASSERT_FALSE(indicator.isEmpty()) << box->text().toStdString();
        auto render = [&](bool checked) {
            box->setChecked(checked);
            return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage unchecked = render(false);
        const QImage checked = render(true);
        box->setChecked(false);

        int light = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                light += qGray(unchecked.pixel(x, y)) > 128;
        EXPECT_GT(light, 0) << "empty box invisible: " << box->text().toStdString();
        EXPECT_NE(unchecked.copy(indicator), checked.copy(indicator)) << box->text().toStdString();
        // The strip's colours: green captions on black.
        EXPECT_EQ(QColor(unchecked.pixel(unchecked.width() - 2, unchecked.height() / 2)),
                  QColor(Qt::black));
        EXPECT_EQ(box->palette().color(box->foregroundRole()), QColor(0x00, 0xff, 0x00));
    }
}

TEST_F(InsertControlTest, CountDownShowsSecondsLeftAndStartsTheInsert)
{
    startMusic();
    setUpInserts();
    const struct
    {
        double preload;
        QStringList labels; // shown at the ticks before the insert starts
    } cases[] = {
        {5, {"4", "3", "2", "1"}}, {2.5, {"1"}}, {0.4, {}}, {-3, {}}, {1e9, {}},
    };
    for (const auto &c : cases) {
        frmPlayer2 &p = inserts();
        p.cmdAbortInsert_Click();
        p.tmrTransition2->stop();
        p.btnStop_Click();
        windows->timing().PreLoadTime = c.preload;

        p.cmdPrepareInsert_Click();
        EXPECT_DOUBLE_EQ(p.DelayBeforePlay, c.preload);
        EXPECT_TRUE(p.tmrCountDown->isActive());
        EXPECT_FALSE(p.lblReady->isHidden());
        EXPECT_FALSE(p.cmdAbortInsert->isHidden());

        if (c.preload == 1e9) {
            // A preload beyond the 16-bit count counts from its largest value.
            EXPECT_EQ(p.Countdown, 32767);
            continue;
        }
        for (const QString &label : c.labels) {
            p.tmrCountDown_Timer();
            EXPECT_EQ(p.lblCountDown[0]->text(), label) << c.preload;
            EXPECT_EQ(p.InsertReady, 0);
            EXPECT_FALSE(p.tmrTransition2->isActive());
        }
        p.tmrCountDown_Timer();
        EXPECT_EQ(p.InsertReady, 2) << c.preload;
        EXPECT_TRUE(p.tmrTransition2->isActive());
        EXPECT_FALSE(p.tmrCountDown->isActive());
        EXPECT_EQ(p.lblCountDown[0]->text(), "");
        EXPECT_TRUE(p.lblReady->isHidden());
        EXPECT_TRUE(p.cmdAbortInsert->isHidden());
        EXPECT_EQ(p.lblStatus->text(), "Play");
        EXPECT_EQ(insertRun(), RunState::Running);
    }
}

TEST_F(InsertControlTest, PreloadZeroStartsAtOnceWithoutCountDown)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    windows->timing().PreLoadTime = 0;
    auto &log = recordLog(p);

    p.cmdPrepareInsert_Click();
    EXPECT_FALSE(p.tmrCountDown->isActive());
    EXPECT_EQ(p.InsertReady, 2);
    EXPECT_TRUE(p.lblReady->isHidden());
    EXPECT_TRUE(p.cmdAbortInsert->isHidden());
    EXPECT_EQ(p.ItemPlaying, 1);
    EXPECT_EQ(p.Players[p.ChannelPlaying]->FileName(), "/ads/ad1.mp3");
    // The insert starts where the fade's first step puts it, never louder.
    EXPECT_EQ(insertFader(), 84);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].logLine, "/ads/ad1.mp3");
    EXPECT_EQ(log[0].strError, "");
}

TEST_F(InsertControlTest, AbortDuringCountDownStartsNothing)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    windows->timing().PreLoadTime = 3;
    p.cmdPrepareInsert_Click();
    p.tmrCountDown_Timer();
    EXPECT_EQ(p.lblCountDown[0]->text(), "2");

    p.cmdAbortInsert_Click();
    EXPECT_FALSE(p.tmrCountDown->isActive());
    EXPECT_EQ(p.InsertReady, 0);
    EXPECT_TRUE(p.lblReady->isHidden());
    EXPECT_TRUE(p.cmdAbortInsert->isHidden());
    EXPECT_EQ(p.lblCountDown[0]->text(), "");
    EXPECT_EQ(graphs.lastFor(QStringLiteral("/ads/ad1.mp3")), nullptr);
    expectMusicAtItsLevel();
}

TEST_F(InsertControlTest, WaitingForTheSongHandsOverAtItsTransitionPoint)
{
    startMusic();
    setUpInserts();
    frmPlayer &m = music();
    frmPlayer2 &p = inserts();
    p.chkWaitForSong->setChecked(true);
    EXPECT_EQ(p.WaitForCurrentSongToEnd, 1);
    windows->timing().PreLoadTime = 5;

    p.cmdPrepareInsert_Click();
    EXPECT_FALSE(p.tmrCountDown->isActive());
    EXPECT_EQ(p.InsertReady, 1);
    EXPECT_FALSE(p.lblReady->isHidden());

    tickAt(m, 150);
    EXPECT_EQ(p.lblCountDown[0]->text(), m.lblTimeLeft->text());
    EXPECT_EQ(p.lblCountDown[0]->text(), "00:45");
    EXPECT_EQ(p.InsertReady, 1);

    tickAt(m, 195);
    EXPECT_EQ(p.InsertReady, 2);
    EXPECT_EQ(p.lblCountDown[0]->text(), "");
    EXPECT_EQ(m.ItemPlaying, 1);
    EXPECT_EQ(insertRun(), RunState::Running);

    // While the insert fades in the music changes no song.
    tickAt(m, 196);
    EXPECT_EQ(m.ItemPlaying, 1);
    EXPECT_EQ(m.Players[m.ChannelPlaying]->FileName(), "/music/song01.mp3");
}

TEST_F(InsertControlTest, InsertNowWhilePausedResumesWithoutReloadOrLogLine)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    p.cmdInsertNow_Click();
    runFades();
    const auto graph = currentGraph(p);
    graph->position = 12;
    p.btnPause_Click();
    ASSERT_EQ(graph->runState, RunState::Paused);
    const size_t graphCount = graphs.graphs().size();
    auto &log = recordLog(p);

    p.cmdInsertNow_Click();
    EXPECT_EQ(graphs.graphs().size(), graphCount);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(currentGraph(p), graph);
    EXPECT_EQ(graph->runState, RunState::Running);
    EXPECT_EQ(graph->position, 12);
    EXPECT_EQ(p.InsertReady, 2);
    EXPECT_EQ(p.CurrentStatus, 1);
    EXPECT_TRUE(p.tmrTransition2->isActive());
}

TEST_F(InsertControlTest, CrossDissolveAtEqualLevelsStepsBothFaders)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    frmPlayer &m = music();
    p.cmdInsertNow_Click();
    EXPECT_DOUBLE_EQ(p.VolumeRatio, 1.0);
    EXPECT_EQ(p.tmrTransition2->interval(), 79);

    std::vector<std::pair<int, int>> steps;
    while (p.tmrTransition2->isActive() && steps.size() < 100) {
        p.tmrTransition2_Timer();
        steps.emplace_back(insertFader(), musicFader());
        if (steps.size() == 64) {
            EXPECT_EQ(p.fadeStep, 64);
            EXPECT_EQ(m.ItemPlaying, 1); // still fading the first song
        }
    }
    ASSERT_EQ(steps.size(), 65u);
    EXPECT_EQ(steps[0], std::make_pair(84, 23));
    EXPECT_EQ(steps[62], std::make_pair(22, 85));
    EXPECT_EQ(steps[63], std::make_pair(21, 85));

    // The end: the next music song waits cued at the music's level.
    EXPECT_EQ(p.fadeStep, 0);
    EXPECT_EQ(p.InsertReady, 0);
    EXPECT_EQ(m.ItemPlaying, 2);
    EXPECT_EQ(m.CurrentStatus, 2);
    EXPECT_EQ(m.Players[m.ChannelPlaying]->FileName(), "/music/song02.mp3");
    EXPECT_EQ(musicRun(), RunState::Paused);
    EXPECT_EQ(musicFader(), 21);
    EXPECT_EQ(insertFader(), 21);
}

TEST_F(InsertControlTest, EveryKindTakesTheMusicDownAndBringsItBack)
{
    for (int kind = tunora::CrossDissolve; kind <= tunora::Cut; ++kind) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic(5, 80, 1);
        setUpInserts(2, 64, kind, 5);
        logMusicToFile();
        frmPlayer &m = music();
        frmPlayer2 &p = inserts();

        p.cmdInsertNow_Click();
        EXPECT_DOUBLE_EQ(p.VolumeRatio, 1.25);
        const auto in = runFades();
        for (const auto &[insert, musicPos] : in) {
            EXPECT_GE(musicPos, 5);
            EXPECT_LE(musicPos, 85);
        }
        EXPECT_EQ(in.size(), kind == tunora::Cut ? 2u : 65u);
        EXPECT_EQ(insertFader(), 21);
        EXPECT_EQ(m.CurrentStatus, 2);
        EXPECT_EQ(musicRun(), RunState::Paused);
        EXPECT_EQ(m.ItemPlaying, 2);

        p.cmdBackToMusic_Click();
        EXPECT_EQ(p.GoingBackToMusic, 1);
        EXPECT_EQ(musicFader(), 85);
        EXPECT_EQ(m.CurrentStatus, 1);
        EXPECT_EQ(musicRun(), RunState::Running);
        runFades();

        EXPECT_EQ(p.GoingBackToMusic, 0);
        EXPECT_EQ(p.fadeStep, 0);
        EXPECT_EQ(insertFader(), 85);
        EXPECT_EQ(p.CurrentStatus, 0);
        EXPECT_EQ(insertRun(), RunState::Stopped);
        expectMusicAtItsLevel();
        EXPECT_TRUE(musicLogText().contains(QStringLiteral(" ; /music/song02.mp3\r\n")));
    }
}

TEST_F(InsertControlTest, InsertLevelZeroEndsTheFadeAtItsFirstTick)
{
    startMusic();
    setUpInserts(2, 64);
    frmPlayer2 &p = inserts();
    p.hscVolume->setValue(0);
    p.cmdInsertNow_Click();
    EXPECT_EQ(p.tmrTransition2->interval(), 100);
    EXPECT_DOUBLE_EQ(p.VolumeRatio, 0.0);

    p.tmrTransition2_Timer();
    EXPECT_FALSE(p.tmrTransition2->isActive());
    EXPECT_EQ(p.fadeStep, 0);
    EXPECT_EQ(music().ItemPlaying, 2);
    EXPECT_EQ(musicRun(), RunState::Paused);
}

TEST_F(InsertControlTest, LastMusicRowCuesRowOneAndEmptyListCuesNothing)
{
    startMusic(3, 64, 3);
    setUpInserts();
    inserts().cmdInsertNow_Click();
    runFades();
    EXPECT_EQ(music().ItemPlaying, 1);
    EXPECT_EQ(music().Players[music().ChannelPlaying]->FileName(), "/music/song01.mp3");
    EXPECT_EQ(musicRun(), RunState::Paused);

    windows.reset();
    windows = std::make_unique<Forms>();
    setUpInserts();
    const size_t before = graphs.graphs().size();
    inserts().cmdInsertNow_Click();
    runFades();
    EXPECT_EQ(music().CurrentStatus, 0);
    EXPECT_EQ(music().ItemPlaying, 0);
    for (size_t i = before; i < graphs.graphs().size(); ++i)
        EXPECT_FALSE(graphs.graphs()[i]->file.startsWith(QStringLiteral("/music/")))
            << graphs.graphs()[i]->file.toStdString();
}

TEST_F(InsertControlTest, PlayOverMusicLeavesTheMusicAlone)
{
    for (int kind = tunora::CrossDissolve; kind <= tunora::Cut; ++kind) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 64, kind);
        frmPlayer2 &p = inserts();
        frmPlayer &m = music();
        p.chkPlayOverMusic->setChecked(true);
        EXPECT_EQ(p.PlayOverMusic, 1);

        p.cmdInsertNow_Click();
        for (const auto &[insert, musicPos] : runFades())
            EXPECT_EQ(musicPos, 21);
        EXPECT_EQ(m.ItemPlaying, 1);
        EXPECT_EQ(m.CurrentStatus, 1);

        p.cmdBackToMusic_Click();
        for (const auto &[insert, musicPos] : runFades())
            EXPECT_EQ(musicPos, 21);
        expectMusicAtItsLevel();
        EXPECT_EQ(m.Players[m.ChannelPlaying]->FileName(), "/music/song01.mp3");
    }
}

TEST_F(InsertControlTest, MixReturnRestoresMusicLevelEvenOverMusic)
{
    startMusic();
    setUpInserts(2, 64, tunora::Mix);
    frmPlayer2 &p = inserts();
    p.chkPlayOverMusic->setChecked(true);
    p.cmdInsertNow_Click();
    runFades();
    music().vscVolume[music().ChannelPlaying]->setValue(50);

    p.cmdBackToMusic_Click();
    p.tmrTransition3_Timer();
    EXPECT_EQ(musicFader(), 21);
}

TEST_F(InsertControlTest, LastInsertReturnsToMusicByItselfAndStartsNoOther)
{
    startMusic();
    setUpInserts(2);
    frmPlayer2 &p = inserts();
    logMusicToFile();
    p.cmdInsertNow_Click();
    runFades();

    tickAt(p, 25); // change point of the first insert
    finishTransition(p);
    EXPECT_EQ(p.ItemPlaying, 2);
    EXPECT_EQ(p.GoingBackToMusic, 0);

    tickAt(p, 25); // and of the last
    EXPECT_EQ(p.GoingBackToMusic, 1);
    EXPECT_TRUE(p.tmrTransition3->isActive());
    EXPECT_EQ(music().CurrentStatus, 1);

    // The list runs through during the return fade: no insert starts.
    const size_t graphCount = graphs.graphs().size();
    for (int i = 0; i < 5; ++i)
        tickAt(p, 30);
    EXPECT_EQ(graphs.graphs().size(), graphCount);
    EXPECT_EQ(p.GoingBackToMusic, 1);

    runFades();
    EXPECT_EQ(p.CurrentStatus, 0);
    expectMusicAtItsLevel();
    EXPECT_TRUE(musicLogText().contains(QStringLiteral(" ; /music/song02.mp3\r\n")));
    tickAt(p, 30);
    EXPECT_EQ(graphs.graphs().size(), graphCount);
}

TEST_F(InsertControlTest, BackToMusicWithNoInsertFadesTheMusicUp)
{
    logMusicToFile();
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    p.cmdBackToMusic_Click();
    EXPECT_EQ(musicFader(), 85);
    runFades();
    expectMusicAtItsLevel();
    EXPECT_EQ(p.CurrentStatus, 0);
    // The song on air was logged when it started, and only then.
    EXPECT_EQ(musicLogText().count(QStringLiteral(" ; /music/song01.mp3\r\n")), 1);
}

// With nothing to insert the music must not be faded out into silence.
TEST_F(InsertControlTest, InsertNowWithNoInsertsLeavesTheMusicPlaying)
{
    startMusic();
    frmPlayer2 &p = inserts();
    p.hscVolume->setValue(64);

    windows->timing().PreLoadTime = 0;
    p.cmdPrepareInsert_Click();
    EXPECT_FALSE(p.tmrTransition2->isActive());
    EXPECT_EQ(p.InsertReady, 0);
    EXPECT_TRUE(p.lblReady->isHidden());
    expectMusicAtItsLevel();

    windows->timing().PreLoadTime = 1;
    p.cmdPrepareInsert_Click();
    p.tmrCountDown_Timer();
    EXPECT_FALSE(p.tmrTransition2->isActive());
    EXPECT_FALSE(p.tmrCountDown->isActive());
    expectMusicAtItsLevel();

    // Waiting for the song: the music's hand-over is only delayed by one tick.
    p.chkWaitForSong->setChecked(true);
    p.cmdPrepareInsert_Click();
    tickAt(music(), 195);
    EXPECT_EQ(p.InsertReady, 0);
    expectMusicAtItsLevel();
    tickAt(music(), 196);
    EXPECT_EQ(music().ItemPlaying, 2);
    EXPECT_EQ(music().Players[music().ChannelPlaying]->FileName(), "/music/song02.mp3");
}

// Back To Music during the insert fade: the insert fade must not end after the return
// fade and take the music away again.
TEST_F(InsertControlTest, BackToMusicDuringTheInsertFadeEndsWithTheMusicAudible)
{
    for (int kind = tunora::CrossDissolve; kind <= tunora::Mix; ++kind) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 64, kind);
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        for (int i = 0; i < 40; ++i)
            p.tmrTransition2_Timer();

        p.cmdBackToMusic_Click();
        EXPECT_FALSE(p.tmrTransition2->isActive());
        EXPECT_EQ(p.InsertReady, 0);
        EXPECT_EQ(p.fadeStep, 0);
        runFades();
        expectMusicAtItsLevel();
        EXPECT_EQ(music().ItemPlaying, 1);
        EXPECT_EQ(p.CurrentStatus, 0);
    }
}

// An insert started during the return fade must not be stopped by that fade's end while
// the music waits paused.
TEST_F(InsertControlTest, InsertNowDuringTheReturnFadeKeepsTheInsertOnAir)
{
    startMusic();
    setUpInserts(2, 64);
    frmPlayer2 &p = inserts();
    p.cmdInsertNow_Click();
    runFades();
    p.cmdBackToMusic_Click();
    for (int i = 0; i < 30; ++i)
        p.tmrTransition3_Timer();

    p.cmdInsertNow_Click();
    EXPECT_FALSE(p.tmrTransition3->isActive());
    EXPECT_EQ(p.GoingBackToMusic, 0);
    runFades();
    EXPECT_EQ(p.CurrentStatus, 1);
    EXPECT_EQ(insertRun(), RunState::Running);
    EXPECT_EQ(insertFader(), 21);
    EXPECT_EQ(music().CurrentStatus, 2);
    EXPECT_EQ(music().ItemPlaying, 3);

    // The inserts still hand back to the music when they have run through.
    p.cmdBackToMusic_Click();
    runFades();
    expectMusicAtItsLevel();
}

// On the GStreamer graph

namespace {

class InsertRealGraphTest : public RealGraphDeckFixture
{
protected:
    static int32_t volumeOf(DeckWindow &w) { return w.Players[w.ChannelPlaying & 1]->Volume(); }
    static int faderOf(DeckWindow &w) { return w.vscVolume[w.ChannelPlaying & 1]->value(); }
};

} // namespace

TEST_F(InsertRealGraphTest, PlayersFollowTheFadersOverBothFades)
{
    frmPlayer &m = windows->player();
    frmPlayer2 &p = windows->player2();
    addTone(m, QStringLiteral("music1.wav"), 2.0, 220);
    addTone(m, QStringLiteral("music2.wav"), 2.0, 330);
    addTone(p, QStringLiteral("ad.wav"), 1.0, 880);
    m.hscVolume->setValue(80);
    m.setTransitionTime(1);
    p.hscVolume->setValue(64);
    p.setTransitionTime(1);
    p.setTransitionType(tunora::CrossDissolve);

    m.btnPlay_Click();
    for (int i = 0; i < 200 && m.tmrTransition->isActive(); ++i)
        m.tmrTransition_Timer();
    ASSERT_EQ(volumeOf(m), -25);

    p.cmdInsertNow_Click();
    EXPECT_EQ(p.Players[p.ChannelPlaying]->FileName(), dir.filePath(QStringLiteral("ad.wav")));
    int32_t lastInsert = -7225;
    int32_t lastMusic = 0;
    int ticks = 0;
    while (p.tmrTransition2->isActive() && ticks < 200) {
        p.tmrTransition2_Timer();
        ++ticks;
        if (!p.tmrTransition2->isActive())
            break;
        const int32_t insert = volumeOf(p);
        const int32_t music = volumeOf(m);
        EXPECT_EQ(insert, -(faderOf(p) * faderOf(p))) << ticks;
        EXPECT_EQ(music, -(faderOf(m) * faderOf(m))) << ticks;
        EXPECT_GE(insert, lastInsert) << ticks;
        EXPECT_LE(music, lastMusic) << ticks;
        lastInsert = insert;
        lastMusic = music;
    }
    EXPECT_EQ(ticks, 65);
    EXPECT_EQ(lastMusic, -7225);
    EXPECT_EQ(volumeOf(p), -441);
    // The next music song waits cued at the music's level.
    EXPECT_EQ(m.Players[m.ChannelPlaying]->FileName(), dir.filePath(QStringLiteral("music2.wav")));
    EXPECT_EQ(volumeOf(m), -25);

    p.cmdBackToMusic_Click();
    EXPECT_EQ(volumeOf(m), -7225);
    lastInsert = -441;
    lastMusic = -7225;
    ticks = 0;
    while (p.tmrTransition3->isActive() && ticks < 200) {
        p.tmrTransition3_Timer();
        ++ticks;
        const int32_t insert = volumeOf(p);
        const int32_t music = volumeOf(m);
        EXPECT_LE(insert, lastInsert) << ticks;
        EXPECT_GE(music, lastMusic) << ticks;
        lastInsert = insert;
        lastMusic = music;
    }
    EXPECT_EQ(ticks, 65);
    EXPECT_EQ(volumeOf(p), -7225);
    EXPECT_EQ(volumeOf(m), -25);
    EXPECT_EQ(m.CurrentStatus, 1);
    EXPECT_EQ(p.CurrentStatus, 0);
}

// Back To Music pressed a few seconds before the last insert's change point: when the
// change point comes, the insert window's own tick asks for the music again. The return
// fade already running must go on, the music only coming up, never back to silence.
TEST_F(InsertControlTest, LastInsertChangePointDuringTheReturnFadeKeepsTheMusicComingUp)
{
    const struct
    {
        int kind;
        int ticksBefore; // return fade ticks before the change point
    } cases[] = {
        {tunora::CrossDissolve, 10}, {tunora::CrossDissolve, 50}, {tunora::UpDown, 10},
        {tunora::UpDown, 40},        {tunora::DownUp, 20},        {tunora::DownUp, 45},
        {tunora::Mix, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.ticksBefore << " ticks");
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 64, c.kind);
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        runFades();
        tickAt(p, 25); // the first insert hands over to the last
        finishTransition(p);
        ASSERT_EQ(p.ItemPlaying, 2);

        tickAt(p, 22);
        p.cmdBackToMusic_Click();
        int last = musicFader();
        for (int i = 0; i < c.ticksBefore && p.tmrTransition3->isActive(); ++i) {
            p.tmrTransition3_Timer();
            EXPECT_LE(musicFader(), last) << "tick " << i;
            last = musicFader();
        }
        ASSERT_TRUE(p.tmrTransition3->isActive());
        tickAt(p, 25); // the last insert's change point
        EXPECT_LE(musicFader(), last) << "at the change point";
        last = musicFader();
        for (int i = 0; i < 200 && p.tmrTransition3->isActive(); ++i) {
            p.tmrTransition3_Timer();
            EXPECT_LE(musicFader(), last) << "after the change point, tick " << i;
            last = musicFader();
        }
        EXPECT_FALSE(p.tmrTransition3->isActive());
        EXPECT_EQ(p.GoingBackToMusic, 0);
        EXPECT_EQ(p.CurrentStatus, 0);
        expectMusicAtItsLevel();
    }
}

// A "Music" event while the music waits cued under the break replaces the list and leaves
// the music deck empty; or the song cued for after the break cannot be opened. Back To
// Music must still bring music back: the list's next song, logged once.
TEST_F(InsertControlTest, MusicComesBackAfterItsCuedSongWasLostDuringTheBreak)
{
    const struct
    {
        const char *name;
        bool musicEvent;   // a "Music" event replaces the list during the break
        bool resumeByPlay; // the operator presses Play instead of Back To Music
        const char *expected;
    } cases[] = {
        {"music event, Back To Music", true, false, "/music/new1.mp3"},
        {"music event, Play", true, true, "/music/new1.mp3"},
        {"cued song fails, Back To Music", false, false, "/music/song03.mp3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows = std::make_unique<Forms>();
        frmPlayer &m = music();
        addRow(m, QStringLiteral("/music/song01.mp3"), 200);
        if (c.musicEvent)
            addRow(m, QStringLiteral("/music/song02.mp3"), 200);
        else
            addFailingRow(m, QStringLiteral("/music/song02.mp3"));
        addRow(m, QStringLiteral("/music/song03.mp3"), 200);
        addRow(m, QStringLiteral("/music/song04.mp3"), 200);
        m.hscVolume->setValue(64);
        m.setTransitionTime(5);
        m.btnPlay_Click();
        finishTransition(m);
        setUpInserts();
        frmPlayer2 &p = inserts();
        auto &log = recordLog(m);

        p.cmdInsertNow_Click();
        runFades();
        ASSERT_EQ(m.CurrentStatus, 2);
        if (c.musicEvent) {
            graphs.setDuration(QStringLiteral("/music/new1.mp3"), 200);
            graphs.setDuration(QStringLiteral("/music/new2.mp3"), 200);
            fireTimingEvent(
                QStringLiteral("Music"),
                writePlaylist(QStringLiteral("hour.m3u"), {QStringLiteral("/music/new1.mp3"),
                                                           QStringLiteral("/music/new2.mp3")}));
            ASSERT_EQ(column(m, DeckWindow::ColLocation),
                      QStringList({"/music/new1.mp3", "/music/new2.mp3"}));
        }

        if (c.resumeByPlay) {
            m.btnPlay_Click();
        } else {
            p.cmdBackToMusic_Click();
            runFades();
        }
        ASSERT_TRUE(m.Players[m.ChannelPlaying]);
        EXPECT_EQ(m.Players[m.ChannelPlaying]->FileName(), c.expected);
        EXPECT_EQ(musicRun(), RunState::Running);
        if (!c.resumeByPlay)
            expectMusicAtItsLevel();
        EXPECT_EQ(songLines(log), QStringList({c.expected}));

        // It plays through to its change point and hands over as any song does.
        const int item = m.ItemPlaying;
        tickAt(m, 195);
        EXPECT_EQ(m.ItemPlaying, item + 1);
        EXPECT_EQ(songLines(log).size(), 2);
    }
}

// An "Ads" event whose playlist is empty, during the break: the event stops the inserts on
// air, and with nothing to insert the music must come back at once. A missing playlist leaves
// the break as it was, and the music comes back when the operator asks for it.
TEST_F(InsertControlTest, AdsEventWithNothingToPlayDuringTheBreakBringsTheMusicBack)
{
    const struct
    {
        const char *name;
        bool duringFade;
        bool missing;
        double preload;
    } cases[] = {
        {"empty list after the fade, no preload", false, false, 0},
        {"missing list after the fade, preload 3", false, true, 3},
        {"empty list during the fade, preload 3", true, false, 3},
        {"missing list during the fade, no preload", true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts();
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        if (c.duringFade) {
            for (int i = 0; i < 30; ++i)
                p.tmrTransition2_Timer();
        } else {
            runFades();
        }
        windows->timing().PreLoadTime = c.preload;
        const QString list = c.missing ? dir.filePath(QStringLiteral("absent.m3u"))
                                       : writePlaylist(QStringLiteral("empty.m3u"), {});
        fireTimingEvent(QStringLiteral("Ads"), list);
        if (c.missing) {
            // A list that cannot be read changes nothing: the break goes on with its
            // inserts until the operator brings the music back.
            EXPECT_EQ(p.rowCount(), 2);
            EXPECT_EQ(p.GoingBackToMusic, 0);
            runFades();
            p.cmdBackToMusic_Click();
        } else {
            ASSERT_EQ(p.rowCount(), 0);
            EXPECT_EQ(p.GoingBackToMusic, 1) << "the music must start coming back at once";
            EXPECT_FALSE(p.tmrTransition2->isActive());
            EXPECT_EQ(music().CurrentStatus, 1);
        }
        runFades();
        for (int i = 0; i < 4; ++i)
            if (p.tmrCountDown->isActive())
                p.tmrCountDown_Timer();
        runFades();
        expectMusicAtItsLevel();
        EXPECT_EQ(p.InsertReady, 0);
    }
}

// An insert starting while the music window is in the middle of its own transition: the
// insert fade takes both music decks down; neither the outgoing song nor the music's own
// steps may keep music up under the insert.
TEST_F(InsertControlTest, InsertDuringAMusicTransitionTakesBothMusicDecksDown)
{
    for (int kind : {tunora::CrossDissolve, tunora::UpDown, tunora::DownUp, tunora::Mix}) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        frmPlayer &m = music();
        m.setTransitionTime(10);
        m.setTransitionType(kind);
        setUpInserts(2, 64, tunora::CrossDissolve, 5);
        frmPlayer2 &p = inserts();
        auto driver = fadeDriver();

        m.btnNext_Click();
        driver->advance(3000); // the music's transition is under way
        ASSERT_TRUE(m.tmrTransition->isActive());
        const int incoming = m.ChannelPlaying;
        const int outgoing = 1 - incoming;
        auto outgoingGraph = deckGraph(m, outgoing);
        ASSERT_TRUE(outgoingGraph);

        p.cmdInsertNow_Click();
        std::array<int, 2> last = {m.vscVolume[0]->value(), m.vscVolume[1]->value()};
        while (p.tmrTransition2->isActive() && driver->now() < 60000) {
            driver->advance(10);
            if (!p.tmrTransition2->isActive())
                break;
            for (int deck : {incoming, outgoing}) {
                EXPECT_GE(m.vscVolume[deck]->value(), last[deck])
                    << "music deck " << deck << " came up under the insert at " << driver->now();
                last[deck] = m.vscVolume[deck]->value();
            }
        }
        ASSERT_FALSE(p.tmrTransition2->isActive());
        // After the fade no music deck sounds: the next song waits cued.
        EXPECT_NE(outgoingGraph->runState, RunState::Running);
        EXPECT_FALSE(m.tmrTransition->isActive());
        EXPECT_EQ(m.CurrentStatus, 2);
        EXPECT_EQ(musicRun(), RunState::Paused);
        EXPECT_EQ(m.ItemPlaying, 3);

        p.cmdBackToMusic_Click();
        driver->advance(10000);
        expectMusicAtItsLevel();
        EXPECT_NE(outgoingGraph->runState, RunState::Running);
    }
}

// A first insert no longer than the transition time hands over to the next insert at its
// first tick; the insert window's hand-over must not restart the insert fade's steps and
// bring the music back up under the insert.
TEST_F(InsertControlTest, ShortFirstInsertKeepsTheInsertFadeGoingDown)
{
    startMusic();
    frmPlayer2 &p = inserts();
    addRow(p, QStringLiteral("/ads/id.mp3"), 4);
    addRow(p, QStringLiteral("/ads/ad2.mp3"), 30);
    p.hscVolume->setValue(64);
    p.setTransitionTime(5);
    p.setTransitionType(tunora::CrossDissolve);
    auto driver = fadeDriver();
    driver->add(p.tmrPosition, [&p] { p.tmrPosition_Timer(); });

    p.cmdInsertNow_Click();
    int last = musicFader();
    int ticks = 0;
    while (p.tmrTransition2->isActive() && driver->now() < 20000) {
        driver->advance(10);
        if (!p.tmrTransition2->isActive())
            break;
        EXPECT_GE(musicFader(), last) << "the music came up at " << driver->now();
        last = musicFader();
        ++ticks;
    }
    EXPECT_EQ(p.ItemPlaying, 2);
    // The insert fade takes its own time, about the transition time, not longer.
    EXPECT_LE(driver->now(), 5100 + 2 * 80);
    EXPECT_EQ(music().CurrentStatus, 2);
    EXPECT_EQ(musicRun(), RunState::Paused);
    EXPECT_EQ(insertRun(), RunState::Running);
}

// A short song resumed by Back To Music (a station identification of 6 s, due a second
// after it starts) hands over during the return fade: both songs are logged, each once,
// the resumed one when it goes on air.
TEST_F(InsertControlTest, ResumedSongAndTheOneAfterItAreEachLoggedOnce)
{
    frmPlayer &m = music();
    addRow(m, QStringLiteral("/music/song01.mp3"), 200);
    addRow(m, QStringLiteral("/music/id.mp3"), 6);
    addRow(m, QStringLiteral("/music/song03.mp3"), 200);
    m.hscVolume->setValue(64);
    m.setTransitionTime(5);
    m.btnPlay_Click();
    finishTransition(m);
    setUpInserts();
    frmPlayer2 &p = inserts();
    auto &log = recordLog(m);
    auto driver = fadeDriver();
    driver->add(m.tmrPosition, [&m] { m.tmrPosition_Timer(); });

    p.cmdInsertNow_Click();
    driver->advance(6000);
    ASSERT_EQ(m.CurrentStatus, 2);
    EXPECT_TRUE(songLines(log).isEmpty()) << "a cue is not on air";

    p.cmdBackToMusic_Click();
    EXPECT_EQ(songLines(log), QStringList({"/music/id.mp3"}));
    driver->advance(12000);
    EXPECT_FALSE(p.tmrTransition3->isActive());
    EXPECT_EQ(m.ItemPlaying, 3);
    EXPECT_EQ(songLines(log), QStringList({"/music/id.mp3", "/music/song03.mp3"}));
    expectMusicAtItsLevel();
}

// An "Ads" event with a list named "mo-..." (it ticks "Play Ads Over Music") during the
// break, after the insert on air was stopped by the event: the music cued under the break
// must come back, whether the new insert waits for the song, counts down or starts at once.
TEST_F(InsertControlTest, OverMusicAdsEventDuringTheBreakBringsTheCuedMusicBack)
{
    const struct
    {
        const char *name;
        bool waitForSong;
        double preload;
    } cases[] = {
        {"waiting for the song", true, 0},
        {"preload 3", false, 3},
        {"no preload", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts();
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        runFades();
        ASSERT_EQ(music().CurrentStatus, 2);

        p.chkWaitForSong->setChecked(c.waitForSong);
        windows->timing().PreLoadTime = c.preload;
        graphs.setDuration(QStringLiteral("/ads/over.mp3"), 30);
        fireTimingEvent(QStringLiteral("Ads"),
                        writePlaylist(QStringLiteral("mo-break.m3u"), {"/ads/over.mp3"}));
        ASSERT_EQ(p.PlayOverMusic, 1);
        EXPECT_EQ(music().CurrentStatus, 1) << "the music must come back with the event";
        ASSERT_TRUE(currentGraph(music()));
        EXPECT_EQ(musicRun(), RunState::Running);
        runFades();
        expectMusicAtItsLevel();
        EXPECT_EQ(music().ItemPlaying, 2);
    }
}

// A fade that stops moving the music before its end: an "Ads" event with a "mo-" list near
// the end of the insert fade, or the box ticked by hand during either fade. The music must
// end at its own level, not where the fade left it.
TEST_F(InsertControlTest, FadeCutShortByPlayingOverMusicLeavesTheMusicAtItsLevel)
{
    enum class Cut
    {
        EventNoPreload,
        EventPreload,
        TickedInInsertFade,
        TickedInReturnFade
    };
    const struct
    {
        const char *name;
        Cut how;
        int kind;
    } cases[] = {
        {"mo- event, no preload", Cut::EventNoPreload, tunora::CrossDissolve},
        {"mo- event, preload 3", Cut::EventPreload, tunora::UpDown},
        {"ticked in the insert fade", Cut::TickedInInsertFade, tunora::CrossDissolve},
        {"ticked in the insert fade, Down Up", Cut::TickedInInsertFade, tunora::DownUp},
        {"ticked in the return fade", Cut::TickedInReturnFade, tunora::CrossDissolve},
        {"ticked in the return fade, Up Down", Cut::TickedInReturnFade, tunora::UpDown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic(5, 80);
        setUpInserts(2, 64, c.kind, 5);
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        if (c.how == Cut::TickedInReturnFade) {
            runFades();
            p.cmdBackToMusic_Click();
            for (int i = 0; i < 20; ++i)
                p.tmrTransition3_Timer();
        } else {
            for (int i = 0; i < 58; ++i)
                p.tmrTransition2_Timer();
        }
        ASSERT_GT(musicFader(), 5 + 20) << "the fade must be under way";

        if (c.how == Cut::EventNoPreload || c.how == Cut::EventPreload) {
            windows->timing().PreLoadTime = c.how == Cut::EventPreload ? 3 : 0;
            graphs.setDuration(QStringLiteral("/ads/over.mp3"), 30);
            fireTimingEvent(QStringLiteral("Ads"),
                            writePlaylist(QStringLiteral("mo-late.m3u"), {"/ads/over.mp3"}));
            ASSERT_EQ(p.PlayOverMusic, 1);
        } else {
            p.chkPlayOverMusic->setChecked(true);
        }
        for (int i = 0; i < 4; ++i) {
            runFades();
            if (p.tmrCountDown->isActive())
                p.tmrCountDown_Timer();
        }
        runFades();
        expectMusicAtItsLevel();
    }
}

// An insert list of which no row can be opened: the music is not taken down at all, and
// music held by a break comes back. A list whose first row fails starts with the next.
TEST_F(InsertControlTest, InsertListThatCannotPlayLeavesTheMusicUp)
{
    const struct
    {
        const char *name;
        bool duringBreak;
        bool byEvent;
        double preload;
    } cases[] = {
        {"Insert Now", false, false, 0},
        {"event, no preload", false, true, 0},
        {"event, preload 2", false, true, 2},
        {"event during the break, no preload", true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        frmPlayer2 &p = inserts();
        p.hscVolume->setValue(64);
        p.setTransitionTime(5);
        p.setTransitionType(tunora::CrossDissolve);
        if (c.duringBreak) {
            addRow(p, QStringLiteral("/ads/ok.mp3"), 30);
            p.cmdInsertNow_Click();
            runFades();
            ASSERT_EQ(music().CurrentStatus, 2);
        }
        const QStringList missing = {QStringLiteral("/ads/gone1.mp3"),
                                     QStringLiteral("/ads/gone2.mp3")};
        if (c.byEvent) {
            windows->timing().PreLoadTime = c.preload;
            fireTimingEvent(QStringLiteral("Ads"),
                            writePlaylist(QStringLiteral("gone.m3u"), missing));
            ASSERT_EQ(p.rowCount(), 2);
        } else {
            for (const QString &path : missing)
                addFailingRow(p, path);
            p.cmdInsertNow_Click();
        }
        for (int i = 0; i < 3; ++i)
            if (p.tmrCountDown->isActive())
                p.tmrCountDown_Timer();
        EXPECT_FALSE(p.tmrTransition2->isActive()) << "nothing to fade in";
        EXPECT_EQ(p.InsertReady, 0);
        if (!c.duringBreak)
            expectMusicAtItsLevel();
        runFades();
        expectMusicAtItsLevel();
    }

    windows.reset();
    windows = std::make_unique<Forms>();
    startMusic();
    frmPlayer2 &p = inserts();
    addFailingRow(p, QStringLiteral("/ads/gone.mp3"));
    addRow(p, QStringLiteral("/ads/ok.mp3"), 30);
    p.hscVolume->setValue(64);
    p.cmdInsertNow_Click();
    EXPECT_TRUE(p.tmrTransition2->isActive());
    EXPECT_EQ(p.ItemPlaying, 2);
    ASSERT_TRUE(currentGraph(p));
    EXPECT_EQ(currentGraph(p)->file, "/ads/ok.mp3");
    EXPECT_EQ(insertRun(), RunState::Running);
}

// The volume the insert's graph holds when it starts running, and every volume it is given
// after that before the fade's first step: none may be louder than the first step's level.
TEST_F(InsertControlTest, InsertStartsAtItsFadesFirstLevel)
{
    const std::pair<int, int> cases[] = {
        {tunora::CrossDissolve, 84}, {tunora::UpDown, 83}, {tunora::DownUp, 83},
        {tunora::Mix, 21},           {tunora::Cut, 21},
    };
    for (const auto &[kind, first] : cases) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 64, kind);
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        const auto graph = currentGraph(p);
        ASSERT_TRUE(graph);
        std::optional<int> atRun;
        int loudestAfterRun = -100000;
        int volume = 0;
        for (const QString &call : graph->calls) {
            if (call.startsWith(QStringLiteral("setVolume("))) {
                volume = call.mid(10, call.size() - 11).toInt();
                if (atRun)
                    loudestAfterRun = std::max(loudestAfterRun, volume);
            } else if (call == QStringLiteral("run") && !atRun) {
                atRun = volume;
            }
        }
        ASSERT_TRUE(atRun.has_value());
        EXPECT_EQ(*atRun, -first * first);
        EXPECT_LE(loudestAfterRun, -first * first);
        EXPECT_EQ(graph->volume, -first * first);
    }
}

// Inserts over the music fading in while the music song reaches its change point: the music
// hands over to its next song as usual, and the song that ends fades out before its sound
// runs out.
TEST_F(InsertControlTest, OverMusicInsertFadeLetsTheMusicHandOver)
{
    startMusic(5, 64);
    setUpInserts(2, 64, tunora::CrossDissolve, 10);
    frmPlayer &m = music();
    frmPlayer2 &p = inserts();
    p.chkPlayOverMusic->setChecked(true);
    const auto first = currentGraph(m);
    first->position = 192;

    auto driver = fadeDriver();
    driver->add(m.tmrPosition, [&m] { m.tmrPosition_Timer(); });
    p.cmdInsertNow_Click();
    // Every 100 ms until the fade is over: the ending song is never heard above silence
    // once its sound has run out.
    for (int t = 0; t < 12000; t += 100) {
        driver->advance(100);
        if (first->position >= 200 && first->runState == RunState::Running)
            EXPECT_LE(first->volume.value_or(0), -80 * 80) << "at " << t << " ms";
    }
    EXPECT_FALSE(p.tmrTransition2->isActive());
    EXPECT_EQ(m.ItemPlaying, 2);
    EXPECT_EQ(currentGraph(m)->file, "/music/song02.mp3");
    EXPECT_NE(first->runState, RunState::Running);
    expectMusicAtItsLevel();
}

// Orders the property test found. The insert window paused before anything was loaded:
// Insert Now has nothing to resume and loads the insert, rather than fading the music
// down under silence. And the music paused during the insert fade, the box then ticked:
// Back To Music over the music plays the music at its level, not where the fade left it.
TEST_F(InsertControlTest, InsertNowAfterAnEmptyPauseLoadsTheInsert)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    p.btnPause_Click();
    ASSERT_EQ(p.CurrentStatus, 2);
    p.cmdInsertNow_Click();
    ASSERT_TRUE(currentGraph(p));
    EXPECT_EQ(currentGraph(p)->file, "/ads/ad1.mp3");
    EXPECT_EQ(insertRun(), RunState::Running);
}

TEST_F(InsertControlTest, BackToMusicOverTheMusicPlaysItAtItsLevel)
{
    startMusic();
    setUpInserts();
    frmPlayer2 &p = inserts();
    p.cmdInsertNow_Click();
    for (int i = 0; i < 40; ++i)
        p.tmrTransition2_Timer();
    music().btnPause_Click();
    p.chkPlayOverMusic->setChecked(true);
    runFades();
    p.cmdBackToMusic_Click();
    expectMusicAtItsLevel();
    runFades();
    expectMusicAtItsLevel();
}

// Insert Now in replace mode just as the music hands over: the music's own transition has
// only begun to bring the incoming song up. A Mix fade leaves the music at its level until
// its end, so the song on air is heard at its level throughout, whatever kind the music's
// own transition is and however far it had got.
TEST_F(InsertControlTest, MixInsertDuringAMusicTransitionKeepsTheIncomingSongAtItsLevel)
{
    for (int kind : {tunora::CrossDissolve, tunora::UpDown, tunora::DownUp, tunora::Mix}) {
        for (int ms : {0, 1500}) {
            SCOPED_TRACE(testing::Message() << "music kind " << kind << ", " << ms << " ms in");
            windows.reset();
            windows = std::make_unique<Forms>();
            startMusic(5, 64);
            frmPlayer &m = music();
            m.setTransitionTime(8);
            m.setTransitionType(kind);
            setUpInserts(2, 80, tunora::Mix, 5);
            frmPlayer2 &p = inserts();
            auto driver = fadeDriver();

            m.btnNext_Click();
            driver->advance(ms);
            ASSERT_TRUE(m.tmrTransition->isActive());
            const auto incoming = currentGraph(m);
            p.cmdInsertNow_Click();
            std::vector<int> faders;
            while (p.tmrTransition2->isActive() && driver->now() < 60000) {
                driver->advance(50);
                if (p.tmrTransition2->isActive() && incoming->runState == RunState::Running)
                    faders.push_back(musicFader());
            }
            EXPECT_GT(faders.size(), 90u);
            EXPECT_EQ(std::count(faders.begin(), faders.end(), 85 - 64), faders.size())
                << "first " << faders.front() << ", last " << faders.back();
            ASSERT_FALSE(p.tmrTransition2->isActive());
            // The end of the fade takes the music down and cues its next song, as ever.
            EXPECT_EQ(m.CurrentStatus, 2);
            EXPECT_NE(incoming->runState, RunState::Running);
        }
    }
}

// Every file of the insert list stops opening while the inserts play: in shuffle mode the
// list never ends by itself. After a pass in which nothing opened the insert window stops
// trying and says why, each file logged once; music that a break holds (or that the insert
// fade is taking down) comes back at its level, and music the break does not hold plays on
// untouched. In list order the end of the list gives the same.
TEST_F(InsertControlTest, InsertListThatStopsOpeningEndsTheBreak)
{
    enum Start
    {
        AfterTheFade,  // the inserts play on, the music waits cued
        DuringTheFade, // a short first insert hands over while the fade runs
        InsertPlay,    // the insert window's own Play while the music plays
    };
    const char *names[] = {"after the fade", "during the fade", "insert Play"};
    std::mt19937 draws;
    int files = 0;
    tunora::setRandomDraw([&] { return double(draws() % 1000) / 1000.0; });
    for (Start start : {AfterTheFade, DuringTheFade, InsertPlay})
        for (bool shuffle : {false, true})
            for (bool overMusic : {false, true}) {
                SCOPED_TRACE(testing::Message() << names[start] << (shuffle ? ", shuffle" : "")
                                                << (overMusic ? ", over the music" : ""));
                windows.reset();
                windows = std::make_unique<Forms>();
                draws.seed(77);
                startMusic(5, 64);
                frmPlayer &m = music();
                frmPlayer2 &p = inserts();
                QStringList ads;
                for (int i = 1; i <= 3; ++i) {
                    // Names of their own: the fake graph keeps failing files between cases.
                    ads << QStringLiteral("/ads/case%1_%2.mp3").arg(++files).arg(i);
                    addRow(p, ads.last(), start == DuringTheFade ? 2 : 30);
                }
                p.hscVolume->setValue(64);
                p.setTransitionTime(start == DuringTheFade ? 8 : 2);
                p.setTransitionType(tunora::CrossDissolve);
                p.chkRndPlay->setChecked(shuffle);
                p.chkPlayOverMusic->setChecked(overMusic);
                auto &log = recordLog(p);
                auto driver = fadeDriver();
                driver->add(m.tmrPosition, [&m] { m.tmrPosition_Timer(); });
                driver->add(p.tmrPosition, [&p] { p.tmrPosition_Timer(); });
                const auto musicBefore = currentGraph(m);

                if (start == InsertPlay) {
                    for (const QString &ad : ads)
                        graphs.setFailing(ad);
                    p.btnPlay_Click();
                } else {
                    p.cmdInsertNow_Click();
                    ASSERT_EQ(insertRun(), RunState::Running);
                    if (start == AfterTheFade) {
                        driver->advance(5000);
                        ASSERT_FALSE(p.tmrTransition2->isActive());
                        ASSERT_EQ(m.CurrentStatus, overMusic ? 1 : 2);
                    }
                    for (const QString &ad : ads)
                        graphs.setFailing(ad);
                    ASSERT_TRUE(start == AfterTheFade || p.tmrTransition2->isActive());
                }
                driver->advance(60000);

                EXPECT_EQ(p.CurrentStatus, 0);
                EXPECT_EQ(p.lblStatus->text(), "Stop");
                if (shuffle || start == InsertPlay)
                    EXPECT_EQ(p.statusBarText(), "None of the 3 file(s) of the list could be "
                                                 "opened; play stopped.");
                int errors = 0;
                for (const LogCall &call : log)
                    errors += call.strError == "**ERROR**";
                EXPECT_LE(errors, 3);
                EXPECT_FALSE(p.tmrTransition2->isActive());
                EXPECT_FALSE(p.tmrTransition3->isActive());
                expectMusicAtItsLevel();
                if (start == InsertPlay || overMusic)
                    EXPECT_EQ(currentGraph(m), musicBefore) << "the music played on";

                // Nothing more is tried.
                const size_t built = graphs.graphs().size();
                const size_t lines = log.size();
                driver->advance(30000);
                EXPECT_EQ(graphs.graphs().size(), built);
                EXPECT_EQ(log.size(), lines);
                EXPECT_EQ(p.CurrentStatus, 0);
            }
}

// The insert fade's kind changed after the half-way point to one whose second half moves only
// the music: the insert would stay near silence for the rest of its song. Every kind ends
// with the insert at its level, and so does the fade.
TEST_F(InsertControlTest, KindChangedDuringTheInsertFadeEndsWithTheInsertAtItsLevel)
{
    for (bool overMusic : {false, true}) {
        SCOPED_TRACE(overMusic ? "over the music" : "replacing the music");
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 36, tunora::DownUp, 5);
        frmPlayer2 &p = inserts();
        p.chkPlayOverMusic->setChecked(overMusic);
        p.cmdInsertNow_Click();
        for (int i = 0; i < 20; ++i)
            p.tmrTransition2_Timer();
        ASSERT_GT(insertFader(), 80) << "Down Up has not brought the insert up yet";
        p.setTransitionType(tunora::UpDown);
        runFades();
        EXPECT_EQ(insertFader(), 85 - 36);
        EXPECT_EQ(currentGraph(p)->volume, -(49 * 49));
        EXPECT_EQ(insertRun(), RunState::Running);
    }
}

// After a break the insert window is stopped with its fader silent. Pause and then Play
// resume the insert: heard at the window's level, not run unheard under "Play". A list
// cleared since (an "Ads" event with an empty list) has nothing to resume.
TEST_F(InsertControlTest, PauseThenPlayAfterTheBreakIsHeard)
{
    for (bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "list emptied" : "list kept");
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic();
        setUpInserts(2, 50, tunora::CrossDissolve, 2);
        frmPlayer2 &p = inserts();
        p.chkPlayOverMusic->setChecked(true);
        p.cmdInsertNow_Click();
        runFades();
        p.cmdBackToMusic_Click();
        runFades();
        ASSERT_EQ(p.CurrentStatus, 0);
        ASSERT_EQ(insertFader(), 85);
        const auto graph = currentGraph(p);
        if (emptied)
            fireTimingEvent(QStringLiteral("Ads"),
                            writePlaylist(QStringLiteral("empty.m3u"), QStringList()));

        p.btnPause_Click();
        p.btnPlay_Click();
        if (emptied) {
            EXPECT_NE(graph->runState, RunState::Running);
        } else {
            EXPECT_EQ(graph->runState, RunState::Running);
            EXPECT_EQ(insertFader(), 85 - 50);
            EXPECT_EQ(graph->volume, -(35 * 35));
        }
        expectMusicAtItsLevel();
    }
}

// Insert Now on an insert paused at its level: it resumes at the level the fade's first step
// gives it, not at full level for a tick.
TEST_F(InsertControlTest, InsertNowOnAPausedInsertResumesAtTheFadesFirstLevel)
{
    startMusic();
    setUpInserts(2, 64, tunora::CrossDissolve, 5);
    frmPlayer2 &p = inserts();
    p.cmdInsertNow_Click();
    runFades();
    ASSERT_EQ(insertFader(), 85 - 64);
    p.btnPause_Click();
    const auto graph = currentGraph(p);
    graph->calls.clear();
    p.cmdInsertNow_Click();
    std::optional<int> atRun;
    int volume = -(21 * 21);
    for (const QString &call : graph->calls) {
        if (call.startsWith(QStringLiteral("setVolume(")))
            volume = call.mid(10, call.size() - 11).toInt();
        else if (call == QStringLiteral("run") && !atRun)
            atRun = volume;
    }
    ASSERT_TRUE(atRun.has_value());
    EXPECT_EQ(*atRun, -(84 * 84));
}

// Back To Music puts the music at silence for the return fade to bring up; Insert Now before
// the fade's first step stops it. A Mix fade then leaves the music alone until its end: it
// plays at its level meanwhile, not at silence.
TEST_F(InsertControlTest, MixInsertRightAfterBackToMusicPlaysTheMusicAtItsLevel)
{
    // Also with the music paused by the operator meanwhile and played again during the fade.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused meanwhile" : "playing");
        windows.reset();
        windows = std::make_unique<Forms>();
        startMusic(5, 64);
        setUpInserts(2, 80, tunora::Mix, 5);
        frmPlayer2 &p = inserts();
        p.cmdInsertNow_Click();
        runFades();
        ASSERT_EQ(music().CurrentStatus, 2);
        p.cmdBackToMusic_Click();
        ASSERT_EQ(musicFader(), 85);
        if (paused)
            music().btnPause_Click();
        p.cmdInsertNow_Click();
        ASSERT_FALSE(p.tmrTransition3->isActive());
        if (paused)
            music().btnPlay_Click();
        for (int i = 0; i < 40; ++i) {
            p.tmrTransition2_Timer();
            expectMusicAtItsLevel();
        }
    }
}
