/*
 * Turns one seeded random engine into passenger arrivals. The constructor tabulates cumulative
 * Poisson probabilities for two rates; a tick compares one draw with the table in force, and an
 * arrival it yields then draws its floors from the same engine. The number and order of draws thus
 * decide the whole run.
 */
#include "traffic.h"

#include <cmath>

#include "layout.h"

namespace {

constexpr double ticksPerSecond = 30;
constexpr double lightSeconds = 8;  // on average between two arrivals
constexpr double busySeconds = 3;
constexpr int peakShareOutOfFive = 4;  // at the morning peak 80 % start at floor 0, going up

constexpr std::uint64_t outputs = std::uint64_t{1} << 32;  // of std::mt19937

}  // namespace

Traffic::Traffic(std::uint32_t seed)
    : firstSeed(seed),
      engine(seed),
      light(poisson(1 / (lightSeconds * ticksPerSecond))),
      busy(poisson(1 / (busySeconds * ticksPerSecond))) {}

// A term follows from the last by P(k + 1) = P(k) * rate / (k + 1). At the light rate of 1/240 a
// tick, the first entry is exp(-1/240), about 0.9958 of 2^32.
Traffic::Thresholds Traffic::poisson(double arrivalsPerTick) {
    Thresholds thresholds{};
    double term = std::exp(-arrivalsPerTick);
    double cumulative = 0;
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        cumulative += term;
        term *= arrivalsPerTick / static_cast<double>(k + 1);
        thresholds[k] = static_cast<std::uint64_t>(cumulative * static_cast<double>(outputs));
    }
    return thresholds;
}

void Traffic::press(sf::Keyboard::Key key) {
    if (key != sf::Keyboard::T) {
        return;
    }
    switch (current) {
        case Level::off:
            current = Level::light;
            break;
        case Level::light:
            current = Level::busy;
            break;
        case Level::busy:
            current = Level::morningPeak;
            break;
        case Level::morningPeak:
            current = Level::off;
            break;
    }
}

// The engine's outputs are mapped to ranges here, not by the standard
// library's distributions, whose results differ between implementations.
int Traffic::below(int bound) {
    // Draws past the last full multiple of the bound are redrawn, else low results would be
    // likelier. For 5, only 4294967295 is rejected. The bound must be positive.
    const std::uint64_t accepted = outputs - outputs % static_cast<std::uint64_t>(bound);
    std::uint64_t draw = engine();
    while (draw >= accepted) {
        draw = engine();
    }
    return static_cast<int>(draw % static_cast<std::uint64_t>(bound));
}

void Traffic::tick(const std::function<void(int, int)>& arrive) {
    if (current == Level::off) {
        return;
    }
    const Thresholds& cdf = current == Level::light ? light : busy;
    const std::uint64_t draw = engine();
    // A draw between the first two entries brings one passenger; one past the last entry brings
    // four, the most in a tick.
    for (std::uint64_t threshold : cdf) {
        if (draw < threshold) {
            return;
        }
        arrival(arrive);
    }
}

void Traffic::arrival(const std::function<void(int, int)>& arrive) {
    using layout::floorCount;
    if (current == Level::morningPeak && below(5) < peakShareOutOfFive) {
        arrive(0, 1 + below(floorCount - 1));
        return;
    }
    const int start = below(floorCount);
    int destination = below(floorCount - 1);
    if (destination >= start) {
        ++destination;  // any floor but the start
    }
    arrive(start, destination);
}
