#pragma once

#include <SFML/Window/Keyboard.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <random>

// Passengers who arrive by themselves, as if a user pressed the add button:
// a Poisson process in simulated time, from one fixed seed, so that the same
// keys at the same frame steps give the same run on every machine.
class Traffic {
  public:
    enum class Level : std::uint8_t { off, light, busy, morningPeak };
    static constexpr std::uint32_t defaultSeed = 20261221;

    explicit Traffic(std::uint32_t seed = defaultSeed);

    // T: off, light, busy, morning up-peak, off again; other keys are not its.
    void press(sf::Keyboard::Key key);

    // The arrivals of one tick: `arrive(start, destination)` for each.
    void tick(const std::function<void(int, int)>& arrive);

    Level level() const { return current; }
    std::uint32_t seed() const { return firstSeed; }

  private:
    // P(at most k arrivals in one tick), scaled to the engine's 2^32 outputs.
    using Thresholds = std::array<std::uint64_t, 4>;
    static Thresholds poisson(double arrivalsPerTick);

    int below(int bound);  // uniform in 0 .. bound - 1
    void arrival(const std::function<void(int, int)>& arrive);

    std::uint32_t firstSeed;
    std::mt19937 engine;
    Level current = Level::off;
    Thresholds light;
    Thresholds busy;
};
