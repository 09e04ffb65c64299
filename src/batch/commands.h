#pragma once

#include "cli/command_line.h"

// What the command line asks of the batch, each returning the exit status:
// runs (or a capacity search) with their report, and a recording played
// without a window with the report of what it delivered.
namespace batch {

int runCommand(const cli::CommandLine& line);
int replayCommand(const cli::CommandLine& line);

}  // namespace batch
