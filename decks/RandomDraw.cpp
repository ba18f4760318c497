/*
 * Draws uniform numbers in [0, 1) from generators seeded with the bits of the time of day. A
 * replacement function set for tests answers every draw instead, whether single or in a run.
 */
#include "decks/RandomDraw.h"

#include <QTime>

#include <bit>
#include <cstdint>

namespace tunora {
namespace {

std::function<double()> &replacement()
{
    // One function shared by every draw; it stays empty until setRandomDraw fills it.
    static std::function<double()> draw;
    return draw;
}

void seedFromTimeOfDay(std::mt19937 &generator)
{
    const double secondsSinceMidnight = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    // The double's own bits, split into two 32-bit halves, form the seed, so each millisecond of
    // the day gives a different seed.
    const auto bits = std::bit_cast<uint64_t>(secondsSinceMidnight);
    std::seed_seq seed{static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    generator.seed(seed);
}

// generate_canonical may round up to 1.0 on some libraries; keep the draw below 1.
double below1(std::mt19937 &generator)
{
    const double r = std::generate_canonical<double, 53>(generator);
    return r < 1.0 ? r : 0.0;
}

} // namespace

double randomDraw()
{
    if (const auto &draw = replacement())
        return draw();
    // A fresh generator on every call means two draws in the same millisecond return the same
    // number.
    std::mt19937 generator;
    seedFromTimeOfDay(generator);
    return below1(generator);
}

RandomDraws::RandomDraws()
{
    seedFromTimeOfDay(generator);
}

double RandomDraws::next()
{
    if (const auto &draw = replacement())
        return draw();
    return below1(generator);
}

void setRandomDraw(std::function<double()> draw)
{
    replacement() = std::move(draw);
}

} // namespace tunora
