/*
 * Works out the insert strip's numbers: the count-down, a fade's ratio and timer interval, and for
 * each tick of the insert fade or the return fade the actions the caller carries out in order.
 * FadeStep reads a tick's levels, flags the tick that ends the fade and collects its actions, and
 * insertFadeStep and returnFadeStep choose the moves by transition kind. insertStartPosition
 * replays insertFadeStep to find the insert fader's first position.
 */
#include "decks/InsertFade.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tunora {

namespace {

// nearbyint uses the current rounding mode, by default ties to even, so 2.5 gives 2 and 3.5 gives
// 4; the bound also keeps the int conversion in range.
int roundedPosition(double value)
{
    // Far outside any fader's range either way; such a position is never applied.
    if (!std::isfinite(value) || std::fabs(value) > 1e6)
        return std::numeric_limits<int>::min();
    return int(std::nearbyint(value));
}

// One step of a fade: where it stands and how the music fader moves with it. The fade is
// over one step after the insert level is reached.
struct FadeStep
{
    // With insert level 100, steps 1 to 50 are the first half and step 101 ends the fade with no
    // action; with level 101 the half bound is 50.5.
    explicit FadeStep(const InsertFadeLevels &levels)
        : l(levels), t(levels.step), a(levels.insertLevel), firstHalf(double(t) <= double(a) / 2.0),
          r(levels.ratio), m(levels.musicLevel)
    {
        result.ends = t >= a + 1;
    }

    // Cut adds four actions when the music follows, the most any tick adds, which fills the fixed
    // array.
    void add(InsertFadeAction::What what, int value = 0) { result.add(what, value); }

    // The music fader only moves when the music follows the inserts' fade.
    void music(double position)
    {
        if (l.musicFollows)
            result.add(InsertFadeAction::What::SetMusic, roundedPosition(position));
    }

    const InsertFadeLevels &l;
    const int t;
    const int a;
    const bool firstHalf;
    const double r;
    const double m;
    InsertFadeStep result;
};

} // namespace

int16_t countdownFor(double preloadSeconds)
{
    if (std::isnan(preloadSeconds))
        return 0;
    const double rounded = std::nearbyint(preloadSeconds);
    if (rounded <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (rounded >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return int16_t(rounded);
}

std::optional<double> volumeRatioFor(int musicLevel, int insertLevel)
{
    if (insertLevel == 0)
        return std::nullopt;
    return std::nearbyint(double(musicLevel) / double(insertLevel) * 10000.0) / 10000.0;
}

std::optional<int> insertFadeInterval(int32_t transitionTime, int insertLevel)
{
    if (insertLevel == 0)
        return std::nullopt;
    // (t + 0.1) * 1000 / level in whole numbers, so no binary fraction of 0.1 can move
    // the truncation.
    const int64_t interval = (int64_t(transitionTime) * 1000 + 100) / int64_t(insertLevel);
    // A negative time or level makes the quotient negative, and the timer then gets 0. Example:
    // time 5 at level 100 gives 5100 / 100 = 51 ms.
    if (interval < 0)
        return 0;
    return int(std::min<int64_t>(interval, std::numeric_limits<uint16_t>::max()));
}

InsertFadeStep insertFadeStep(int kind, const InsertFadeLevels &l)
{
    using What = InsertFadeAction::What;
    FadeStep s(l);
    if (s.result.ends)
        return s.result;
    // musicRest is the music fader's position at its master level; the music moves below start or
    // end there.
    const double musicRest = double(l.musicTop) - s.m;
    switch (kind) {
    case CrossDissolve:
        // Example with insertTop 200, level 100, musicTop 200, music level 80 and ratio 0.8: step
        // 10 sets the insert to 190 and the music to 11 * 0.8 + 120 = 128.8, so 129.
        s.add(What::SetInsert, l.insertTop - s.t);
        // The music runs one step ahead of the insert.
        s.music((s.t + 1) * s.r + musicRest);
        break;
    case UpDown:
        // The insert moves two positions a step and reaches its level at the half; the music then
        // moves from musicRest, where t * r equals m / 2, to musicTop at the last step.
        if (s.firstHalf)
            s.add(What::SetInsert, l.insertTop - 2 * s.t);
        else
            s.music((s.t * s.r - s.m / 2.0) * 2.0 + musicRest);
        break;
    case DownUp:
        if (s.firstHalf) {
            s.music(2.0 * s.t * s.r + musicRest);
        } else {
            s.music(kFaderMaximum);
            s.add(What::SetInsert, roundedPosition(l.insertTop - (s.t - double(s.a) / 2.0) * 2.0));
        }
        break;
    case Mix:
        s.add(What::ApplyInsertLevel);
        break;
    case Cut:
        s.music(l.musicTop);
        s.add(What::SetInsert, l.insertTop - s.a);
        // After the next tick's increment the step exceeds the level, so that tick ends the fade.
        s.add(What::SetCounter, s.a + 1);
        s.add(What::StopIdleInsert);
        break;
    default:
        break;
    }
    return s.result;
}

// levels is a copy, so each step can be written into it, and steps stop at the insert level, so
// none ends the fade. Out-of-range values such as roundedPosition's guard are passed over;
// DownUp's first half sets no insert, so its answer comes from the second half.
int insertStartPosition(int kind, InsertFadeLevels levels, int firstStep)
{
    using What = InsertFadeAction::What;
    const int atLevel = levels.insertTop - levels.insertLevel;
    for (int t = std::max(firstStep, 1); t <= levels.insertLevel; ++t) {
        levels.step = t;
        const InsertFadeStep step = insertFadeStep(kind, levels);
        for (int i = 0; i < step.count; ++i) {
            const InsertFadeAction &action = step.actions[i];
            if (action.what == What::ApplyInsertLevel)
                return atLevel;
            if (action.what == What::SetInsert && action.value >= 0 &&
                action.value <= kFaderMaximum)
                return action.value;
        }
    }
    return atLevel;
}

// Runs the insert fade's moves the other way: with the ratio about m / a, the music goes from
// musicTop to musicTop - m while the insert goes from insertRest to insertTop, together for
// CrossDissolve and one after the other, in halves, for UpDown and DownUp.
InsertFadeStep returnFadeStep(int kind, const InsertFadeLevels &l)
{
    using What = InsertFadeAction::What;
    FadeStep s(l);
    if (s.result.ends)
        return s.result;
    const int insertRest = l.insertTop - s.a;
    switch (kind) {
    case CrossDissolve:
        s.music(l.musicTop - s.t * s.r);
        s.add(What::SetInsert, s.t + insertRest);
        break;
    case UpDown:
        if (s.firstHalf)
            s.music(l.musicTop - 2.0 * s.t * s.r);
        else
            s.add(What::SetInsert, roundedPosition((s.t - double(s.a) / 2.0) * 2.0 + insertRest));
        break;
    case DownUp:
        if (s.firstHalf) {
            s.add(What::SetInsert, 2 * s.t + insertRest);
        } else {
            s.add(What::SetInsert, kFaderMaximum);
            s.music(l.musicTop - (s.t * s.r - s.m / 2.0) * 2.0);
        }
        break;
    case Mix:
        // Both come to their master levels, also while the inserts play over the music.
        s.add(What::ApplyInsertLevel);
        s.add(What::ApplyMusicLevel);
        break;
    case Cut:
        s.add(What::SetInsert, l.insertTop);
        s.music(l.musicTop - s.m);
        s.add(What::SetCounter, s.a + 1);
        s.add(What::StopIdleInsert);
        break;
    default:
        break;
    }
    return s.result;
}

} // namespace tunora
