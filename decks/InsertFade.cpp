#include "decks/InsertFade.h"

#include <cmath>
#include <limits>

namespace tunora {

namespace {

int roundedPosition(double value)
{
    // Far outside any fader's range either way; such a position is never applied.
    if (!std::isfinite(value) || std::fabs(value) > 1e6)
        return std::numeric_limits<int>::min();
    return int(std::nearbyint(value));
}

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
    if (interval < 0)
        return 0;
    return int(std::min<int64_t>(interval, std::numeric_limits<uint16_t>::max()));
}

InsertFadeStep insertFadeStep(int kind, const InsertFadeLevels &l)
{
    using What = InsertFadeAction::What;
    InsertFadeStep result;
    const int t = l.step;
    const int a = l.insertLevel;
    if (t >= a + 1) {
        result.ends = true;
        return result;
    }
    const bool firstHalf = double(t) <= double(a) / 2.0;
    const double r = l.ratio;
    const double m = l.musicLevel;
    const double musicRest = double(l.musicTop) - m;
    const auto music = [&](double position) {
        if (l.musicFollows)
            result.add(What::SetMusic, roundedPosition(position));
    };
    switch (kind) {
    case CrossDissolve:
        result.add(What::SetInsert, l.insertTop - t);
        // The music runs one step ahead of the insert.
        music((t + 1) * r + musicRest);
        break;
    case UpDown:
        if (firstHalf)
            result.add(What::SetInsert, l.insertTop - 2 * t);
        else
            music((t * r - m / 2.0) * 2.0 + musicRest);
        break;
    case DownUp:
        if (firstHalf) {
            music(2.0 * t * r + musicRest);
        } else {
            music(kFaderMaximum);
            result.add(What::SetInsert, roundedPosition(l.insertTop - (t - double(a) / 2.0) * 2.0));
        }
        break;
    case Mix:
        result.add(What::ApplyInsertLevel);
        break;
    case Cut:
        music(l.musicTop);
        result.add(What::SetInsert, l.insertTop - a);
        result.add(What::SetCounter, a + 1);
        result.add(What::StopIdleInsert);
        break;
    default:
        break;
    }
    return result;
}

InsertFadeStep returnFadeStep(int kind, const InsertFadeLevels &l)
{
    using What = InsertFadeAction::What;
    InsertFadeStep result;
    const int t = l.step;
    const int a = l.insertLevel;
    if (t >= a + 1) {
        result.ends = true;
        return result;
    }
    const bool firstHalf = double(t) <= double(a) / 2.0;
    const double r = l.ratio;
    const double m = l.musicLevel;
    const int insertRest = l.insertTop - a;
    const auto music = [&](double position) {
        if (l.musicFollows)
            result.add(What::SetMusic, roundedPosition(position));
    };
    switch (kind) {
    case CrossDissolve:
        music(l.musicTop - t * r);
        result.add(What::SetInsert, t + insertRest);
        break;
    case UpDown:
        if (firstHalf)
            music(l.musicTop - 2.0 * t * r);
        else
            result.add(What::SetInsert, roundedPosition((t - double(a) / 2.0) * 2.0 + insertRest));
        break;
    case DownUp:
        if (firstHalf) {
            result.add(What::SetInsert, 2 * t + insertRest);
        } else {
            result.add(What::SetInsert, kFaderMaximum);
            music(l.musicTop - (t * r - m / 2.0) * 2.0);
        }
        break;
    case Mix:
        // Both come to their master levels, also while the inserts play over the music.
        result.add(What::ApplyInsertLevel);
        result.add(What::ApplyMusicLevel);
        break;
    case Cut:
        result.add(What::SetInsert, l.insertTop);
        music(l.musicTop - m);
        result.add(What::SetCounter, a + 1);
        result.add(What::StopIdleInsert);
        break;
    default:
        break;
    }
    return result;
}

} // namespace tunora
