#include "report/tally.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "model/human.h"

namespace report {

Tally::Tally(std::int64_t from, std::int64_t until)
    : from(from), until(until), waits(static_cast<std::size_t>(binnedTicks) + 1) {}

void Tally::created(const human& /*passenger*/, std::int64_t now) {
    arrivals += now >= from && now < until ? 1 : 0;
}

void Tally::refused(const human& /*passenger*/, std::int64_t now) {
    if (now >= from && now < until) {
        ++arrivals;
        ++refusals;
    }
}

void Tally::alighted(const human& passenger, std::int64_t now) {
    const Journey& journey = passenger.journey;
    if (journey.createdAt < from || journey.createdAt >= until) {
        return;
    }
    closeBefore(std::min(now, until));
    const std::int64_t wait = journey.boardedAt - journey.createdAt;
    const std::int64_t total = now - journey.createdAt;
    sums.add(journey, now);
    ++waits[static_cast<std::size_t>(std::min(wait, binnedTicks))];
    ++current.delivered;
    current.waitSum += wait;
    current.toDestinationSum += total;
}

void Tally::advance(std::int64_t ticks, std::int64_t waiting) {
    waitingNow = waiting;
    closeBefore(std::min(ticks, until));
}

// Period k (from 1) holds the events of ticks from + (k - 1) * periodTicks
// to just before from + k * periodTicks.
void Tally::closeBefore(std::int64_t ticks) {
    while (ticks - from >= static_cast<std::int64_t>(closed.size() + 1) * periodTicks) {
        current.waitingAtEnd = waitingNow;
        closed.push_back(current);
        current = {};
    }
}

std::int64_t Tally::waitPercentile(double share) const {
    if (sums.count == 0) {
        return 0;
    }
    const auto rank = static_cast<std::int64_t>(std::ceil(share * static_cast<double>(sums.count)));
    std::int64_t seen = 0;
    for (std::size_t t = 0; t < waits.size(); ++t) {
        seen += waits[t];
        if (seen >= std::max<std::int64_t>(rank, 1)) {
            return t == waits.size() - 1 ? sums.longestWait : static_cast<std::int64_t>(t);
        }
    }
    return sums.longestWait;
}

// Every delivered passenger has its bin, so the count of those who waited at
// most `ticks` is taken from them: a sum over the short waits' few bins
// rather than over the hour's.
std::int64_t Tally::waitedLongerThan(std::int64_t ticks) const {
    const auto last =
        std::next(waits.begin(), std::max<std::int64_t>(0, std::min(ticks + 1, binnedTicks)));
    return sums.count - std::accumulate(waits.begin(), last, std::int64_t{0});
}

}  // namespace report
