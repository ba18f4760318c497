/*
 * Works out the fader moves for one tick of a transition and converts fader positions to volumes
 * and percentages. Position 0 is full volume and maximum is silence, so the master level sits at
 * position maximum minus level.
 */
#include "decks/TransitionSteps.h"

#include <algorithm>
#include <cmath>

namespace tunora {

TransitionStep transitionStep(int kind, int step, int level, int maximum)
{
    using What = TransitionAction::What;
    TransitionStep result;
    // Once step passes level, the transition is over and the tick makes no moves.
    if (step >= level + 1) {
        result.ends = true;
        return result;
    }
    // A moving tick always has step <= level, so every position below stays within
    // 0..maximum whatever the level or the kind was at earlier ticks.
    const bool firstHalf = 2 * step <= level;
    const int rest = maximum - level; // the fader position of the master level
    switch (kind) {
    case CrossDissolve:
        // With maximum 100, level 80 and step 10: In goes to 90 and Out goes to 30.
        result.add(What::SetIn, maximum - step);
        result.add(What::SetOut, rest + step);
        break;
    case UpDown:
        // The incoming fader rises twice as fast in the first half and reaches rest at step
        // level/2. The outgoing fader then falls.
        if (firstHalf)
            result.add(What::SetIn, maximum - 2 * step);
        else
            result.add(What::SetOut, rest + (2 * step - level));
        break;
    case DownUp:
        if (firstHalf)
            result.add(What::SetOut, rest + 2 * step);
        else
            result.add(What::SetIn, maximum - (2 * step - level));
        break;
    case Mix:
        result.add(What::ApplyMasterLevel);
        break;
    case Cut:
        result.add(What::SetOut, maximum);
        result.add(What::SetIn, rest);
        result.add(What::StopOutgoing);
        break;
    default:
        break;
    }
    return result;
}

int32_t faderVolume(int position)
{
    // A square law: position 0 gives 0, and position 10 gives -100.
    return -(int32_t(position) * int32_t(position));
}

int deckPercent(int position, int maximum)
{
    if (maximum == 0)
        return 0;
    // Position 25 of 100 gives 75 percent.
    return int(std::nearbyint(double(maximum - position) / double(maximum) * 100.0));
}

int masterPercent(int level, int maximum)
{
    if (maximum == 0)
        return 0;
    return int(std::nearbyint(double(level) / double(maximum) * 100.0));
}

int positionPercent(int value, int maximum)
{
    if (maximum <= 0)
        return 0;
    return int(std::nearbyint(double(value) / double(maximum) * 100.0));
}

int16_t transitionLeadFor(int32_t transitionTime, int kind)
{
    // Half the time, rounded under the default mode (to even): a time of 5 gives 2.
    if (kind == DownUp)
        return int16_t(std::nearbyint(double(transitionTime) / 2.0));
    return int16_t(transitionTime);
}

} // namespace tunora
