#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A passenger who comes at a given tick, from a list the user handed the
// program, as if the add button were pressed for it then.
struct Arrival {
    std::int64_t tick = 0;
    int start = 0;
    int destination = 0;
};

// A list in the order they come, shared by every run that plays it.
using Arrivals = std::shared_ptr<const std::vector<Arrival>>;
