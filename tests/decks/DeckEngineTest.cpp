/*
 * Drives the two deck windows, player() and player2(), through transport commands, timer ticks and
 * list changes. It checks the resulting status, list row, deck choice and the graph states that
 * each song load records. DeckFixture supplies the windows, the graph registry, row helpers such
 * as addRows and addFailingRow, and tickAt(w, s), after which the window sees position s.
 * ChannelPlaying names the deck holding ItemPlaying, a row number counted from 1, and a hand-over
 * loads the next row on the other deck. Tests that need a fresh window assign new Forms to windows
 * for each case, and setRandomDraw replaces the shuffle's random source with a fixed sequence.
 */
#include "decks/RandomDraw.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <random>

using tunora::FakeGraphState;
using RunState = FakeGraphState::Run;

namespace {

class DeckEngineTest : public DeckFixture
{
protected:
    frmPlayer &music() { return windows->player(); }
    frmPlayer2 &timePriority() { return windows->player2(); }

    // Path of the file on the deck that ChannelPlaying names, or an empty string when that deck
    // has no player yet.
    QString currentFile(const DeckWindow &w) const
    {
        const Player *p = w.Players[w.ChannelPlaying].get();
        return p ? p->FileName() : QString();
    }
    // A deck without a graph counts as Stopped.
    RunState currentRun(const DeckWindow &w) const
    {
        auto graph = currentGraph(w);
        return graph ? graph->runState : RunState::Stopped;
    }
};

} // namespace

