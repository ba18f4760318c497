/*
 * Checks that transitionStep gives, for each transition kind, step number and master level, the
 * fader moves that the expectations list. apply carries out one step on a simulated pair of faders
 * in Decks. run calls steps 1, 2, … in order until a step ends, and records both faders after
 * every step that does not end in a Trace. The table test reads positions from that Trace. The
 * other tests check each step's action order and the end tick directly, along with unknown kinds,
 * a level changed partway through, the fader taper and percentages, and the lead time.
 */
#include "decks/TransitionSteps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tunora;

namespace {

// The two faders and the outgoing deck, moved by the steps alone.
struct Decks
{
    // The incoming fader starts at the bottom, 85, which the tests treat as the silent end of the
    // range.
    int in = 85;
    int out = 0;
    // Counts StopOutgoing actions plus the ending step, so a Cut kind adds one on every tick.
    int stops = 0;
    bool ended = false;
};

void apply(const TransitionStep &step, int level, Decks &decks)
{
    // An ending step's actions are not applied. Setting ended is what makes run stop.
    if (step.ends) {
        decks.ended = true;
        ++decks.stops;
        return;
    }
    // Only the first count entries of actions are read, in order, so a later action overrides an
    // earlier one on the same fader.
    for (int i = 0; i < step.count; ++i) {
        const TransitionAction &a = step.actions[i];
        switch (a.what) {
        case TransitionAction::What::SetIn:
            decks.in = a.value;
            break;
        case TransitionAction::What::SetOut:
            decks.out = a.value;
            break;
        case TransitionAction::What::ApplyMasterLevel:
            // Puts the incoming fader at the master level's position, for example 85 - 64 = 21,
            // using the level passed to apply rather than a stored one.
            decks.in = kFaderMaximum - level;
            break;
        case TransitionAction::What::StopOutgoing:
            ++decks.stops;
            break;
        }
    }
}

struct Trace
{
    // Index i holds the state after step i + 1, so expectations index with step - 1.
    std::vector<int> in, out; // index 0 = after step 1
    std::vector<int> stopsAfter;
    int endStep = 0;
};

Trace run(int kind, int level)
{
    Decks decks;
    // For example, level 64 gives OUT = 21 before step 1. CrossFirst then expects IN 84 and OUT 22
    // after step 1.
    decks.out = kFaderMaximum - level; // the outgoing song played at the master level
    Trace trace;
    // The cap of 200 only bounds a sequence that never ends. With levels up to 85, the end comes
    // by step 86.
    for (int s = 1; s <= 200 && !decks.ended; ++s) {
        apply(transitionStep(kind, s, level), level, decks);
        // The ending step is not recorded, so the Trace holds exactly endStep - 1 entries.
        if (decks.ended) {
            trace.endStep = s;
            break;
        }
        trace.in.push_back(decks.in);
        trace.out.push_back(decks.out);
        trace.stopsAfter.push_back(decks.stops);
    }
    return trace;
}

struct Expectation
{
    const char *name;
    int kind;
    int level;
    int step;
    int in;
    int out;
};

// Gives gtest the case name to print instead of raw struct bytes.
void PrintTo(const Expectation &c, std::ostream *os)
{
    *os << c.name;
}

class TransitionStepTable : public testing::TestWithParam<Expectation>
{
};

TEST_P(TransitionStepTable, FadersAfterStep)
{
    const Expectation e = GetParam();
    const Trace trace = run(e.kind, e.level);
    // Guards the indexing below, because a transition that ends early leaves a shorter Trace.
    ASSERT_GE(int(trace.in.size()), e.step);
    EXPECT_EQ(trace.in[e.step - 1], e.in) << "IN after step " << e.step;
    EXPECT_EQ(trace.out[e.step - 1], e.out) << "OUT after step " << e.step;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransitionStepTable,
                         testing::Values(Expectation{"CrossFirst", CrossDissolve, 64, 1, 84, 22},
                                         Expectation{"CrossMiddle", CrossDissolve, 64, 32, 53, 53},
                                         Expectation{"CrossLast", CrossDissolve, 64, 64, 21, 85},
                                         Expectation{"CrossOddLast", CrossDissolve, 63, 63, 22, 85},
                                         Expectation{"UpDownFirst", UpDown, 64, 1, 83, 21},
                                         Expectation{"UpDownHalf", UpDown, 64, 32, 21, 21},
                                         Expectation{"UpDownSecondHalf", UpDown, 64, 33, 21, 23},
                                         Expectation{"UpDownLast", UpDown, 64, 64, 21, 85},
                                         Expectation{"UpDownOddHalf", UpDown, 63, 31, 23, 22},
                                         Expectation{"UpDownOddSecondHalf", UpDown, 63, 32, 23, 23},
                                         Expectation{"UpDownOddLast", UpDown, 63, 63, 23, 85},
                                         Expectation{"DownUpFirst", DownUp, 64, 1, 85, 23},
                                         Expectation{"DownUpHalf", DownUp, 64, 32, 85, 85},
                                         Expectation{"DownUpSecondHalf", DownUp, 64, 33, 83, 85},
                                         Expectation{"DownUpLast", DownUp, 64, 64, 21, 85},
                                         Expectation{"DownUpOddHalf", DownUp, 63, 31, 85, 84},
                                         Expectation{"DownUpOddSecondHalf", DownUp, 63, 32, 84, 84},
                                         Expectation{"DownUpOddLast", DownUp, 63, 63, 22, 84},
                                         Expectation{"MixFirst", Mix, 64, 1, 21, 21},
                                         Expectation{"MixLast", Mix, 64, 64, 21, 21},
                                         Expectation{"CutFirst", Cut, 64, 1, 21, 85},
                                         Expectation{"CutLast", Cut, 64, 64, 21, 85}),
                         [](const testing::TestParamInfo<Expectation> &info) {
                             // Each name becomes the test-name suffix, so names must be unique and
                             // usable as identifiers.
                             return std::string(info.param.name);
                         });

TEST(TransitionSteps, EveryKindEndsAfterLevelPlusOneTicksWithFadersInRange)
{
    for (int kind = 0; kind < kTransitionKinds; ++kind) {
        for (int level : {1, 2, 63, 64, 85}) {
            const Trace trace = run(kind, level);
            // For example, level 64 gives 64 steps that move faders, and step 65 ends.
            EXPECT_EQ(trace.endStep, level + 1) << "kind " << kind << " level " << level;
            for (size_t i = 0; i < trace.in.size(); ++i) {
                EXPECT_GE(trace.in[i], 0);
                EXPECT_LE(trace.in[i], 85);
                EXPECT_GE(trace.out[i], 0);
                EXPECT_LE(trace.out[i], 85);
            }
        }
    }
}

TEST(TransitionSteps, UpDownAndDownUpMoveOneFaderPerTick)
{
    // Each step of these two kinds moves exactly one fader.
    for (int kind : {UpDown, DownUp}) {
        for (int s = 1; s <= 64; ++s) {
            const TransitionStep step = transitionStep(kind, s, 64);
            ASSERT_EQ(step.count, 1) << "kind " << kind << " step " << s;
        }
    }
    // Up Down raises IN two per tick in the first half; Down Up lowers OUT first.
    EXPECT_EQ(transitionStep(UpDown, 10, 64).actions[0].what, TransitionAction::What::SetIn);
    EXPECT_EQ(transitionStep(DownUp, 10, 64).actions[0].what, TransitionAction::What::SetOut);
}

TEST(TransitionSteps, CutSilencesThenSetsLevelThenStopsAtEveryTick)
{
    // Every tick repeats the same three actions: OUT to silence, IN to 21 for level 64, then a
    // stop.
    for (int s : {1, 30, 64}) {
        const TransitionStep step = transitionStep(Cut, s, 64);
        ASSERT_EQ(step.count, 3);
        EXPECT_EQ(step.actions[0].what, TransitionAction::What::SetOut);
        EXPECT_EQ(step.actions[0].value, 85);
        EXPECT_EQ(step.actions[1].what, TransitionAction::What::SetIn);
        EXPECT_EQ(step.actions[1].value, 21);
        EXPECT_EQ(step.actions[2].what, TransitionAction::What::StopOutgoing);
    }
}

TEST(TransitionSteps, CrossDissolveSetsInBeforeOut)
{
    const TransitionStep step = transitionStep(CrossDissolve, 5, 64);
    ASSERT_EQ(step.count, 2);
    EXPECT_EQ(step.actions[0].what, TransitionAction::What::SetIn);
    EXPECT_EQ(step.actions[1].what, TransitionAction::What::SetOut);
}

TEST(TransitionSteps, MasterLevelZeroEndsAtFirstTick)
{
    // With level 0 there is no moving step, so the first tick already ends.
    for (int kind = 0; kind < kTransitionKinds; ++kind)
        EXPECT_TRUE(transitionStep(kind, 1, 0).ends);
}

TEST(TransitionSteps, UnknownKindOnlyCountsAndEnds)
{
    // Kinds outside the known range add no actions but still end at step level + 1, here 65.
    for (int kind : {-1, 5, 99}) {
        EXPECT_EQ(transitionStep(kind, 1, 64).count, 0);
        EXPECT_FALSE(transitionStep(kind, 64, 64).ends);
        EXPECT_TRUE(transitionStep(kind, 65, 64).ends);
    }
}

// A new level in the middle of a transition is used from the next tick on, and every
// position stays a valid fader position.
TEST(TransitionSteps, LevelLoweredMidTransitionKeepsPositionsInRange)
{
    // Step 40 of Up Down at a level first 64 and now 50: second half, OUT = 35 + 30.
    const TransitionStep step = transitionStep(UpDown, 40, 50);
    // The step is computed from the level given in this call, so a lowered level takes effect on
    // the next call.
    ASSERT_EQ(step.count, 1);
    EXPECT_EQ(step.actions[0].what, TransitionAction::What::SetOut);
    EXPECT_EQ(step.actions[0].value, 65);
    // Past the new level the transition ends at once.
    EXPECT_TRUE(transitionStep(UpDown, 51, 50).ends);
}

struct Percent
{
    int position;
    int deck;
    int master;
};

TEST(TransitionSteps, TaperAndPercentages)
{
    // The volume is minus the position squared, for example 21 * 21 = 441.
    EXPECT_EQ(faderVolume(0), 0);
    EXPECT_EQ(faderVolume(21), -441);
    EXPECT_EQ(faderVolume(64), -4096);
    EXPECT_EQ(faderVolume(85), -7225);

    // In each row the deck and master percentages add up to 100. For example, position 21 gives 75
    // and 25.
    const Percent table[] = {{21, 75, 25}, {22, 74, 26}, {0, 100, 0},
                             {85, 0, 100}, {64, 25, 75}, {1, 99, 1}};
    for (const Percent &p : table) {
        EXPECT_EQ(deckPercent(p.position), p.deck) << p.position;
        EXPECT_EQ(masterPercent(p.position), p.master) << p.position;
    }
    // Halves go to the even neighbour.
    EXPECT_EQ(deckPercent(1, 8), 88);   // 87.5
    EXPECT_EQ(masterPercent(1, 8), 12); // 12.5
    EXPECT_EQ(positionPercent(1, 8), 12);
    // A total of zero gives 0. 30 of 270 is about 11.1, which gives 11.
    EXPECT_EQ(positionPercent(5, 0), 0);
    EXPECT_EQ(positionPercent(30, 270), 11);
}

TEST(TransitionSteps, LeadIsHalfTheTimeForDownUpOnly)
{
    // For DownUp the lead is half the time with halves rounded to even. For example, 3 gives 2, 5
    // gives 2, 7 gives 4 and 1 gives 0.
    const int halves[][2] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {10, 5}, {0, 0}, {100, 50}};
    for (const auto &h : halves)
        EXPECT_EQ(transitionLeadFor(h[0], DownUp), h[1]) << h[0];
    for (int kind : {CrossDissolve, UpDown, Mix, Cut})
        EXPECT_EQ(transitionLeadFor(7, kind), 7);
}

} // namespace
