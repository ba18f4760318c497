#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

using tunora::FakeGraphState;
using RunState = FakeGraphState::Run;
using namespace tunora;

namespace {

enum class Which
{
    Music,
    TimePriority
};

void PrintTo(Which which, std::ostream *os)
{
    *os << (which == Which::Music ? "Music" : "TimePriority");
}

class TransitionWindowTest : public DeckFixture
{
protected:
    DeckWindow &window(Which which)
    {
        if (which == Which::Music)
            return windows->player();
        return windows->player2();
    }

    static void finishTransition(DeckWindow &w)
    {
        for (int i = 0; i < 200 && w.tmrTransition->isActive(); ++i)
            w.tmrTransition_Timer();
        ASSERT_FALSE(w.tmrTransition->isActive());
    }

    // Plays the first of two 100-second songs to its change point and hands over to the
    // second, so that a transition between two real decks has just begun.
    void startSecondSong(DeckWindow &w, int kind, int level)
    {
        addRows(w, 2, 100);
        w.hscVolume->setValue(level);
        w.setTransitionTime(5);
        w.setTransitionType(kind);
        w.btnPlay_Click();
        finishTransition(w);
        tickAt(w, 96);
        ASSERT_EQ(w.ItemPlaying, 2);
        ASSERT_EQ(w.ChannelPlaying, 0);
        ASSERT_EQ(w.DoingTransition, 0);
        ASSERT_TRUE(w.tmrTransition->isActive());
        ASSERT_EQ(outGraph(w)->runState, RunState::Running);
    }

    int in(const DeckWindow &w) const { return w.vscVolume[w.ChannelPlaying]->value(); }
    int out(const DeckWindow &w) const { return w.vscVolume[1 - w.ChannelPlaying]->value(); }
    std::shared_ptr<FakeGraphState> inGraph(const DeckWindow &w) const { return currentGraph(w); }
    std::shared_ptr<FakeGraphState> outGraph(const DeckWindow &w) const
    {
        return deckGraph(w, 1 - w.ChannelPlaying);
    }

