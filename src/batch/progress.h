#pragma once

#include <cstdint>
#include <functional>

#include "batch/batch.h"

namespace batch {

// Runs `work` on a thread of its own while a progress bar on stderr, when
// stderr is a terminal, shows how far it has come: the share of `totalTicks`
// and the runs done out of `runs`, or with no total (a capacity search runs
// batch after batch) the simulated hours run so far.
void withProgress(const std::function<void(Progress&)>& work, std::int64_t totalTicks, int runs);

}  // namespace batch
