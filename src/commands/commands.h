#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "challenge/challenge.h"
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
// --decide LINE: one call of the script on a line of its trace.
int decide(const cli::CommandLine& line);

// A challenge's runs for `operatorOn` (a script is the plan's to load), on
// its own seeds, with `jobs` threads.
batch::Plan challengePlan(const challenge::Challenge& c, bool operatorOn, int jobs);
// The runs of one operator of a challenge, named as its files name it: the
// player as the result does, a baseline as "baseline:" and its keyword.
struct Played {
    std::string name;
    std::vector<batch::Run> runs;
};
// The challenge played by `player`'s plan and judged against the operators
// its goals name, on the same seeds; nothing, and why, when a run failed.
// The player's passenger log and trace, if it has them, take the
// baselines' runs too, after its own; `played`, if given, gets every
// operator's runs, the player's first.
std::optional<challenge::Result> score(const challenge::Challenge& c, const batch::Plan& player,
                                       std::string& error, std::vector<Played>* played = nullptr);

}  // namespace commands
