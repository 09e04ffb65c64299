#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "base/ticks.h"
#include "model/journey.h"
#include "model/observer.h"

// How well the building serves its passengers: running sums and fixed bins
// over the delivered passengers, fed as an observer of their roads. Times are
// ticks of simulated time, so pause and speed do not distort them. Its
// storage is fixed, however long the building runs.
class Statistics final : public PassengerObserver {
  public:
    static constexpr int binSeconds = 10;
    static constexpr int binCount = 7;         // 0-10 s, 10-20 s, ..., 60 s and more
    static constexpr int windowSeconds = 300;  // "the last 5 minutes"
    static constexpr std::int64_t binTicks = std::int64_t{binSeconds} * ticksPerSecond;

    void created(const human& /*passenger*/, std::int64_t /*now*/) override {}
    void refused(const human& /*passenger*/, std::int64_t /*now*/) override { ++refusals; }
    void alighted(const human& passenger, std::int64_t now) override;

    std::int64_t delivered() const { return sums.count; }
    std::int64_t refusedCount() const { return refusals; }
    // Over the delivered passengers, in seconds; 0 before the first.
    double meanWait() const { return mean(sums.waitSum); }
    double longestWait() const { return secondsOf(sums.longestWait); }
    double meanTransit() const { return mean(sums.transitSum); }
    double meanToDestination() const { return mean(sums.waitSum + sums.transitSum); }
    // Passengers who alighted in the last 300 s of simulated time, counted
    // by whole seconds.
    std::int64_t deliveredLately(std::int64_t now) const;
    // Waiting times of the delivered passengers, in 10-second bins.
    const std::array<std::int64_t, binCount>& waitingBins() const { return bins; }

    // The chart's bins: seven bars of `chartWidth()` seconds, the last one
    // "that and more". The width is the smallest of 1, 2, 5, 10, 15, 30 and
    // 60 s that puts at least 95 % of the waits so far into the first six
    // bars; it only grows, so that the chart does not flicker.
    int chartWidth() const { return width; }
    std::array<std::int64_t, binCount> chartBars() const;

  private:
    double mean(std::int64_t sum) const {
        return sums.count == 0 ? 0 : secondsOf(sum) / static_cast<double>(sums.count);
    }

    Deliveries sums;
    std::int64_t refusals = 0;
    std::array<std::int64_t, binCount> bins{};
    // Waits by whole seconds, the last bin 360 s and more: enough for any
    // width of the chart.
    static constexpr int chartSeconds = 360;
    std::array<std::uint32_t, chartSeconds + 1> waitSeconds{};
    int width = 1;
    // Alightings per second of simulated time, for the last 300 seconds.
    struct Second {
        std::int64_t second = -1;
        std::int64_t alighted = 0;
    };
    std::array<Second, windowSeconds> lastSeconds{};
};

// Storage fixed by its type: no container that could grow with the passengers
// (a container's destructor would not be trivial).
static_assert(std::is_trivially_destructible_v<Statistics>);
static_assert(sizeof(Statistics) < 8192);
