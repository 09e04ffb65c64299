#include "model/traffic.h"

#include <algorithm>

#include <cmath>

#include "base/layout.h"

namespace {

constexpr double ticksPerFiveMinutes = 5 * ticksPerMinute;
constexpr std::uint64_t outputs = std::uint64_t{1} << 32;  // of std::mt19937

// Light is one passenger per 8 s on average, the others one per 3 s.
constexpr double lightRate = 300.0 / 8;
constexpr double busyRate = 300.0 / 3;

constexpr auto table = tableOf<Traffic::levelCount, Traffic::Description>({
    {Traffic::Level::off, "off", 0},
    {Traffic::Level::light, "light", lightRate},
    {Traffic::Level::busy, "busy", busyRate},
    {Traffic::Level::morningPeak, "up-peak", busyRate},
    {Traffic::Level::downPeak, "down-peak", busyRate},
    {Traffic::Level::lunch, "lunch", busyRate},
    {Traffic::Level::interfloor, "interfloor", busyRate},
});
static_assert(inEnumOrder(table, &Traffic::Description::level), "the levels in their order");

// Shares of the patterns: 4 out of 5 start at floor 0 in the morning, drawn
// out of 5 so that its numbers stay the recorded ones; the others out of 20.
constexpr int morningShareOutOfFive = 4;
constexpr int eveningShare = 16;  // 80 % go down to floor 0
constexpr int lunchUp = 9;        // 45 % up from floor 0 at lunch,
constexpr int lunchDown = 18;     // 45 % down to it, the rest between upper floors

}  // namespace

const std::array<Traffic::Description, Traffic::levelCount>& Traffic::levels() {
    return table;
}

std::optional<Traffic::Level> Traffic::named(std::string_view keyword) {
    const auto found = std::find_if(table.begin(), table.end(), [keyword](const Description& d) {
        return keyword == d.keyword;
    });
    return found == table.end() ? std::nullopt : std::optional<Level>(found->level);
}

std::string Traffic::keywords(const char* separator) {
    std::string all;
    for (const Description& d : table) {
        all += (all.empty() ? "" : separator) + std::string(d.keyword);
    }
    return all;
}

const Traffic::Description& Traffic::describe(Level level) {
    return table[static_cast<std::size_t>(level)];
}

Traffic::Traffic(std::uint32_t seed) : firstSeed(seed), engine(seed) {
    setRate(0);
}

void Traffic::setRate(double passengersPerFiveMinutes) {
    rate = passengersPerFiveMinutes;
    for (const Description& d : table) {
        thresholds[static_cast<std::size_t>(d.level)] = poisson(rate > 0 ? rate : d.perFiveMinutes);
    }
}

double Traffic::perFiveMinutes() const {
    if (current == Level::off) {
        return 0;
    }
    return rate > 0 ? rate : describe(current).perFiveMinutes;
}

Traffic::Thresholds Traffic::poisson(double perFiveMinutes) {
    const double arrivalsPerTick = perFiveMinutes / ticksPerFiveMinutes;
    Thresholds result{};
    double term = std::exp(-arrivalsPerTick);
    double cumulative = 0;
    for (std::size_t k = 0; k < result.size(); ++k) {
        cumulative += term;
        term *= arrivalsPerTick / static_cast<double>(k + 1);
        result[k] = static_cast<std::uint64_t>(cumulative * static_cast<double>(outputs));
    }
    return result;
}

void Traffic::press(Key key) {
    if (key != Key::t) {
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
        default:
            current = Level::off;
            break;
    }
}

// The engine's outputs are mapped to ranges here, not by the standard
// library's distributions, whose results differ between implementations.
int Traffic::below(int bound) {
    const std::uint64_t accepted = outputs - outputs % static_cast<std::uint64_t>(bound);
    std::uint64_t draw = engine();
    while (draw >= accepted) {
        draw = engine();
    }
    return static_cast<int>(draw % static_cast<std::uint64_t>(bound));
}

// Start uniform over the floors, destination any other floor.
std::pair<int, int> Traffic::anyTrip() {
    const int start = below(layout::floorCount);
    int destination = below(layout::floorCount - 1);
    if (destination >= start) {
        ++destination;
    }
    return {start, destination};
}

// Start and destination uniform over the upper floors, never the same.
std::pair<int, int> Traffic::upperTrip() {
    const int start = 1 + below(layout::topFloor);
    int destination = 1 + below(layout::topFloor - 1);
    if (destination >= start) {
        ++destination;
    }
    return {start, destination};
}

std::pair<int, int> Traffic::arrival() {
    using layout::topFloor;
    std::pair<int, int> trip;
    switch (current) {
        case Level::morningPeak:
            trip = below(5) < morningShareOutOfFive ? std::pair{0, 1 + below(topFloor)} : anyTrip();
            break;
        case Level::downPeak:
            trip = below(20) < eveningShare ? std::pair{1 + below(topFloor), 0} : anyTrip();
            break;
        case Level::lunch: {
            const int share = below(20);
            if (share < lunchUp) {
                trip = {0, 1 + below(topFloor)};
            } else if (share < lunchDown) {
                trip = {1 + below(topFloor), 0};
            } else {
                trip = upperTrip();
            }
            break;
        }
        case Level::interfloor:
            trip = upperTrip();
            break;
        default:
            trip = anyTrip();
            break;
    }
    return trip;
}