// Minutes and seconds are each truncated toward zero, so -65 s gives -1 minute and -5 seconds
// ("-01:-05") and -5 s gives "00:-05". Fractions are dropped, so 119.5 s shows "01:59", and
// minutes never roll into hours, so 7265 s is "121:05".
TEST_F(DeckEngineTest, SegToMinCutsTowardZero)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "00:00"},     {59, "00:59"},     {60, "01:00"},   {125, "02:05"},
        {3600, "60:00"},  {7265, "121:05"},  {59.9, "00:59"}, {119.5, "01:59"},
        {-65, "-01:-05"}, {-125, "-02:-05"}, {-5, "00:-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(music().SegToMin(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(DeckEngineTest, FreshMusicWindowIsStoppedAndFirstPlayUsesDeckOne)
{
    frmPlayer &w = music();
    EXPECT_EQ(w.lblStatus->text(), "Stop");
    EXPECT_EQ(w.ItemPlaying, 0);
    EXPECT_EQ(w.ChannelPlaying, 0);
    EXPECT_EQ(w.Players[0], nullptr);
    EXPECT_EQ(w.lstClipList->columnCount(), 10);
    EXPECT_EQ(w.lstClipList->headerItem()->text(DeckWindow::ColLocation), "Location");
    EXPECT_EQ(w.lstClipList->headerItem()->data(DeckWindow::ColTotLength, Qt::UserRole), "11009");

    // The first Play uses deck 1 and row 1, which is the first path addRows creates.
    addRows(w, 2, 100);
    w.btnPlay_Click();
    EXPECT_EQ(w.ChannelPlaying, 1);
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(currentFile(w), "/music/song01.mp3");
    EXPECT_EQ(currentRun(w), RunState::Running);
    EXPECT_EQ(w.lblStatus->text(), "Play");
}

// With 300 s and trims of 10 and 20, play runs from 10 to 280. The length column shows the 270 s
// left as "04:30", the total keeps 300, and the slider spans 0 to 270. Trims that together reach
// the duration, such as 100 on 60 s or 30 plus 30 on 60 s, are dropped, and the whole song plays.
TEST_F(DeckEngineTest, SongLoadAppliesTrims)
{
    const struct
    {
        double duration;
        int cutFirst, cutLast;
        int startPos, endPos;
        const char *length, *totLength;
        int sliderMax;
    } cases[] = {
        {300, 10, 20, 10, 280, "04:30", "300", 270},
        {60, 100, 0, 0, 60, "01:00", "60", 60},
        {60, 30, 30, 0, 60, "01:00", "60", 60},
    };
    for (const auto &c : cases) {
        windows = std::make_unique<Forms>();
        frmPlayer &w = music();
        QTreeWidgetItem *item = addRow(w, "/music/a.mp3", c.duration);
        w.CutFirst = c.cutFirst;
        w.CutLast = c.cutLast;
        w.hscPosition->setValue(500); // left over from an earlier song
        w.btnPlay_Click();
        EXPECT_EQ(w.StartPos, c.startPos);
        EXPECT_EQ(w.EndPos, c.endPos);
        EXPECT_EQ(item->text(DeckWindow::ColLength), c.length);
        EXPECT_EQ(item->text(DeckWindow::ColTotLength), c.totLength);
        EXPECT_EQ(w.hscPosition->maximum(), c.sliderMax);
        // The slider shows 0 while the graph itself is placed at StartPos.
        EXPECT_EQ(w.hscPosition->value(), 0);
        EXPECT_EQ(currentGraph(w)->position, double(c.startPos));
        EXPECT_TRUE(w.tmrPosition->isActive());
    }
}

TEST_F(DeckEngineTest, SongIsDueAtTransitionTimeBeforeItsEnd)
{
    frmPlayer &w = music();
    addRows(w, 3, 200);
    w.TransitionTime = 5;
    w.TransitionLead = 0;
    w.btnPlay_Click();
    // built records the graph count, so the test can show that the tick at 194 loads nothing.
    const size_t built = graphs.graphs().size();

    // At 194 s, 6 s remain, one more than the transition time of 5, so the next song is not yet
    // due.
    tickAt(w, 194);
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(w.hscPosition->value(), 194);
    EXPECT_EQ(w.lblTimeLeft->text(), "00:06");

    // At 195 = 200 − 5 the next row becomes due and loads on deck 0, the deck not in use.
    tickAt(w, 195);
    EXPECT_EQ(w.ItemPlaying, 2);
    EXPECT_EQ(w.ChannelPlaying, 0);
    EXPECT_EQ(currentFile(w), "/music/song02.mp3");
    EXPECT_EQ(currentRun(w), RunState::Running);
}

TEST_F(DeckEngineTest, ShortSongIsDueAtFirstTick)
{
    frmPlayer &w = music();
    // A 4 s song is shorter than the 5 s transition, so its change point lies before 0 and the
    // first tick already moves on.
    addRow(w, "/music/jingle.mp3", 4);
    addRow(w, "/music/next.mp3", 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    tickAt(w, 0);
    EXPECT_EQ(currentFile(w), "/music/next.mp3");
}

// The expected intervals are the transition time in milliseconds divided by the volume level,
// truncated: 5000 / 64 = 78.125 gives 78, and 100000 / 85 = 1176.47 gives 1176. The timer is
// preset to 4321 so the cases that set no new interval can be told apart.
TEST_F(DeckEngineTest, TransitionIntervalFollowsTimeAndLevel)
{
    const struct
    {
        int time, level, interval;
    } cases[] = {
        {5, 64, 78},     {10, 64, 156}, {1, 85, 11},
        {100, 85, 1176}, {66, 1, 4321}, // 66000 ms does not fit: the old interval stays
        {5, 0, 4321},                   // no division by a level of 0
    };
    for (const auto &c : cases) {
        windows = std::make_unique<Forms>();
        frmPlayer &w = music();
        addRows(w, 2, 100);
        w.TransitionTime = c.time;
        w.hscVolume->setValue(c.level);
        w.tmrTransition->setInterval(4321);
        w.btnPlay_Click();
        EXPECT_EQ(w.tmrTransition->interval(), c.interval) << c.time << " s at " << c.level;
        EXPECT_TRUE(w.tmrTransition->isActive());
    }
}

namespace {

// One value per action the parameterized test can issue; the switch in CommandFromEachPlayState
// maps each value to its handler.
enum class Command
{
    Play,
    Pause,
    Stop,
    Next,
    Back,
    Cue,
    PlaySelected
};

// from and status use the window's status codes: 0 Stop, 1 Play, 2 Pause.
struct StateCase
{
    const char *name;
    int from;
    Command command;
    int status;
    int item;           // ItemPlaying afterwards
    bool handedOver;    // the decks swapped
    RunState musicRun;  // current deck afterwards, music window
    RunState insertRun; // the same in the time-priority window
};

// Lets GoogleTest print a parameter by its name instead of its bytes.
void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

// Before each command: rows 1 to 4, row 2 on deck 0, row 1 on deck 1; row 3 selected.
const StateCase stateCases[] = {
    {"PlayFromStop", 0, Command::Play, 1, 1, true, RunState::Running, RunState::Running},
    {"PlayFromPlay", 1, Command::Play, 1, 2, false, RunState::Running, RunState::Running},
    {"PlayFromPause", 2, Command::Play, 1, 2, false, RunState::Running, RunState::Running},
    {"PauseFromStop", 0, Command::Pause, 2, 2, false, RunState::Paused, RunState::Paused},
    {"PauseFromPlay", 1, Command::Pause, 2, 2, false, RunState::Paused, RunState::Paused},
    {"PauseFromPause", 2, Command::Pause, 1, 2, false, RunState::Running, RunState::Running},
    {"StopFromStop", 0, Command::Stop, 0, 2, false, RunState::Stopped, RunState::Stopped},
    {"StopFromPlay", 1, Command::Stop, 0, 2, false, RunState::Stopped, RunState::Stopped},
    {"StopFromPause", 2, Command::Stop, 0, 2, false, RunState::Stopped, RunState::Stopped},
    {"NextFromStop", 0, Command::Next, 0, 3, true, RunState::Running, RunState::Running},
    {"NextFromPlay", 1, Command::Next, 1, 3, true, RunState::Running, RunState::Running},
    {"NextFromPause", 2, Command::Next, 1, 3, true, RunState::Running, RunState::Running},
    {"BackFromStop", 0, Command::Back, 0, 1, true, RunState::Running, RunState::Running},
    {"BackFromPlay", 1, Command::Back, 1, 1, true, RunState::Running, RunState::Running},
    {"BackFromPause", 2, Command::Back, 1, 1, true, RunState::Running, RunState::Running},
    {"CueFromStop", 0, Command::Cue, 2, 3, false, RunState::Paused, RunState::Paused},
    {"CueFromPlay", 1, Command::Cue, 2, 3, false, RunState::Paused, RunState::Paused},
    {"CueFromPause", 2, Command::Cue, 2, 3, false, RunState::Paused, RunState::Paused},
    {"PlaySelectedFromStop", 0, Command::PlaySelected, 1, 3, true, RunState::Running,
     RunState::Running},
    {"PlaySelectedFromPlay", 1, Command::PlaySelected, 1, 3, true, RunState::Running,
     RunState::Running},
    {"PlaySelectedFromPause", 2, Command::PlaySelected, 1, 3, true, RunState::Paused,
     RunState::Running},
};

// Parameterized over each StateCase combined with a flag that picks the time-priority window
// (true) or the music window (false).
class DeckStateTest : public DeckEngineTest,
                      public ::testing::WithParamInterface<std::tuple<StateCase, bool>>
{
};

} // namespace

TEST_P(DeckStateTest, CommandFromEachPlayState)
{
    const auto &[c, insertWindow] = GetParam();
    DeckWindow &w = insertWindow ? static_cast<DeckWindow &>(timePriority())
                                 : static_cast<DeckWindow &>(music());
    // Play puts row 1 on deck 1, Next puts row 2 on deck 0, and finishTransition completes the
    // fade, which gives the starting state the table assumes.
    const QStringList paths = addRows(w, 4, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    w.btnNext_Click();
    finishTransition(w);
    ASSERT_EQ(w.ItemPlaying, 2);
    ASSERT_EQ(w.ChannelPlaying, 0);
    // Brings the window into the case's starting state; a start from 1 (Play) needs no step.
    if (c.from == 0)
        w.btnStop_Click();
    else if (c.from == 2)
        w.btnPause_Click();
    w.lstClipList->setCurrentItem(w.row(3));

    switch (c.command) {
    case Command::Play:
        w.btnPlay_Click();
        break;
    case Command::Pause:
        w.btnPause_Click();
        break;
    case Command::Stop:
        w.btnStop_Click();
        break;
    case Command::Next:
        w.btnNext_Click();
        break;
    case Command::Back:
        w.btnBack_Click();
        break;
    case Command::Cue:
        w.mnuCueSelectedItem_Click();
        break;
    case Command::PlaySelected:
        w.mnuPlaySelectedItem_Click();
        break;
    }

    // Indexed by status code.
    const char *texts[] = {"Stop", "Play", "Pause"};
    EXPECT_EQ(w.CurrentStatus, c.status);
    EXPECT_EQ(w.lblStatus->text(), texts[c.status]);
    EXPECT_EQ(w.ItemPlaying, c.item);
    // A hand-over moves play to deck 1; otherwise deck 0 keeps it.
    EXPECT_EQ(w.ChannelPlaying, c.handedOver ? 1 : 0);
    // paths counts from 0 while ItemPlaying counts rows from 1.
    EXPECT_EQ(currentFile(w), paths[c.item - 1]);
    EXPECT_EQ(currentRun(w), insertWindow ? c.insertRun : c.musicRun);
    // Stop must also halt deck 1, which still holds row 1.
    if (c.command == Command::Stop)
        EXPECT_EQ(deckGraph(w, 1)->runState, RunState::Stopped);
}

// The 21 table rows times two windows give 42 instances, each named by case and window, e.g.
// PlayFromStopMusic.
INSTANTIATE_TEST_SUITE_P(Commands, DeckStateTest,
                         ::testing::Combine(::testing::ValuesIn(stateCases), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Insert" : "Music");
                         });

// In a paused music window, Play Selected loads row 4 and reports Play, but the new deck stays
// paused and no fade timer runs. Volumes are set as after a finished transition: 85 on the new
// deck, and 85 minus the master level on the old one.
TEST_F(DeckEngineTest, PausedMusicWindowCuesTheSelectedSongOnTheOtherDeck)
{
    frmPlayer &w = music();
    addRows(w, 4, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    finishTransition(w);
    w.btnPause_Click();
    w.lstClipList->setCurrentItem(w.row(4));
    w.mnuPlaySelectedItem_Click();

    EXPECT_EQ(w.ItemPlaying, 4);
    EXPECT_EQ(w.lblStatus->text(), "Play");
    EXPECT_EQ(currentRun(w), RunState::Paused);
    EXPECT_FALSE(w.tmrTransition->isActive());
    EXPECT_EQ(w.vscVolume[1]->value(), 85);
    EXPECT_EQ(w.vscVolume[0]->value(), 85 - w.hscVolume->value());
    // Two presses of Pause let it sound.
    w.btnPause_Click();
    w.btnPause_Click();
    EXPECT_EQ(currentRun(w), RunState::Running);
}

TEST_F(DeckEngineTest, CueWithoutSelectionSilencesTheCurrentDeck)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.btnPlay_Click();
    auto before = currentGraph(w);
    w.lstClipList->clearSelection();
    w.lstClipList->setCurrentItem(nullptr);
    w.mnuCueSelectedItem_Click();
    // Cue with nothing selected releases the current graph and leaves a new player with no graph
    // under status Pause; a later Play still switches the status to Play.
    EXPECT_TRUE(before->released);
    EXPECT_EQ(w.lblStatus->text(), "Pause");
    ASSERT_NE(w.Players[w.ChannelPlaying], nullptr);
    EXPECT_EQ(currentGraph(w), nullptr); // a new, empty player
    w.btnPlay_Click();
    EXPECT_EQ(w.CurrentStatus, 1);
}

TEST_F(DeckEngineTest, EmptyListStopsCleanly)
{
    frmPlayer &w = music();
    // On an empty list, Play sets the status to Play but leaves ItemPlaying at -1 and builds no
    // graph, even on a second press.
    w.btnPlay_Click();
    EXPECT_EQ(w.lblStatus->text(), "Play");
    EXPECT_EQ(w.ItemPlaying, -1);
    EXPECT_TRUE(graphs.graphs().empty());
    w.btnPlay_Click();
    EXPECT_EQ(w.ItemPlaying, -1);
    EXPECT_TRUE(graphs.graphs().empty());

    addRows(w, 2, 100);
    // Once rows exist, Next from -1 steps to row 1.
    w.btnNext_Click();
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(currentFile(w), "/music/song01.mp3");
}

TEST_F(DeckEngineTest, ClearedListStopsBothDecksAtTheChangePoint)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    w.btnNext_Click();
    auto playing = currentGraph(w);
    auto fading = deckGraph(w, 1 - w.ChannelPlaying);
    // The list is cleared while row 2 plays. At 50 s nothing happens; at the change point 95 = 100
    // − 5 there is no next row, so both decks stop, the status returns to Stop, ItemPlaying
    // becomes -1 and the transition timer stops.
    w.lstClipList->clear();
    w.ItemPlaying = 0;
    tickAt(w, 50);
    EXPECT_EQ(playing->runState, RunState::Running);
    tickAt(w, 95);
    EXPECT_EQ(playing->runState, RunState::Stopped);
    EXPECT_EQ(fading->runState, RunState::Stopped);
    EXPECT_EQ(w.lblStatus->text(), "Stop");
    EXPECT_EQ(w.ItemPlaying, -1);
    EXPECT_FALSE(w.tmrTransition->isActive());
}

TEST_F(DeckEngineTest, MusicListStartsAgainAfterItsLastRow)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    tickAt(w, 95);
    ASSERT_EQ(w.ItemPlaying, 2);
    auto last = currentGraph(w);
    // The last row's change point first reorders the list and resets ItemPlaying to 0 without
    // loading, and the following tick starts the new first row.
    const size_t built = graphs.graphs().size();

    tickAt(w, 95); // change point of the last row: the list is reordered, the song plays on
    EXPECT_EQ(w.ItemPlaying, 0);
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(last->runState, RunState::Running);

    tickAt(w, 95); // still due: row 1 of the new order follows
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(currentFile(w), w.row(1)->text(DeckWindow::ColLocation));
}

TEST_F(DeckEngineTest, NextOnLastMusicRowKeepsTheSongOnAir)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.btnPlay_Click();
    w.btnNext_Click();
    auto last = currentGraph(w);
    w.btnNext_Click();
    EXPECT_EQ(w.ItemPlaying, 0);
    EXPECT_EQ(currentGraph(w), last);
    EXPECT_EQ(last->runState, RunState::Running);
    // Each key in ColAzar must have six characters after the list is reordered.
    for (const QString &key : column(w, DeckWindow::ColAzar))
        EXPECT_EQ(key.size(), 6) << "the list got no new random order";
}

