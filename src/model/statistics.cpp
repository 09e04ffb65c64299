/*
 * Sorts every alighting into fixed counters as it happens: ten-second wait bins, one-second wait
 * bins and a ring of 300 per-second tallies. The one-second bins let the chart regroup all past
 * waits when its width grows. Recent deliveries are summed from the ring, skipping slots whose
 * second has left the window.
 */
#include "model/statistics.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "model/human.h"

void Statistics::alighted(const human& passenger, std::int64_t now) {
    const Journey& journey = passenger.journey;
    const std::int64_t wait = journey.boardedAt - journey.createdAt;
    sums.add(journey, now);
    const std::int64_t bin = wait / binTicks;
    ++bins[static_cast<std::size_t>(std::min<std::int64_t>(bin, binCount - 1))];

    ++waitSeconds[static_cast<std::size_t>(
        std::min<std::int64_t>(wait / ticksPerSecond, chartSeconds))];
    // Of the widths, the first to hold 95 % within six bars, never narrower than before.
    for (int candidate : {1, 2, 5, 10, 15, 30, 60}) {
        const std::int64_t inside = std::accumulate(
            waitSeconds.begin(), std::next(waitSeconds.begin(), std::ptrdiff_t{6} * candidate),
            std::int64_t{0});
        // The 95 % test in whole numbers: of 20 waits, 19 must lie inside. Width 60 is taken even
        // if it fails, so the search always ends with a choice.
        if (candidate == 60 || 20 * inside >= 19 * sums.count) {
            width = std::max(width, candidate);
            break;
        }
    }

    const std::int64_t second = now / ticksPerSecond;
    Second& slot = lastSeconds[static_cast<std::size_t>(second % windowSeconds)];
    // Second 301 shares its slot with second 1, so a slot still holding another second restarts
    // from zero before this passenger is counted.
    if (slot.second != second) {
        slot = {second, 0};
    }
    ++slot.alighted;
}

std::int64_t Statistics::deliveredLately(std::int64_t now) const {
    const std::int64_t second = now / ticksPerSecond;
    return std::accumulate(lastSeconds.begin(), lastSeconds.end(), std::int64_t{0},
                           [second](std::int64_t count, const Second& slot) {
                               // At second 1000, seconds 701 to 1000 count. Slots are not cleared
                               // as time passes, so older ones must be filtered out here.
                               const bool recent =
                                   slot.second > second - windowSeconds && slot.second <= second;
                               return count + (recent ? slot.alighted : 0);
                           });
}

std::array<std::int64_t, Statistics::binCount> Statistics::chartBars() const {
    std::array<std::int64_t, binCount> bars{};
    for (std::size_t second = 0; second < waitSeconds.size(); ++second) {
        const std::size_t bar =
            std::min<std::size_t>(second / static_cast<std::size_t>(width), binCount - 1);
        bars[bar] += waitSeconds[second];
    }
    return bars;
}
