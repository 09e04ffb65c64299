#pragma once

#include "cli/command_line.h"

// What the command line asks of the batch, each returning the exit status:
// runs (or a comparison, a sweep, a capacity search) with their report, a
// recording played without a window with the report of what it delivered,
// a challenge, and a league of every pattern.
namespace commands {

int runBatch(const cli::CommandLine& line);
int replayBatch(const cli::CommandLine& line);
// --challenge NAME|FILE, or list.
int challenge(const cli::CommandLine& line);
int league(const cli::CommandLine& line);

}  // namespace commands