TEST_F(DeckEngineTest, BackStepsToTheRowBefore)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.btnPlay_Click();
    w.btnBack_Click(); // row 1 again, on the other deck
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(w.ChannelPlaying, 0);
    EXPECT_EQ(currentFile(w), "/music/song01.mp3");

    // From ItemPlaying 0, Back gives -1 and loads nothing.
    w.ItemPlaying = 0;
    const size_t built = graphs.graphs().size();
    w.btnBack_Click();
    EXPECT_EQ(w.ItemPlaying, -1);
    EXPECT_EQ(graphs.graphs().size(), built);
}

TEST_F(DeckEngineTest, ShufflePicksTheDrawnRow)
{
    const struct
    {
        int rows;
        double draw;
        int item;
    } cases[] = {{4, 0.0, 1}, {4, 0.5, 3}, {4, 0.999, 4}, {1, 0.7, 1}};
    for (const auto &c : cases) {
        windows = std::make_unique<Forms>();
        frmPlayer &w = music();
        addRows(w, c.rows, 100);
        w.TransitionTime = 5;
        w.chkRndPlay->setChecked(true);
        tunora::setRandomDraw([&] { return c.draw; });
        w.btnPlay_Click();
        const int deck = w.ChannelPlaying;
        // At the change point the drawn row loads on the other deck.
        tickAt(w, 95);
        EXPECT_EQ(w.ItemPlaying, c.item) << c.rows << " rows, draw " << c.draw;
        EXPECT_NE(w.ChannelPlaying, deck);
        EXPECT_EQ(currentFile(w), w.row(c.item)->text(DeckWindow::ColLocation));
    }
}

