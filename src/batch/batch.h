#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model.h"
#include "report.h"
#include "tally.h"

// Runs of the model without a window, as fast as the machine goes: one model
// per run, on a pool of threads. Run r has seed S + r and is exactly the run
// that a single run of that seed gives, whatever the number of threads.
namespace batch {

struct Plan {
    Options model;  // its speed is ignored: a batch runs one tick per frame step
    std::int64_t warmupTicks = 0;
    std::int64_t durationTicks = 0;
    int runs = 1;
    int jobs = 1;
};

struct Run {
    report::Figures figures{};
    std::vector<Tally::Period> periods;
    Statistics panel;  // what the window's statistics panel would show at the end
    std::int64_t waiting = 0;
};

// What the runs have done so far, for a progress bar.
struct Progress {
    std::atomic<std::int64_t> ticks{0};
    std::atomic<int> runs{0};
};

Run runOne(const Plan& plan, int index, Progress* progress = nullptr);
std::vector<Run> runAll(const Plan& plan, Progress* progress = nullptr);
std::vector<report::Figures> figures(const std::vector<Run>& runs);

// The highest arrival rate, in passengers per 5 minutes, at which the mean
// waiting time over the runs stays at or below `targetSeconds` and nobody is
// refused, with the runs at that rate; rate 0 when even one passenger per 5
// minutes is too many.
struct Capacity {
    int rate = 0;
    std::vector<Run> runs;
};
// Whether a set of runs meets the target.
bool meets(const std::vector<report::Figures>& runs, double targetSeconds);
Capacity capacity(Plan plan, double targetSeconds, int highestRate = 3000,
                  Progress* progress = nullptr);

}  // namespace batch