    // Both faders, their players' volumes and their labels agree.
    void expectFaders(const DeckWindow &w, int inPosition, int outPosition, const char *when)
    {
        EXPECT_EQ(in(w), inPosition) << when;
        EXPECT_EQ(out(w), outPosition) << when;
        EXPECT_EQ(inGraph(w)->volume, -inPosition * inPosition) << when;
        EXPECT_EQ(outGraph(w)->volume, -outPosition * outPosition) << when;
        EXPECT_EQ(w.lblVolume[w.ChannelPlaying]->text(), QString::number(deckPercent(inPosition)))
            << when;
        EXPECT_EQ(w.prgVolume[1 - w.ChannelPlaying]->value(), deckPercent(outPosition)) << when;
    }
};

struct TickCase
{
    const char *name;
    int kind;
    int level;
    int step;        // faders checked after this tick
    int in, out;     // positions after it
    bool outStopped; // the outgoing deck has stopped by then
};

void PrintTo(const TickCase &c, std::ostream *os)
{
    *os << c.name;
}

const TickCase tickCases[] = {
    {"CrossFirst", CrossDissolve, 64, 1, 84, 22, false},
    {"CrossMiddle", CrossDissolve, 64, 32, 53, 53, false},
    {"CrossLast", CrossDissolve, 64, 64, 21, 85, false},
    {"UpDownFirst", UpDown, 64, 1, 83, 21, false},
    {"UpDownHalf", UpDown, 64, 32, 21, 21, false},
    {"UpDownSecondHalf", UpDown, 64, 33, 21, 23, false},
    {"UpDownLast", UpDown, 64, 64, 21, 85, false},
    // The first song came in with an odd level too, so it plays one position high: 23.
    {"UpDownOddHalf", UpDown, 63, 31, 23, 23, false},
    {"UpDownOddSecondHalf", UpDown, 63, 32, 23, 23, false},
    {"UpDownOddLast", UpDown, 63, 63, 23, 85, false},
    {"DownUpFirst", DownUp, 64, 1, 85, 23, false},
    {"DownUpHalf", DownUp, 64, 32, 85, 85, false},
    {"DownUpSecondHalf", DownUp, 64, 33, 83, 85, false},
    {"DownUpLast", DownUp, 64, 64, 21, 85, false},
    {"DownUpOddHalf", DownUp, 63, 31, 85, 84, false},
    {"DownUpOddSecondHalf", DownUp, 63, 32, 84, 84, false},
    {"DownUpOddLast", DownUp, 63, 63, 22, 84, false},
    {"MixFirst", Mix, 64, 1, 21, 21, false},
    {"MixLast", Mix, 64, 64, 21, 21, false},
    {"CutFirst", Cut, 64, 1, 21, 85, true},
    {"CutLast", Cut, 64, 64, 21, 85, true},
};

class TransitionTickTable : public TransitionWindowTest,
                            public testing::WithParamInterface<std::tuple<TickCase, Which>>
{
};

TEST_P(TransitionTickTable, FadersVolumesAndEnd)
{
    const auto [c, which] = GetParam();
    DeckWindow &w = window(which);
    startSecondSong(w, c.kind, c.level);

    for (int s = 1; s <= c.step; ++s)
        w.tmrTransition_Timer();
    EXPECT_EQ(w.DoingTransition, c.step);
    expectFaders(w, c.in, c.out, c.name);
    EXPECT_EQ(outGraph(w)->runState == RunState::Stopped, c.outStopped);
    EXPECT_EQ(inGraph(w)->runState, RunState::Running);

    // The transition has level moving ticks and ends at the next: no fader moves there,
    // the outgoing deck stops and the timer is off.
    for (int s = c.step + 1; s <= c.level; ++s)
        w.tmrTransition_Timer();
    const int inBefore = in(w), outBefore = out(w);
    EXPECT_TRUE(w.tmrTransition->isActive());
    w.tmrTransition_Timer();
    EXPECT_FALSE(w.tmrTransition->isActive());
    EXPECT_EQ(w.DoingTransition, 0);
    EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);
    EXPECT_EQ(inGraph(w)->runState, RunState::Running);
    EXPECT_EQ(in(w), inBefore);
    EXPECT_EQ(out(w), outBefore);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransitionTickTable,
                         testing::Combine(testing::ValuesIn(tickCases),
                                          testing::Values(Which::Music, Which::TimePriority)),
                         [](const testing::TestParamInfo<std::tuple<TickCase, Which>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Which::Music ? "Music"
                                                                             : "TimePriority");
                         });

TEST_F(TransitionWindowTest, MasterLevelZeroEndsAtFirstTickWithTheNewSongSilent)
{
    DeckWindow &w = window(Which::Music);
    startSecondSong(w, CrossDissolve, 0);
    w.tmrTransition_Timer();
    EXPECT_FALSE(w.tmrTransition->isActive());
    EXPECT_EQ(w.DoingTransition, 0);
    EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);
    EXPECT_EQ(in(w), 85);
    EXPECT_EQ(inGraph(w)->volume, -7225);
}

TEST_F(TransitionWindowTest, KindChangedMidTransitionTakesEffectAtTheNextTick)
{
    DeckWindow &w = window(Which::Music);
    startSecondSong(w, CrossDissolve, 64);
    for (int s = 1; s <= 10; ++s)
        w.tmrTransition_Timer();
    expectFaders(w, 75, 31, "cross dissolve, step 10");

    w.optTransition[UpDown]->setChecked(true);
    w.tmrTransition_Timer(); // step 11, first half: IN = 85 - 22, OUT stays
    expectFaders(w, 63, 31, "up down, step 11");

    w.optTransition[Cut]->setChecked(true);
    w.tmrTransition_Timer();
    expectFaders(w, 21, 85, "cut, step 12");
    EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);
    EXPECT_TRUE(w.tmrTransition->isActive());
}