TEST_F(DeckEngineTest, RealDrawStaysWithinTheList)
{
    // The shuffle cases above rely on the real draw lying in [0, 1), which keeps the picked row
    // inside the list.
    for (int i = 0; i < 200; ++i) {
        const double r = tunora::randomDraw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST_F(DeckEngineTest, FailedOpenIsLoggedAndTheNextRowFollowsAtTheNextTick)
{
    frmPlayer &w = music();
    auto &log = recordLog(w);
    QTreeWidgetItem *bad = addFailingRow(w, "/music/broken.mp3");
    addRow(w, "/music/good.mp3", 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();

    // A failed open writes two entries: the "**ERROR**" marker with an empty line, then the path
    // with no error text. The row's length shows zero and the slider range is empty.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].strError, "**ERROR**");
    EXPECT_EQ(log[0].logLine, "");
    EXPECT_EQ(log[1].strError, "");
    EXPECT_EQ(log[1].logLine, "/music/broken.mp3");
    EXPECT_EQ(w.StartPos, 0);
    EXPECT_EQ(w.EndPos, 0);
    EXPECT_EQ(bad->text(DeckWindow::ColLength), "00:00");
    EXPECT_EQ(bad->text(DeckWindow::ColTotLength), "0");
    EXPECT_EQ(w.hscPosition->maximum(), 0);

    // The next position tick finds nothing left to play on the failed row and moves to row 2,
    // which logs its path.
    w.tmrPosition_Timer();
    EXPECT_EQ(w.ItemPlaying, 2);
    EXPECT_EQ(currentFile(w), "/music/good.mp3");
    EXPECT_EQ(currentRun(w), RunState::Running);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].logLine, "/music/good.mp3");
}

TEST_F(DeckEngineTest, EverySongLoadReleasesTheDecksOldGraph)
{
    frmPlayer &w = music();
    addRows(w, 3, 100);
    w.btnPlay_Click();
    auto first = currentGraph(w);
    w.btnNext_Click();
    // Three loads over two decks: the third reuses deck 1 and must release the first graph,
    // leaving exactly two unreleased graphs.
    w.btnNext_Click(); // deck 1 again
    EXPECT_TRUE(first->released);
    size_t alive = 0;
    for (const auto &g : graphs.graphs())
        alive += g->released ? 0 : 1;
    EXPECT_EQ(alive, 2u);
}

TEST_F(DeckEngineTest, TransportWithoutDeckZeroPlayerChangesOnlyTheState)
{
    frmPlayer &w = music();
    // Without a player on deck 0, the transport buttons only change the status label, and a tick
    // leaves ItemPlaying at 0.
    w.btnPause_Click();
    EXPECT_EQ(w.lblStatus->text(), "Pause");
    w.btnPlay_Click();
    EXPECT_EQ(w.lblStatus->text(), "Play");
    w.btnStop_Click();
    EXPECT_EQ(w.lblStatus->text(), "Stop");
    w.tmrPosition_Timer();
    EXPECT_EQ(w.ItemPlaying, 0);
}

TEST_F(DeckEngineTest, ItemPlayingNeverWrapsAround)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.ItemPlaying = 32767;
    w.btnNext_Click(); // the step is skipped; 32767 lies past the list's end
    EXPECT_EQ(w.ItemPlaying, 0);
    // The skipped step builds no graph.
    EXPECT_TRUE(graphs.graphs().empty());
}

