#pragma once

#include <cstdint>

// Simulated time, counted in ticks. At x1 a frame step runs one tick and the
// window draws 30 frames a second, so 30 ticks are a simulated second; every
// duration the program states in seconds, minutes or hours is built from this.
constexpr int ticksPerSecond = 30;
constexpr std::int64_t ticksPerMinute = std::int64_t{60} * ticksPerSecond;
constexpr std::int64_t ticksPerHour = 60 * ticksPerMinute;

// Ticks as seconds, the one way every figure, log and snapshot converts them.
constexpr double secondsOf(std::int64_t ticks) {
    return static_cast<double>(ticks) / ticksPerSecond;
}
