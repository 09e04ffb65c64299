// The entry point: the command line, then the frame loop of the window, or
// batch runs with a report.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#ifndef ELEVATOR_VERSION
#define ELEVATOR_VERSION "unknown"
#endif

#include "batch.h"
#include "command_line.h"
#include "display.h"
#include "elevator.h"
#include "output_file.h"

namespace {

// Simulated time and runs done, on one line of stderr, redrawn in place. A
// capacity search runs batch after batch, so it shows the time run so far.
void showProgress(const batch::Progress& progress, std::int64_t totalTicks, int runs) {
    const double hours = static_cast<double>(progress.ticks) / (30.0 * 3600);
    if (totalTicks == 0) {
        std::fprintf(stderr, "\rsearching: %.0f simulated hours run", hours);
        return;
    }
    const double done = static_cast<double>(progress.ticks) / static_cast<double>(totalTicks);
    const int width = 30;
    const int filled = static_cast<int>(done * width);
    std::fprintf(stderr, "\r[%-*.*s] %3d %%  %d of %d runs", width, filled,
                 "##############################", static_cast<int>(done * 100),
                 progress.runs.load(), runs);
}

// The report on stdout; a warning that a CSV or JSON document on its way to
// a file would hide goes to stderr too.
void printReport(report::Format format, const report::Setup& setup,
                 const std::vector<report::Figures>& figures) {
    std::fputs(report::format(format, setup, figures).c_str(), stdout);
    const std::string warning = report::deliveryWarning(figures);
    if (format != report::Format::table && !warning.empty()) {
        std::fprintf(stderr, "elevator: %s\n", warning.c_str());
    }
}

int runBatch(const CommandLine& line) {
    // Every file asked for is opened before the first tick.
    std::optional<OutputFile> seriesFile;
    std::string error;
    if (!line.seriesFile.empty()) {
        seriesFile = OutputFile::open(line.seriesFile, report::seriesHeader(), error);
        if (!seriesFile) {
            std::fprintf(stderr, "elevator: %s\n", error.c_str());
            return 2;
        }
    }
    batch::Plan plan{line.options, line.warmupTicks, line.durationTicks, line.runs, line.jobs};
    batch::Progress progress;
    const bool bar = isatty(STDERR_FILENO) != 0;
    std::vector<batch::Run> runs;
    std::optional<report::CapacityAnswer> answer;
    int rate = 0;  // the capacity found, or 1 when none was
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        if (line.capacity) {
            const batch::Limits limits{line.targetSeconds, line.maxRefusedPercent};
            batch::Capacity found = batch::capacity(plan, limits, batch::highestRate, &progress);
            answer = batch::answer(found, limits, Traffic::describe(line.options.traffic).keyword);
            rate = std::max(found.rate, 1);
            runs = std::move(found.runs);
        } else {
            runs = batch::runAll(plan, &progress);
        }
        finished = true;
    });
    const std::int64_t total =
        line.capacity ? 0 : (plan.warmupTicks + plan.durationTicks) * plan.runs;
    while (bar && !finished) {
        showProgress(progress, total, plan.runs);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    if (bar) {
        std::fprintf(stderr, "\r%60s\r", "");
    }

    report::Setup setup;
    setup.traffic = Traffic::describe(line.options.traffic).keyword;
    setup.rate = line.capacity ? rate
                               : (line.options.rate > 0
                                      ? line.options.rate
                                      : Traffic::describe(line.options.traffic).perFiveMinutes);
    setup.seed = line.options.seed;
    setup.runs = line.runs;
    setup.autopilot = line.options.autopilot;
    setup.warmupTicks = line.warmupTicks;
    setup.durationTicks = line.durationTicks;
    setup.capacity = answer;
    printReport(line.format, setup, batch::figures(runs));
    if (seriesFile) {
        std::vector<std::vector<Tally::Period>> periods(runs.size());
        std::transform(runs.begin(), runs.end(), periods.begin(),
                       [](const batch::Run& run) { return run.periods; });
        if (!seriesFile->finish(report::series(periods, line.options.seed), error)) {
            std::fprintf(stderr, "elevator: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

// Plays a recording as fast as it goes and prints the statistics the window
// showed at its end.
int replayBatch(const CommandLine& line) {
    std::string error;
    const std::optional<recording::Recording> played = recording::read(line.replayFile, error);
    if (!played) {
        std::fprintf(stderr, "elevator: %s\n", error.c_str());
        return 2;
    }
    const batch::Replay replayed = batch::replay(*played);
    if (replayed.diverged) {
        std::fprintf(stderr, "elevator: %s: %s\n", line.replayFile.c_str(),
                     replayed.diverged->c_str());
        return 3;
    }
    if (!played->complete) {
        std::fprintf(stderr,
                     "elevator: %s: the end line is missing; replayed up to frame step %lld\n",
                     line.replayFile.c_str(), static_cast<long long>(replayed.steps));
    }
    report::Setup setup;
    const Options& o = played->header.options;
    setup.traffic = Traffic::describe(o.traffic).keyword;
    setup.rate = o.rate > 0 ? o.rate : Traffic::describe(o.traffic).perFiveMinutes;
    setup.seed = o.seed;
    setup.autopilot = replayed.operatorOn;
    setup.durationTicks = replayed.ticks;
    printReport(line.format, setup, {replayed.run.figures});
    return 0;
}

int run(int argc, char** argv) {
    CommandLine line;
    if (const auto status = parseCommandLine(argc, argv, line)) {
        return *status;
    }
    if (line.batch) {
        return line.replayFile.empty() ? runBatch(line) : replayBatch(line);
    }
    std::optional<recording::Recording> played;
    std::string error;
    if (!line.replayFile.empty()) {
        played = recording::read(line.replayFile, error);
        if (!played) {
            std::fprintf(stderr, "elevator: %s\n", error.c_str());
            return 2;
        }
        line.options = played->header.options;
    }
    // Without a display nothing is recorded: an earlier recording of that name stays.
    const std::unique_ptr<DisplayConnection> display = DisplayConnection::open();
    if (!display) {
        std::fprintf(stderr,
                     "elevator: no display to open the window on; --batch runs without one\n");
        return 1;
    }
    std::optional<recording::Writer> writer;
    if (!line.recordFile.empty()) {
        writer =
            recording::Writer::create(line.recordFile, {ELEVATOR_VERSION, line.options}, error);
        if (!writer) {
            std::fprintf(stderr, "elevator: %s\n", error.c_str());
            return 2;
        }
    }
    SfmlInput input;
    Elevator elevator(input, line.options);
    if (played) {
        elevator.replay(*played, line.replayFile);
    }
    if (writer) {
        elevator.record(*writer);
    }
    while (elevator.running()) {
        elevator.draw();
        elevator.pollEvents();
    }
    elevator.finish();
    return elevator.exitStatus();
}

}  // namespace

// What no step expects (a thread or a file that cannot be had, memory that
// runs out) ends the program with one line, not an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "elevator: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "elevator: an unknown error\n");
    }
    return 1;
}
