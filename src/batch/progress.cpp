/*
 * Work runs on a second thread while the calling thread redraws one stderr line about ten times a
 * second from the counters the work updates. The drawing ends once the worker sets a flag, and
 * never starts when stderr is no terminal. Then the thread is joined, the line is blanked and an
 * exception caught from the work is thrown again in the caller.
 */
#include "batch/progress.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "base/ticks.h"

namespace batch {

namespace {

// One line of stderr, redrawn in place.
void show(const Progress& progress, std::int64_t totalTicks, int runs) {
    const double hours = static_cast<double>(progress.ticks) / static_cast<double>(ticksPerHour);
    if (totalTicks == 0) {
        std::fprintf(stderr, "\rsearching: %.0f simulated hours run", hours);
        return;
    }
    const double done = static_cast<double>(progress.ticks) / static_cast<double>(totalTicks);
    const int width = 30;
    // With 450 of 1800 ticks run, done is 0.25, so 7 marks are printed and padded to 30.
    const int filled = static_cast<int>(done * width);
    std::fprintf(stderr, "\r[%-*.*s] %3d %%  %d of %d runs", width, filled,
                 "##############################", static_cast<int>(done * 100),
                 progress.runs.load(), runs);
}

}  // namespace

void withProgress(const std::function<void(Progress&)>& work, std::int64_t totalTicks, int runs) {
    Progress progress;
    std::atomic<bool> finished{false};
    std::exception_ptr thrown;  // what the work did not expect, for main to tell in one line
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over to the caller.
            thrown = std::current_exception();
        }
        finished = true;
    });
    const bool bar = isatty(STDERR_FILENO) != 0;
    while (bar && !finished) {
        show(progress, totalTicks, runs);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    if (bar) {
        std::fprintf(stderr, "\r%60s\r", "");
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace batch
