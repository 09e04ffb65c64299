#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/ticks.h"
#include "model/journey.h"
#include "model/observer.h"

namespace report {

// One run's account of its passengers, for the batch report: running sums,
// waiting times in one-tick bins (exact percentiles in fixed memory) and a
// row per 5 simulated minutes. Counts the passengers created from tick
// `from` on, so that a warm-up leaves no trace, and before tick `until`,
// for one period of a day's profile.
class Tally final : public PassengerObserver {
  public:
    static constexpr std::int64_t periodTicks = 5 * ticksPerMinute;
    // Waits are kept to the tick up to an hour; longer ones share the last bin.
    static constexpr std::int64_t binnedTicks = ticksPerHour;

    // One 5-minute period: the passengers delivered in it, and the waiting
    // passengers at its end.
    struct Period {
        std::int64_t delivered = 0;
        std::int64_t waitSum = 0;
        std::int64_t toDestinationSum = 0;
        std::int64_t waitingAtEnd = 0;
    };

    explicit Tally(std::int64_t from = 0,
                   std::int64_t until = std::numeric_limits<std::int64_t>::max());

    void created(const human& passenger, std::int64_t now) override;
    void refused(const human& passenger, std::int64_t now) override;
    void alighted(const human& passenger, std::int64_t now) override;
    // After a frame step that left `ticks` run and `waiting` passengers
    // waiting: closes every whole period that has ended. A step of several
    // ticks (a replay at x8) gives the waiting count at the step's end.
    void advance(std::int64_t ticks, std::int64_t waiting);

    // The tick count at which advance closes its next period, the greatest
    // there is when none is left before `until`: until then advance changes
    // nothing but the waiting count it keeps.
    std::int64_t nextClose() const {
        const std::int64_t end = from + static_cast<std::int64_t>(closed.size() + 1) * periodTicks;
        return end <= until ? end : std::numeric_limits<std::int64_t>::max();
    }

    // The tick its first period starts at.
    std::int64_t start() const { return from; }
    std::int64_t arrived() const { return arrivals; }
    std::int64_t refusedCount() const { return refusals; }
    std::int64_t delivered() const { return sums.count; }
    std::int64_t waitSum() const { return sums.waitSum; }
    std::int64_t transitSum() const { return sums.transitSum; }
    std::int64_t shaftWaitSum() const { return sums.shaftWaitSum; }
    std::int64_t longestWait() const { return sums.longestWait; }
    std::int64_t longestToDestination() const { return sums.longestToDestination; }
    // The smallest wait, in ticks, that at least `share` (0..1] of the
    // delivered passengers waited at most; 0 before the first.
    std::int64_t waitPercentile(double share) const;
    // Delivered passengers who waited longer than `ticks`.
    std::int64_t waitedLongerThan(std::int64_t ticks) const;
    const std::vector<Period>& periods() const { return closed; }

  private:
    std::int64_t from;
    std::int64_t until;
    std::int64_t arrivals = 0;
    std::int64_t refusals = 0;
    Deliveries sums;
    std::vector<std::uint32_t> waits;  // binnedTicks + 1 bins, allocated once
    void closeBefore(std::int64_t ticks);

    Period current;
    std::vector<Period> closed;  // a few dozen bytes per 5 minutes; whole periods only
    std::int64_t waitingNow = 0;
};

}  // namespace report
