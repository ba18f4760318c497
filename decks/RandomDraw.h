#pragma once

#include <functional>
#include <random>

namespace tunora {

// A uniform draw in [0, 1). The generator is seeded from the time of day (seconds since
// midnight, fraction included) before every draw.
double randomDraw();

// Uniform draws in [0, 1) from a generator seeded once, at construction, from the time of
// day: for a run of draws such as the keys of a whole list.
class RandomDraws
{
public:
    RandomDraws();
    double next();

private:
    std::mt19937 generator;
};

// Replaces every draw, single or in a run, for tests; an empty function restores the
// time-seeded ones.
void setRandomDraw(std::function<double()> draw);

} // namespace tunora
