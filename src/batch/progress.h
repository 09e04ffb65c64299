#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "batch/batch.h"

namespace batch {

// Runs `work` on a thread of its own while a progress bar on stderr, when
// stderr is a terminal, shows how far it has come: the share of `totalTicks`
// and the runs done out of `runs`, or with no total (a capacity search runs
// batch after batch) the simulated hours run so far.
void withProgress(const std::function<void(Progress&)>& work, std::int64_t totalTicks, int runs);

// The bar's line after `seconds` of wall time: with a total, its share and
// the runs done, and once three runs have ended the time left at the pace
// so far ("45 %  240 of 540 runs, 0:12 left"); with none, the hours run.
std::string progressLine(std::int64_t ticks, int runsDone, std::int64_t totalTicks, int runs,
                         double seconds);

}  // namespace batch