TEST_F(DeckEngineTest, PositionSliderIgnoresValuesOutsideItsRange)
{
    frmPlayer &w = music();
    addRow(w, "/music/a.mp3", 300);
    w.CutFirst = 10;
    w.TransitionTime = 5;
    w.btnPlay_Click();
    // CutFirst 10 shifts the slider, so position 60 s shows 50. Position 5 s would be -5, outside
    // the slider's range, so the slider keeps 50 while the label still shows the negative time.
    tickAt(w, 60);
    EXPECT_EQ(w.hscPosition->value(), 50);
    EXPECT_EQ(w.lblPosition->text(), "00:50");
    tickAt(w, 5); // before the play start
    EXPECT_EQ(w.hscPosition->value(), 50);
    EXPECT_EQ(w.lblPosition->text(), "00:-05");
}

TEST_F(DeckEngineTest, VeryLongSongKeepsTheSlidersMaximum)
{
    frmPlayer &w = music();
    addRow(w, "/music/short.mp3", 300);
    addRow(w, "/music/day.mp3", 40000);
    w.btnPlay_Click();
    // The 40000 s song sets EndPos, but the slider keeps the earlier maximum of 300.
    EXPECT_EQ(w.hscPosition->maximum(), 300);
    w.btnNext_Click();
    EXPECT_EQ(w.EndPos, 40000);
    EXPECT_EQ(w.hscPosition->maximum(), 300);
}

TEST_F(DeckEngineTest, MusicTimeLeftSubtractsTheLead)
{
    frmPlayer &w = music();
    addRows(w, 2, 200);
    w.TransitionTime = 5;
    w.TransitionLead = 5;
    w.btnPlay_Click();
    // In the music window, time left is the end minus the position minus TransitionLead: 200 − 100
    // − 5 = 95 s, shown as "01:35". The time-priority window below shows the full 100 s, "01:40".
    tickAt(w, 100);
    EXPECT_EQ(w.lblTotal->text(), "03:20");
    EXPECT_EQ(w.lblTimeLeft->text(), "01:35");

    frmPlayer2 &p2 = timePriority();
    addRows(p2, 2, 200);
    p2.TransitionTime = 5;
    p2.btnPlay_Click();
    tickAt(p2, 100);
    EXPECT_EQ(p2.lblTimeLeft->text(), "01:40");
}

