#pragma once

#include "decks/TransitionSteps.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tunora {

// Arithmetic of the insert strip: the count-down, the fade timing and the steps of the
// insert fade (music down, insert up) and the return fade (insert down, music up).

// Seconds of the count-down for a preload: rounded half to even and clamped to the
// 16-bit count, so a huge or odd preload still starts the insert at some tick.
int16_t countdownFor(double preloadSeconds);

// The music master level over the insert master level, rounded half to even to four
// decimal places. Empty when the insert level is 0 (the ratio keeps its old value).
std::optional<double> volumeRatioFor(int musicLevel, int insertLevel);

// One fade step every (transition time + 0.1) s / insert level, in whole milliseconds
// truncated, clamped to the timer's 16-bit range. Empty when the insert level is 0.
std::optional<int> insertFadeInterval(int32_t transitionTime, int insertLevel);

// One thing a fade tick does, in order.
struct InsertFadeAction
{
    enum class What
    {
        SetInsert,        // the insert window's current fader = value
        SetMusic,         // the music window's current fader = value (only when the music follows)
        ApplyInsertLevel, // the insert window's master level handler runs
        ApplyMusicLevel,  // the music window's master level handler runs
        SetCounter,       // the step counter = value
        StopIdleInsert,   // the insert window's idle deck stops
    };
    What what;
    int value = 0;
};

struct InsertFadeStep
{
    bool ends = false;
    std::array<InsertFadeAction, 4> actions{};
    int count = 0;

    void add(InsertFadeAction::What what, int value = 0) { actions[count++] = {what, value}; }
};

// Inputs of one tick, read afresh at every tick.
struct InsertFadeLevels
{
    int step = 0;        // the counter after this tick's increment
    int insertLevel = 0; // the insert window's master level
    int insertTop = kFaderMaximum;
    int musicLevel = 0; // the music window's master level
    int musicTop = kFaderMaximum;
    double ratio = 0.0;       // music level / insert level, fixed for the fade
    bool musicFollows = true; // false while the inserts play over the music
};

// Positions come out as computed, also outside a fader's range: the caller leaves such a
// fader where it is.
InsertFadeStep insertFadeStep(int kind, const InsertFadeLevels &levels);
InsertFadeStep returnFadeStep(int kind, const InsertFadeLevels &levels);

// Where the insert fader stands before the insert fade's step firstStep: the position the
// first of the remaining steps that moves the insert gives it, or the insert's master level
// when none does. levels.step is not read.
int insertStartPosition(int kind, InsertFadeLevels levels, int firstStep);

} // namespace tunora
