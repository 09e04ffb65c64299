#pragma once

#include <cstdint>

// When a passenger appeared and when it boarded, in ticks of simulated time,
// and which it was: its record carries them for the statistics.
struct Journey {
    std::int64_t number = 0;  // from 1, in the order they came, the refused too
    std::int64_t createdAt = 0;
    std::int64_t boardedAt = 0;
    // The first tick it stood still, at the shaft or behind the one ahead;
    // -1 while it walks. Not in the checksum: it only measures.
    std::int64_t stoppedAt = -1;
};

// The sums over the delivered passengers, kept alike by the window's
// statistics and the batch's tally.
struct Deliveries {
    std::int64_t count = 0;
    std::int64_t waitSum = 0;
    std::int64_t transitSum = 0;
    std::int64_t longestWait = 0;
    std::int64_t longestToDestination = 0;
    std::int64_t shaftWaitSum = 0;  // from standing still to boarding

    // A passenger that alighted at tick `now`.
    void add(const Journey& journey, std::int64_t now) {
        const std::int64_t wait = journey.boardedAt - journey.createdAt;
        ++count;
        waitSum += wait;
        transitSum += now - journey.boardedAt;
        shaftWaitSum += journey.boardedAt - journey.stoppedAt;
        longestWait = wait > longestWait ? wait : longestWait;
        const std::int64_t total = now - journey.createdAt;
        longestToDestination = total > longestToDestination ? total : longestToDestination;
    }
};
