#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/enum_table.h"
#include "model/frame_input.h"
#include "model/twister.h"

// Passengers who arrive by themselves, as if a user pressed the add button:
// a Poisson process in simulated time, from one seed, so that the same keys
// at the same frame steps give the same run on every machine.
class Traffic {
  public:
    enum class Level : std::uint8_t {
        off,
        light,
        busy,
        morningPeak,
        downPeak,
        lunch,
        interfloor,
        count  // not a level: how many there are
    };
    static constexpr std::size_t levelCount = countOf<Level>;
    static constexpr std::uint32_t defaultSeed = 20261221;

    // What each level is called and how often its passengers come, in one place.
    struct Description {
        Level level;
        const char* keyword;  // on the command line, in a profile and in a recording
        double perFiveMinutes;
    };
    static const Description& describe(Level level);
    static const std::array<Description, levelCount>& levels();
    // The level a command line, a profile or a recording names by its
    // keyword, or nothing; and every keyword, between `separator`s.
    static std::optional<Level> named(std::string_view keyword);
    static std::string keywords(const char* separator);

    explicit Traffic(std::uint32_t seed = defaultSeed);

    // T: off, light, busy, morning up-peak, off again; from the other
    // patterns, off. Other keys are not its.
    void press(Key key);
    void setLevel(Level chosen) { current = chosen; }
    // Passengers per 5 minutes for every level; 0 gives each its own rate.
    void setRate(double passengersPerFiveMinutes);

    // The arrivals of one tick: `arrive(start, destination)` for each. Most
    // ticks bring nobody, so this stays inline.
    template <class Arrive>
    void tick(Arrive&& arrive) {
        if (current == Level::off) {
            return;
        }
        const Thresholds& cdf = thresholds[static_cast<std::size_t>(current)];
        const std::uint64_t draw = engine();
        for (std::uint64_t threshold : cdf) {
            if (draw < threshold) {
                return;
            }
            const std::pair<int, int> trip = arrival();
            arrive(trip.first, trip.second);
        }
    }

    Level level() const { return current; }
    std::uint32_t seed() const { return firstSeed; }
    double perFiveMinutes() const;

  private:
    // P(at most k arrivals in one tick), scaled to the engine's 2^32 outputs.
    using Thresholds = std::array<std::uint64_t, 4>;
    static Thresholds poisson(double perFiveMinutes);

    int below(int bound);           // uniform in 0 .. bound - 1
    std::pair<int, int> arrival();  // one passenger's start and destination
    std::pair<int, int> anyTrip();
    std::pair<int, int> upperTrip();

    std::uint32_t firstSeed;
    Twister engine;
    Level current = Level::off;
    double rate = 0;
    std::array<Thresholds, levelCount> thresholds{};
};