TEST_F(TransitionWindowTest, LevelChangedMidTransitionMovesTheIncomingFaderAndShortensIt)
{
    DeckWindow &w = window(Which::Music);
    startSecondSong(w, CrossDissolve, 64);
    for (int s = 1; s <= 10; ++s)
        w.tmrTransition_Timer();

    w.hscVolume->setValue(40); // the current deck goes to the new level at once
    EXPECT_EQ(in(w), 45);
    EXPECT_EQ(out(w), 31);
    w.tmrTransition_Timer(); // step 11 with M - V = 45
    expectFaders(w, 74, 56, "step 11 at level 40");
    for (int s = 12; s <= 40; ++s)
        w.tmrTransition_Timer();
    expectFaders(w, 45, 85, "step 40 at level 40");
    w.tmrTransition_Timer();
    EXPECT_FALSE(w.tmrTransition->isActive());
    EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);

    // A level below the step reached ends the transition at the next tick.
    windows = std::make_unique<Forms>();
    DeckWindow &again = window(Which::Music);
    startSecondSong(again, UpDown, 64);
    for (int s = 1; s <= 30; ++s)
        again.tmrTransition_Timer();
    again.hscVolume->setValue(20);
    again.tmrTransition_Timer();
    EXPECT_FALSE(again.tmrTransition->isActive());
    EXPECT_EQ(outGraph(again)->runState, RunState::Stopped);
}

TEST_F(TransitionWindowTest, StopDuringTransitionLetsItRunToItsEnd)
{
    DeckWindow &w = window(Which::Music);
    startSecondSong(w, CrossDissolve, 64);
    w.tmrTransition_Timer();
    w.btnStop_Click();
    EXPECT_TRUE(w.tmrTransition->isActive());
    finishTransition(w);
    expectFaders(w, 21, 85, "after the end");
}

struct LevelCase
{
    int level;
    const char *master;
    int fader;
    const char *deck;
};

TEST_F(TransitionWindowTest, MasterLevelTaperAndLabelsInBothWindows)
{
    const LevelCase cases[] = {
        {64, "75%", 21, "75"}, {85, "100%", 0, "100"}, {0, "0%", 85, "0"}, {63, "74%", 22, "74"}};
    for (Which which : {Which::Music, Which::TimePriority}) {
        windows = std::make_unique<Forms>();
        DeckWindow &w = window(which);
        addRows(w, 2, 100);
        w.btnPlay_Click();
        finishTransition(w);
        const int other = 1 - w.ChannelPlaying;
        w.vscVolume[other]->setValue(50);
        for (const LevelCase &c : cases) {
            w.hscVolume->setValue(c.level);
            EXPECT_EQ(w.lblMasterVolume->text(), c.master) << c.level;
            EXPECT_EQ(w.prgMasterVolume->value(), QString(c.master).chopped(1).toInt());
            EXPECT_EQ(in(w), c.fader) << c.level;
            EXPECT_EQ(inGraph(w)->volume, -c.fader * c.fader) << c.level;
            EXPECT_EQ(w.lblVolume[w.ChannelPlaying]->text(), c.deck) << c.level;
            EXPECT_EQ(w.prgVolume[w.ChannelPlaying]->value(), QString(c.deck).toInt());
            EXPECT_EQ(w.vscVolume[other]->value(), 50); // the other deck keeps its level
        }
    }
}

// Every seek waits for the media pipeline: a drag of the thumb seeks once, when it is
// released, while the times follow the thumb and the position tick leaves it where the
// operator holds it.
TEST_F(TransitionWindowTest, DraggingThePositionSliderSeeksOnceOnRelease)
{
    for (Which which : {Which::Music, Which::TimePriority}) {
        windows = std::make_unique<Forms>();
        DeckWindow &w = window(which);
        w.spinCutFirst->setValue(10);
        w.setTransitionTime(5);
        addRows(w, 2, 100);
        w.btnPlay_Click();
        auto graph = inGraph(w);
        graph->calls.clear();

        w.hscPosition->setSliderDown(true);
        for (int value : {5, 12, 20, 30})
            w.hscPosition->setSliderPosition(value);
        EXPECT_EQ(w.lblPosition->text(), "00:30");
        EXPECT_EQ(w.prgPosition->value(), 33);
        tickAt(w, 14);
        EXPECT_EQ(w.hscPosition->sliderPosition(), 30);
        for (const QString &call : graph->calls)
            EXPECT_FALSE(call.startsWith("setPosition"))
                << "while dragging: " << call.toStdString();

        w.hscPosition->setSliderDown(false);
        QStringList seeks;
        for (const QString &call : graph->calls)
            if (call.startsWith("setPosition"))
                seeks << call;
        EXPECT_EQ(seeks, QStringList{"setPosition(40)"});
        EXPECT_EQ(w.hscPosition->value(), 30);

        // A click in the track or a key still seeks at once.
        graph->calls.clear();
        w.hscPosition->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_TRUE(graph->calls.contains("setPosition(41)"));
    }
}

