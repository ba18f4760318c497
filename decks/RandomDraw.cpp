#include "decks/RandomDraw.h"

#include <QTime>

#include <bit>
#include <cstdint>
#include <random>

namespace tunora {
namespace {

std::function<double()> &replacement()
{
    static std::function<double()> draw;
    return draw;
}

double timeSeededDraw()
{
    const double secondsSinceMidnight = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    const auto bits = std::bit_cast<uint64_t>(secondsSinceMidnight);
    std::seed_seq seed{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    std::mt19937 generator(seed);
    // generate_canonical may round up to 1.0 on some libraries; keep the draw below 1.
    double r = std::generate_canonical<double, 53>(generator);
    if (r >= 1.0)
        r = 0.0;
    return r;
}

} // namespace

double randomDraw()
{
    if (const auto &draw = replacement())
        return draw();
    return timeSeededDraw();
}

void setRandomDraw(std::function<double()> draw)
{
    replacement() = std::move(draw);
}

} // namespace tunora