TEST_F(DeckEngineTest, ArmedInsertTakesOverAtTheChangePoint)
{
    frmPlayer &w = music();
    addRows(w, 9, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    w.ItemPlaying = 7;
    frmPlayer2 &p2 = timePriority();
    // With InsertReady at 1, the music window copies its time left into lblCountDown[0] and holds
    // at the change point: ItemPlaying stays 7 and no graph is built.
    p2.InsertReady = 1;
    const size_t built = graphs.graphs().size();

    tickAt(w, 50);
    EXPECT_EQ(p2.lblCountDown[0]->text(), w.lblTimeLeft->text());
    tickAt(w, 95);
    EXPECT_EQ(w.ItemPlaying, 7);
    EXPECT_EQ(graphs.graphs().size(), built);

    // With InsertReady at 2, further ticks neither change the row nor overwrite the countdown
    // label.
    p2.InsertReady = 2;
    p2.lblCountDown[0]->setText("--");
    for (int i = 0; i < 3; ++i)
        tickAt(w, 96 + i);
    EXPECT_EQ(w.ItemPlaying, 7);
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(p2.lblCountDown[0]->text(), "--");
}

TEST_F(DeckEngineTest, MusicWindowHandsOverWhateverItsPlayState)
{
    frmPlayer &w = music();
    addRows(w, 3, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    w.btnStop_Click();
    // The music window hands over at the change point even while stopped, so row 2 starts running
    // while the label keeps Stop.
    tickAt(w, 97); // the operator moved the slider into the last seconds
    EXPECT_EQ(w.ItemPlaying, 2);
    EXPECT_EQ(currentRun(w), RunState::Running);
    EXPECT_EQ(w.lblStatus->text(), "Stop");
}

TEST_F(DeckEngineTest, TimePriorityWindowHandsOverOnlyWhilePlaying)
{
    frmPlayer2 &w = timePriority();
    addRows(w, 3, 100);
    w.TransitionTime = 5;
    w.btnNext_Click(); // stopped window: the next insert plays
    EXPECT_EQ(w.ItemPlaying, 1);
    EXPECT_EQ(currentRun(w), RunState::Running);
    const size_t built = graphs.graphs().size();
    // The window is not playing, so ticks at the change point only advance ItemPlaying, to 2 and
    // then 3, and load nothing.
    tickAt(w, 95);
    tickAt(w, 95);
    EXPECT_EQ(w.ItemPlaying, 3); // rises at every tick and nothing follows
    EXPECT_EQ(graphs.graphs().size(), built);

    w.ItemPlaying = 1;
    w.btnPlay_Click();
    // After Play, a tick with GoingBackToMusic set ends with one graph more than before Play; once
    // it is cleared, the next tick loads row 3, two graphs in all.
    w.GoingBackToMusic = 1;
    tickAt(w, 95);
    EXPECT_EQ(graphs.graphs().size(), built + 1);
    w.GoingBackToMusic = 0;
    tickAt(w, 95);
    EXPECT_EQ(w.ItemPlaying, 3);
    EXPECT_EQ(graphs.graphs().size(), built + 2);
}

TEST_F(DeckEngineTest, TimePriorityListEndsAfterItsLastInsert)
{
    frmPlayer2 &w = timePriority();
    addRows(w, 2, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    // The time-priority list does not restart: the last insert's change point sets ItemPlaying to
    // 3, past the end, builds nothing and lets the song play on.
    tickAt(w, 95);
    ASSERT_EQ(w.ItemPlaying, 2);
    auto last = currentGraph(w);
    const size_t built = graphs.graphs().size();
    tickAt(w, 95); // Back To Music's turn: no further insert
    EXPECT_EQ(w.ItemPlaying, 3);
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(last->runState, RunState::Running);

    w.btnNext_Click(); // the list has run out: start again from row 1 later, order unchanged
    EXPECT_EQ(w.ItemPlaying, 0);
    EXPECT_EQ(column(w, DeckWindow::ColLocation),
              QStringList({"/music/song01.mp3", "/music/song02.mp3"}));
    // No random keys are written, so ColAzar stays empty.
    EXPECT_EQ(column(w, DeckWindow::ColAzar), QStringList({"", ""}));
}

TEST_F(DeckEngineTest, TimePriorityTransitionTimeZeroCutsAtOnce)
{
    frmPlayer2 &w = timePriority();
    addRows(w, 2, 100);
    w.TransitionTime = 0;
    w.TransitionType = 4;
    w.btnPlay_Click();
    // With TransitionTime 0 and TransitionType 4, Next switches at once: deck 1 is stopped, no
    // fade timer runs, and the volumes are already at their final values.
    w.btnNext_Click();
    EXPECT_EQ(deckGraph(w, 1)->runState, RunState::Stopped);
    EXPECT_EQ(currentRun(w), RunState::Running);
    EXPECT_FALSE(w.tmrTransition->isActive());
    EXPECT_EQ(w.vscVolume[1]->value(), 85);
    EXPECT_EQ(w.vscVolume[0]->value(), 85 - w.hscVolume->value());
}

TEST_F(DeckEngineTest, StopDuringTransitionStopsBothDecksAndLeavesTheTimer)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    finishTransition(w);
    w.btnNext_Click();
    ASSERT_TRUE(w.tmrTransition->isActive());
    // Stop during a fade stops both decks but leaves the transition timer running.
    w.btnStop_Click();
    EXPECT_EQ(deckGraph(w, 0)->runState, RunState::Stopped);
    EXPECT_EQ(deckGraph(w, 1)->runState, RunState::Stopped);
    EXPECT_TRUE(w.tmrTransition->isActive());
}

TEST_F(DeckEngineTest, SongLoadSilencesTheNewDeckAndTheTransitionBringsItUp)
{
    frmPlayer &w = music();
    addRows(w, 2, 100);
    w.TransitionTime = 5;
    w.TransitionType = 4;
    w.hscVolume->setValue(64);
    w.btnPlay_Click();
    // The graph volume is expected as minus the square of an attenuation: a new deck loads at 85
    // (−7225), and after the fade at level 64 it sits at 85 − 64 = 21 (−441).
    EXPECT_EQ(currentGraph(w)->volume, -85 * 85);
    finishTransition(w);
    EXPECT_EQ(currentGraph(w)->volume, -21 * 21);
}

TEST_F(DeckEngineTest, CueAndResumeWriteNoLogLine)
{
    frmPlayer &w = music();
    auto &log = recordLog(w);
    addRows(w, 3, 100);
    w.lstClipList->setCurrentItem(w.row(2));
    w.mnuCueSelectedItem_Click();
    w.btnPlay_Click();
    w.btnPause_Click();
    w.btnPause_Click();
    EXPECT_EQ(currentRun(w), RunState::Running);
    EXPECT_EQ(currentFile(w), "/music/song02.mp3");
    // Cueing row 2, playing it and pausing twice resume the same song without a log line; only the
    // Next that loads row 3 writes one.
    EXPECT_TRUE(log.empty());

    w.btnNext_Click();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].logLine, "/music/song03.mp3");
}