TEST_F(TransitionWindowTest, FaderWithoutPlayerStillShowsItsLevel)
{
    DeckWindow &w = window(Which::Music);
    ASSERT_EQ(w.Players[0], nullptr);
    w.vscVolume[0]->setValue(22);
    EXPECT_EQ(w.lblVolume[0]->text(), "74");
    EXPECT_EQ(w.prgVolume[0]->value(), 74);
}

TEST_F(TransitionWindowTest, OperatorMoveOfPositionSliderSeeksFromThePlayStart)
{
    for (Which which : {Which::Music, Which::TimePriority}) {
        windows = std::make_unique<Forms>();
        DeckWindow &w = window(which);
        w.spinCutFirst->setValue(10);
        EXPECT_EQ(w.CutFirst, 10);
        EXPECT_EQ(w.lblCutFirst->text(), "10");
        w.setTransitionTime(5);
        w.setTransitionType(CrossDissolve);
        addRows(w, 2, 100);
        w.btnPlay_Click();
        ASSERT_EQ(w.StartPos, 10);
        ASSERT_EQ(w.hscPosition->maximum(), 90);
        auto graph = inGraph(w);

        graph->calls.clear();
        w.hscPosition->setValue(30);
        EXPECT_EQ(graph->calls, QStringList{"setPosition(40)"});
        EXPECT_EQ(graph->position, 40.0);
        EXPECT_EQ(w.lblPosition->text(), "00:30");
        EXPECT_EQ(w.prgPosition->value(), 33);
        // Time left to the change point: the music window keeps the transition time back.
        EXPECT_EQ(w.lblTimeLeft->text(), which == Which::Music ? "00:55" : "01:00");

        // The position tick moves the slider the same way without seeking.
        graph->calls.clear();
        tickAt(w, 55);
        EXPECT_EQ(w.hscPosition->value(), 45);
        EXPECT_EQ(w.lblPosition->text(), "00:45");
        EXPECT_EQ(w.prgPosition->value(), 50);
        EXPECT_FALSE(graph->calls.contains("setPosition(55)"));
        for (const QString &call : graph->calls)
            EXPECT_FALSE(call.startsWith("setPosition")) << call.toStdString();
    }
}

TEST_F(TransitionWindowTest, MusicWindowLeadFollowsTheKindAtTheTimeChange)
{
    frmPlayer &w = windows->player();
    w.setTransitionType(DownUp);
    const int halves[][2] = {{3, 2}, {1, 0}, {5, 2}, {7, 4}, {10, 5}};
    for (const auto &h : halves) {
        w.spinTransitionTime->setValue(h[0]);
        EXPECT_EQ(w.TransitionTime, h[0]);
        EXPECT_EQ(w.lblTransitionTime->text(), QString::number(h[0]));
        EXPECT_EQ(w.TransitionLead, h[1]) << h[0];
    }
    w.optTransition[CrossDissolve]->setChecked(true);
    EXPECT_EQ(w.TransitionType, CrossDissolve);
    EXPECT_EQ(w.TransitionLead, 5); // unchanged until the time changes
    w.spinTransitionTime->setValue(8);
    EXPECT_EQ(w.TransitionLead, 8);
    // Choosing Down Up afterwards leaves the whole time as the lead.
    w.optTransition[DownUp]->setChecked(true);
    EXPECT_EQ(w.TransitionLead, 8);

    w.spinCutLast->setValue(20);
    EXPECT_EQ(w.CutLast, 20);
    EXPECT_EQ(w.lblCutLast->text(), "20");
}

