// The entry point: reads the command line and hands the work to the window,
// to batch runs or to a recording's replay without a window.

#include <string>

#include "base/terminal.h"
#include "commands/commands.h"
#include "window/elevator.h"

namespace {

int run(int argc, char** argv) {
    cli::CommandLine line;
    if (const auto status = cli::parseCommandLine(argc, argv, line)) {
        return *status;
    }
    if (!line.decide.empty()) {
        return commands::decide(line);
    }
    if (line.challenge == "list" || (line.batch && !line.challenge.empty())) {
        return commands::challenge(line);
    }
    if (!line.batch) {
        return runWindow({line.options, line.files, line.language, line.challenge});
    }
    if (line.league) {
        return commands::league(line);
    }
    return line.files.replay.empty() ? commands::runBatch(line) : commands::replayBatch(line);
}

}  // namespace

// What no step expects (a thread or a file that cannot be had, memory that
// runs out) ends the program with one line, not an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return endWith(failed, e.what());
    } catch (...) {
        return endWith(failed, "an unknown error");
    }
}