TEST(NowPlayingFileName, CutsTheFolders)
{
    const struct
    {
        const char *path, *name;
    } cases[] = {
        {"C:\\Music\\Rock\\song.mp3", "song.mp3"},
        {"C:/radio\\jingle.mp3", "jingle.mp3"},
        {"song.mp3", "song.mp3"},
        {"a\\bc", "a\\bc"},
        {"/home/r/a.mp3", "a.mp3"},
    };
    // The part after the last slash or backslash is kept, even with both kinds mixed in one path,
    // and a bare name passes through. The table expects "a\bc" to come back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(frmPlayer::NowPlayingFileName(c.path), c.name);
}

// In sequential play the next row's file is opened ahead as each song starts, in both
// windows; a shuffled window cannot know its next song, and the last row has none.
TEST_F(DeckEngineTest, HandOverOpensTheNextRowsFileAheadInSequentialPlayOnly)
{
    frmPlayer &w = music();
    addRows(w, 3, 200);
    w.TransitionTime = 5;
    w.btnPlay_Click();
    // Loading row 1 opens row 2's file ahead.
    EXPECT_EQ(graphs.prepared(), QStringList{"/music/song02.mp3"});
    tickAt(w, 195);
    ASSERT_EQ(w.ItemPlaying, 2);
    EXPECT_EQ(graphs.prepared().last(), "/music/song03.mp3");
    tickAt(w, 195);
    ASSERT_EQ(w.ItemPlaying, 3);
    EXPECT_EQ(graphs.prepared().size(), 2) << "nothing follows the last row";

    frmPlayer2 &p = timePriority();
    addRows(p, 2, 30);
    // The time-priority window opens its row 2 ahead too.
    p.btnPlay_Click();
    EXPECT_EQ(graphs.prepared().size(), 3);

    w.chkRndPlay->setCheckState(Qt::Checked);
    const qsizetype before = graphs.prepared().size();
    // In shuffle mode, Next opens nothing ahead.
    w.btnNext_Click();
    EXPECT_EQ(graphs.prepared().size(), before);
}

namespace {

// Counts log calls whose strError is the "**ERROR**" marker, one per failed open.
template <typename Log> int countErrors(const Log &log)
{
    return int(std::count_if(log.begin(), log.end(),
                             [](const auto &call) { return call.strError == "**ERROR**"; }));
}

// Collects the lines of calls with no error text and logActivation 0, which are the path entries
// of song loads.
template <typename Log> QStringList songLines(const Log &log)
{
    QStringList lines;
    for (const auto &call : log)
        if (call.strError.isEmpty() && call.logActivation == 0)
            lines << call.logLine;
    return lines;
}

} // namespace

