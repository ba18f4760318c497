#pragma once

#include <array>
#include <cstdint>

namespace tunora {

// Transition kinds, as the option buttons are numbered.
enum TransitionKind : int16_t
{
    CrossDissolve = 0,
    UpDown = 1,
    DownUp = 2,
    Mix = 3,
    Cut = 4,
};

constexpr int kTransitionKinds = 5;
constexpr int kFaderMaximum = 85;

// One thing a transition tick does, in the order the tick does them.
struct TransitionAction
{
    enum class What
    {
        SetIn,            // incoming deck's fader = value
        SetOut,           // outgoing deck's fader = value
        ApplyMasterLevel, // the master level handler puts the incoming fader at its level
        StopOutgoing,     // the outgoing deck's player stops
    };
    What what;
    int value = 0;
};

struct TransitionStep
{
    bool ends = false; // the transition is over: counter back to 0, timer off, outgoing stops
    std::array<TransitionAction, 3> actions{};
    int count = 0;

    void add(TransitionAction::What what, int value = 0) { actions[count++] = {what, value}; }
};

// What tick number `step` (1 for the first tick) does for the given kind at master level
// `level` out of `maximum`. A kind outside the five moves no fader.
TransitionStep transitionStep(int kind, int step, int level, int maximum = kFaderMaximum);

// Player volume in hundredths of a decibel for a deck fader at `position`.
int32_t faderVolume(int position);

// Level in per cent, rounded half to even: a deck fader counts down from its maximum,
// the master level counts up.
int deckPercent(int position, int maximum = kFaderMaximum);
int masterPercent(int level, int maximum = kFaderMaximum);

// Position in per cent of a slider; 0 when the slider has no length.
int positionPercent(int value, int maximum);

// Seconds taken off the time-left display: half the transition time for Down Up.
int16_t transitionLeadFor(int32_t transitionTime, int kind);

} // namespace tunora