TEST_F(TransitionWindowTest, TimePriorityTimeZeroGoesWithCut)
{
    frmPlayer2 &w = windows->player2();
    w.setTransitionType(Mix);
    w.spinTransitionTime->setValue(0);
    EXPECT_EQ(w.TransitionTime, 0);
    EXPECT_TRUE(w.optTransition[Cut]->isChecked());
    EXPECT_EQ(w.TransitionType, Cut);

    w.optTransition[CrossDissolve]->setChecked(true);
    EXPECT_EQ(w.TransitionType, CrossDissolve);
    EXPECT_EQ(w.spinTransitionTime->value(), 1);
    EXPECT_EQ(w.TransitionTime, 1);
    EXPECT_EQ(w.lblTransitionTime->text(), "1");

    // A time above 0 lets every kind stand.
    w.spinTransitionTime->setValue(3);
    w.optTransition[Mix]->setChecked(true);
    EXPECT_EQ(w.TransitionTime, 3);
    EXPECT_EQ(w.TransitionType, Mix);

    // With time 0 the hand-over cuts at once.
    w.setTransitionTime(0);
    addRows(w, 2, 100);
    w.hscVolume->setValue(64);
    w.btnPlay_Click();
    EXPECT_FALSE(w.tmrTransition->isActive());
    tickAt(w, 99);
    EXPECT_EQ(w.ItemPlaying, 1);
    tickAt(w, 100);
    ASSERT_EQ(w.ItemPlaying, 2);
    EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);
    EXPECT_EQ(in(w), 21);
    EXPECT_EQ(out(w), 85);
}

// A time or kind the control does not accept gives the default (1 second, Cross Dissolve) in
// both the control and the variable, so what runs is what the window shows.
TEST_F(TransitionWindowTest, RefusedTimeOrKindGivesTheDefault)
{
    frmPlayer &w = windows->player();
    for (const std::optional<int32_t> refused :
         {std::optional<int32_t>(250), std::optional<int32_t>(-3), std::optional<int32_t>(101),
          std::optional<int32_t>()}) {
        w.setTransitionTime(7);
        ASSERT_EQ(w.TransitionTime, 7);
        w.setTransitionTime(refused);
        EXPECT_EQ(w.TransitionTime, 1) << refused.value_or(-999);
        EXPECT_EQ(w.spinTransitionTime->value(), 1);
        EXPECT_EQ(w.lblTransitionTime->text(), "1");
        EXPECT_EQ(w.TransitionLead, 1);
    }
    // The spinner already at the default: the variable and the label still follow it.
    w.TransitionTime = 55;
    w.lblTransitionTime->clear();
    w.setTransitionTime(-3);
    EXPECT_EQ(w.TransitionTime, 1);
    EXPECT_EQ(w.lblTransitionTime->text(), "1");

    for (const std::optional<int32_t> refused :
         {std::optional<int32_t>(7), std::optional<int32_t>(-1), std::optional<int32_t>()}) {
        w.setTransitionType(Mix);
        ASSERT_EQ(w.TransitionType, Mix);
        w.setTransitionType(refused);
        EXPECT_EQ(w.TransitionType, CrossDissolve) << refused.value_or(-999);
        EXPECT_TRUE(w.optTransition[CrossDissolve]->isChecked());
    }
    // The button already selected still sets the variable.
    w.TransitionType = 3;
    w.setTransitionType(CrossDissolve);
    EXPECT_EQ(w.TransitionType, CrossDissolve);

    // The time-priority window takes 0, and it means a cut; -4 it does not take.
    frmPlayer2 &w2 = windows->player2();
    w2.setTransitionType(UpDown);
    w2.setTransitionTime(5);
    w2.setTransitionTime(-4);
    EXPECT_EQ(w2.TransitionTime, 1);
    EXPECT_EQ(w2.spinTransitionTime->value(), 1);
    EXPECT_EQ(w2.TransitionType, UpDown);
    w2.setTransitionTime(0);
    EXPECT_EQ(w2.TransitionTime, 0);
    EXPECT_EQ(w2.TransitionType, Cut);
}

