#include "statistics.h"

#include <algorithm>
#include <numeric>

void Statistics::alighted(const Journey& journey, std::int64_t now) {
    const std::int64_t wait = journey.boardedAt - journey.createdAt;
    ++deliveredCount;
    waitSum += wait;
    transitSum += now - journey.boardedAt;
    longestWaitTicks = std::max(longestWaitTicks, wait);
    const std::int64_t bin = wait / binTicks;
    ++bins[static_cast<std::size_t>(std::min<std::int64_t>(bin, binCount - 1))];

    const std::int64_t second = now / ticksPerSecond;
    Second& slot = lastSeconds[static_cast<std::size_t>(second % windowSeconds)];
    if (slot.second != second) {
        slot = {second, 0};
    }
    ++slot.alighted;
}

std::int64_t Statistics::deliveredLately(std::int64_t now) const {
    const std::int64_t second = now / ticksPerSecond;
    return std::accumulate(lastSeconds.begin(), lastSeconds.end(), std::int64_t{0},
                           [second](std::int64_t count, const Second& slot) {
                               const bool recent =
                                   slot.second > second - windowSeconds && slot.second <= second;
                               return count + (recent ? slot.alighted : 0);
                           });
}
