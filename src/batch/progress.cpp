/*
 * Runs a piece of work on a second thread while the calling thread draws its progress on stderr.
 * The two share a Progress, whose atomic counters the drawing loop turns into a line of text about
 * ten times a second, and a flag that ends the loop. An exception from the work is carried across
 * and thrown again to the caller, after the join and after the bar is wiped.
 */
#include "batch/progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

#include "base/duration.h"
#include "base/ticks.h"

namespace batch {

namespace {

std::string clock(double seconds) {
    return clockOfSeconds(std::llround(seconds));
}

}  // namespace

std::string progressLine(std::int64_t ticks, int runsDone, std::int64_t totalTicks, int runs,
                         double seconds) {
    char text[128];
    if (totalTicks <= 0) {
        std::snprintf(text, sizeof text, "searching: %.0f simulated hours run",
                      static_cast<double>(ticks) / static_cast<double>(ticksPerHour));
        return text;
    }
    const double done = std::min(1.0, static_cast<double>(ticks) / static_cast<double>(totalTicks));
    const int width = 30;
    // Cut, not rounded: a share of 0.45 fills 13 of the 30 places, and the bar is full only at a
    // share of 1.
    const int filled = static_cast<int>(done * width);
    std::snprintf(text, sizeof text, "[%-*.*s] %3d %%  %d of %d runs", width, filled,
                  "##############################", static_cast<int>(done * 100), runsDone, runs);
    std::string line = text;
    // The pace of the first runs says little: their threads start together.
    if (runsDone >= 3 && done > 0 && done < 1) {
        // The time so far scaled by what is left over what is done: 10 s at a share of 0.25 leaves
        // 30 s.
        line += ", " + clock(seconds * (1 - done) / done) + " left";
    }
    return line;
}

void withProgress(const std::function<void(Progress&)>& work, std::int64_t totalTicks, int runs) {
    Progress progress;
    std::atomic<bool> finished{false};
    std::exception_ptr thrown;  // what the work did not expect, for main to tell in one line
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception that left the thread's function would end the process.
            thrown = std::current_exception();
        }
        finished = true;
    });
    const bool bar = isatty(STDERR_FILENO) != 0;
    const auto started = std::chrono::steady_clock::now();
    std::size_t longest = 0;
    while (bar && !finished) {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        const std::string line =
            progressLine(progress.ticks, progress.runs, totalTicks, runs, seconds.count());
        longest = std::max(longest, line.size());
        // Padded to the longest so far: a shorter line leaves no tail of the last.
        std::fprintf(stderr, "\r%-*s", static_cast<int>(longest), line.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The join comes before the read of `thrown`, which the worker may have written.
    worker.join();
    if (bar) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(longest), "");
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace batch