// The music window's spinner holds 1 to 100, but a time of 0 given as a stored value keeps
// its meaning: every hand-over is a cut in one tick, whatever the kind, so the incoming song
// is at its level at once and the outgoing one stops.
TEST_F(TransitionWindowTest, MusicTimeZeroIsACutInOneTickWhateverTheKind)
{
    for (const int kind : {CrossDissolve, UpDown, DownUp, Mix, Cut}) {
        SCOPED_TRACE(kind);
        windows.reset();
        windows = std::make_unique<Forms>();
        frmPlayer &w = windows->player();
        w.setTransitionTime(7);
        w.setTransitionType(kind);
        w.setTransitionTime(0);
        EXPECT_EQ(w.TransitionTime, 0);
        EXPECT_EQ(w.lblTransitionTime->text(), "0");
        EXPECT_EQ(w.TransitionLead, 0);
        EXPECT_EQ(w.spinTransitionTime->value(), 1);

        addRows(w, 2, 100);
        w.hscVolume->setValue(64);
        w.btnPlay_Click();
        EXPECT_FALSE(w.tmrTransition->isActive());
        EXPECT_EQ(in(w), 21);
        tickAt(w, 99);
        EXPECT_EQ(w.ItemPlaying, 1);
        tickAt(w, 100);
        ASSERT_EQ(w.ItemPlaying, 2);
        EXPECT_FALSE(w.tmrTransition->isActive());
        EXPECT_EQ(outGraph(w)->runState, RunState::Stopped);
        EXPECT_EQ(inGraph(w)->runState, RunState::Running);
        EXPECT_EQ(in(w), 21);
        EXPECT_EQ(inGraph(w)->volume, -21 * 21);
        EXPECT_EQ(out(w), 85);

        // The operator's first step up from there gives 2 seconds.
        w.spinTransitionTime->stepUp();
        EXPECT_EQ(w.TransitionTime, 2);
        EXPECT_EQ(w.lblTransitionTime->text(), "2");
    }
}

TEST_F(TransitionWindowTest, PitchAndBalanceActOnTheCurrentDeck)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DeckWindow &w = window(Which::Music);
    addRows(w, 2, 100);
    w.btnPlay_Click();
    auto graph = inGraph(w);

    w.hscPitch->setValue(150);
    EXPECT_EQ(graph->rate, 1.5);
    EXPECT_EQ(w.lblPitch->text(), "1,5");
    // A drag shows the rate it would give; the rate itself changes on release.
    w.hscPitch->setSliderDown(true);
    w.hscPitch->setSliderPosition(80);
    EXPECT_EQ(w.lblPitch->text(), "0,8");
    EXPECT_EQ(graph->rate, 1.5);
    w.hscPitch->setSliderDown(false);
    EXPECT_EQ(graph->rate, 0.8);

    w.hscBalance->setValue(-7);
    EXPECT_EQ(graph->balance, -7000);
    EXPECT_EQ(w.lblBalance->text(), "-7");
    EXPECT_FALSE(w.hscPitch->isVisibleTo(&w));
    EXPECT_FALSE(w.hscBalance->isVisibleTo(&w));
    EXPECT_FALSE(w.vscVolume[0]->isVisibleTo(&w));
    QLocale::setDefault(saved);
}

TEST_F(TransitionWindowTest, OptionButtonsShowTheirPictures)
{
    DeckWindow &w = window(Which::TimePriority);
    for (int i = 0; i < kTransitionKinds; ++i) {
        EXPECT_TRUE(w.optTransition[i]->text().isEmpty());
        EXPECT_FALSE(w.optTransition[i]->icon().isNull());
        EXPECT_EQ(w.optTransition[i]->iconSize(), QSize(75, 22));
    }
    const QImage before = w.optTransition[Mix]->icon().pixmap(QSize(75, 22)).toImage();
    w.optTransition[Mix]->setChecked(true);
    const QImage after = w.optTransition[Mix]->icon().pixmap(QSize(75, 22)).toImage();
    EXPECT_NE(before, after);
}

} // namespace
