#pragma once

#include <functional>

namespace tunora {

// A uniform draw in [0, 1). The generator is seeded from the time of day (seconds since
// midnight, fraction included) before every draw.
double randomDraw();

// Replaces the draw, for tests; an empty function restores the time-seeded one.
void setRandomDraw(std::function<double()> draw);

} // namespace tunora
