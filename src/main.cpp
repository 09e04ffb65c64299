// The entry point: reads the command line and hands the work to the window,
// to batch runs or to a recording's replay without a window.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "display.h"
#include "elevator.h"
#include "version.h"

namespace {

int fail(const std::string& error, int status) {
    std::fprintf(stderr, "elevator: %s\n", error.c_str());
    return status;
}

int runWindow(CommandLine& line) {
    std::optional<recording::Recording> played;
    std::string error;
    if (!line.replayFile.empty()) {
        if (!(played = recording::read(line.replayFile, error))) {
            return fail(error, 2);
        }
        line.options = played->header.options;
    }
    // Without a display nothing is recorded: an earlier recording of that name stays.
    const std::unique_ptr<DisplayConnection> display = DisplayConnection::open();
    if (!display) {
        return fail("no display to open the window on; --batch runs without one", 1);
    }
    std::optional<recording::Writer> writer;
    if (!line.recordFile.empty() &&
        !(writer = recording::Writer::create(line.recordFile, {version, line.options}, error))) {
        return fail(error, 2);
    }
    SfmlInput input;
    Elevator elevator(input, line.options);
    if (played) {
        elevator.replay(*played, line.replayFile);
    }
    if (writer) {
        elevator.record(*writer);
    }
    return elevator.run();
}

int run(int argc, char** argv) {
    CommandLine line;
    if (const auto status = parseCommandLine(argc, argv, line)) {
        return *status;
    }
    if (!line.batch) {
        return runWindow(line);
    }
    return line.replayFile.empty() ? batch::runCommand(line) : batch::replayCommand(line);
}

}  // namespace

// What no step expects (a thread or a file that cannot be had, memory that
// runs out) ends the program with one line, not an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what(), 1);
    } catch (...) {
        return fail("an unknown error", 1);
    }
}
