#include <gtest/gtest.h>

#include <string>

#include "base/ticks.h"
#include "batch/progress.h"

namespace {

// The bar as a terminal shows it: the time left comes once three runs have
// ended, at the pace so far, and goes with the last.
TEST(Progress, TheBarSaysTheTimeLeftOnceAFewRunsHaveEnded) {
    const struct {
        std::int64_t ticks;
        int runsDone;
        std::int64_t total;
        int runs;
        double seconds;
        const char* line;
    } cases[] = {
        {0, 0, 1000, 540, 0.5, "[                              ]   0 %  0 of 540 runs"},
        {450, 2, 1000, 540, 10, "[#############                 ]  45 %  2 of 540 runs"},
        // 10 s for 45 %: 55 % more takes 12.2 s.
        {450, 243, 1000, 540, 10,
         "[#############                 ]  45 %  243 of 540 runs, 0:12 left"},
        // 1 % in 1000 s: 99,000 s more.
        {10, 3, 1000, 540, 1000,
         "[                              ]   1 %  3 of 540 runs, 27:30:00 left"},
        {1000, 540, 1000, 540, 60, "[##############################] 100 %  540 of 540 runs"},
        {2 * ticksPerHour, 7, 0, 0, 30, "searching: 2 simulated hours run"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batch::progressLine(c.ticks, c.runsDone, c.total, c.runs, c.seconds), c.line);
    }
}

}  // namespace