// A list of which no file opens: one pass of the list, each file logged once, then the
// window stops and says why, in list order and in shuffle mode, from playing or paused.
TEST_F(DeckEngineTest, AListOfWhichNothingOpensIsTriedOnceThenStops)
{
    const struct
    {
        const char *name;
        bool shuffle;
        bool paused;
    } cases[] = {{"in order", false, false},
                 {"shuffle", true, false},
                 {"in order, paused", false, true},
                 {"shuffle, paused", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // reset destroys the previous Forms before the new one is built; plain assignment would
        // build the new one first.
        windows.reset();
        windows = std::make_unique<Forms>();
        frmPlayer &w = music();
        auto &log = recordLog(w);
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            files << QStringLiteral("/gone/song%1.mp3").arg(i);
            addFailingRow(w, files.last());
        }
        // The fixed seed makes the shuffle draws repeat on every run; draws() % 1000 / 1000 lies
        // in [0, 0.999].
        std::mt19937 draws(2812);
        tunora::setRandomDraw([&] { return double(draws() % 1000) / 1000.0; });
        w.chkRndPlay->setChecked(c.shuffle);
        w.TransitionTime = 5;
        w.btnPlay_Click();
        if (c.paused)
            w.btnPause_Click();

        // Within 600 ticks the window must try each of the four files once and then stop.
        for (int tick = 0; tick < 600; ++tick)
            w.tmrPosition_Timer();

        EXPECT_EQ(countErrors(log), 4);
        QStringList logged = songLines(log);
        // Sorted, since shuffle tries the files in drawn order.
        logged.sort();
        EXPECT_EQ(logged, files);
        EXPECT_EQ(w.CurrentStatus, 0);
        EXPECT_EQ(w.lblStatus->text(), "Stop");
        EXPECT_TRUE(w.statusBarText().contains("could be opened"))
            << w.statusBarText().toStdString();

        // Nothing more is tried once it has stopped.
        const size_t built = graphs.graphs().size();
        const size_t lines = log.size();
        for (int tick = 0; tick < 50; ++tick)
            w.tmrPosition_Timer();
        EXPECT_EQ(graphs.graphs().size(), built);
        EXPECT_EQ(log.size(), lines);

        // Play starts a new pass.
        w.btnPlay_Click();
        for (int tick = 0; tick < 600; ++tick)
            w.tmrPosition_Timer();
        // The second pass logs four more errors and stops again.
        EXPECT_EQ(countErrors(log), 8);
        EXPECT_EQ(w.CurrentStatus, 0);
    }
}

TEST_F(DeckEngineTest, StopEndsTheAttemptsOfAListThatCannotPlay)
{
    frmPlayer &w = music();
    auto &log = recordLog(w);
    for (int i = 1; i <= 30; ++i)
        addFailingRow(w, QStringLiteral("/gone/song%1.mp3").arg(i));
    w.TransitionTime = 5;
    w.btnPlay_Click();
    w.tmrPosition_Timer();
    w.tmrPosition_Timer();
    w.btnStop_Click();
    const size_t built = graphs.graphs().size();
    const size_t lines = log.size();
    // Play and two ticks try three rows, one error each; after Stop, a hundred ticks try nothing
    // more.
    EXPECT_EQ(countErrors(log), 3);

    for (int tick = 0; tick < 100; ++tick)
        w.tmrPosition_Timer();

    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(log.size(), lines);
    EXPECT_EQ(w.lblStatus->text(), "Stop");

    // Next from the stopped window tries the next row once, as the operator asked.
    w.btnNext_Click();
    for (int tick = 0; tick < 20; ++tick)
        w.tmrPosition_Timer();
    EXPECT_EQ(countErrors(log), 4);
    // Next from row 3 tries row 4 only, and the ticks that follow add no further attempt.
    EXPECT_EQ(w.ItemPlaying, 4);
}

// Files that fail among a file that opens: the list plays on and never stops by itself, and
// every "**ERROR**" line is followed by the path of a file that failed.
TEST_F(DeckEngineTest, FailuresAmongSongsThatOpenNeverStopThePlay)
{
    frmPlayer &w = music();
    auto &log = recordLog(w);
    std::mt19937 draws(31);
    tunora::setRandomDraw([&] { return double(draws() % 1000) / 1000.0; });
    addRow(w, "/music/good.mp3", 100);
    addFailingRow(w, "/gone/a.mp3");
    addFailingRow(w, "/gone/b.mp3");
    w.TransitionTime = 5;
    w.btnPlay_Click();
    int goodStarts = 0;
    for (int tick = 0; tick < 300; ++tick) {
        const auto graph = currentGraph(w);
        const bool good = graph && graph->file == "/music/good.mp3";
        // A tick at 95 is the good song's change point for 100 s with a 5 s transition; a failed
        // load is ticked at 0, which is enough to move on from it.
        tickAt(w, good ? 95 : 0);
        // A good start is counted only when the good file is on a graph that differs from the one
        // before this tick.
        goodStarts += currentGraph(w)->file == "/music/good.mp3" && currentGraph(w) != graph;
        ASSERT_EQ(w.CurrentStatus, 1) << "tick " << tick;
    }
    EXPECT_GT(goodStarts, 3);
    EXPECT_GT(countErrors(log), 1);
    // Each error marker must be followed by the path of a failing file, the pairing the
    // single-failure test shows.
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].strError != "**ERROR**")
            continue;
        ASSERT_LT(i + 1, log.size());
        EXPECT_TRUE(log[i + 1].logLine.startsWith("/gone/")) << log[i + 1].logLine.toStdString();
    }
}
