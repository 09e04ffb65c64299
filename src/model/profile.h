#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/traffic.h"

// A day as periods: from its tick on, the traffic has this pattern and rate
// (passengers per 5 minutes; 0 keeps the pattern's own) until the next.
struct TrafficPeriod {
    std::int64_t tick = 0;
    Traffic::Level level = Traffic::Level::off;
    double rate = 0;
};

// The periods in the order they start, shared by every run that plays them.
using Profile = std::shared_ptr<const std::vector<TrafficPeriod>>;
