#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/ticks.h"
#include "model/model.h"
#include "report/report.h"

namespace cli {

// What the command line asks for: the window with some switches set before
// the first tick, or batch runs with a report.
struct CommandLine {
    Options options;
    bool batch = false;
    bool capacity = false;
    report::Criterion criterion = report::Criterion::mean;  // what --target applies to
    double targetSeconds = 25;
    double maxRefusedPercent = 0.5;  // of the arrivals over all runs, for --capacity
    std::int64_t durationTicks = ticksPerHour;
    std::int64_t warmupTicks = 0;
    int runs = 1;
    int jobs = 1;
    report::Format format = report::Format::table;
    std::string seriesFile;
    std::string recordFile;      // write the session there
    std::string replayFile;      // play this recording
    std::string operatorScript;  // a user's operator in Lua, in place of the built-in one
    std::string compare;         // "builtin", "none" or a script: each run made again with it
    std::string arrivalsFile;    // passengers from this list, in place of the traffic
    struct Sweep {
        int from = 0;
        int to = 0;
        int step = 0;
    };
    std::optional<Sweep> sweep;  // the runs at every rate FROM, FROM + STEP, ... TO
    std::string passengersFile;  // the passenger log: a row per passenger
    std::string profileFile;     // the traffic by periods of the day, in place of --traffic
    bool byPeriod = false;       // the report for each of the profile's periods too
};

// Reads the command line into `out`. Returns the exit status to end with at
// once (0 after --help or --version, 2 after one line naming a bad option or
// value), or nothing when the program should go on.
std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out);

// "FROM:TO:STEP", whole passengers per 5 minutes, FROM <= TO, at most 1000
// rates; nothing, and why in `error`, for anything else.
std::optional<CommandLine::Sweep> parseSweep(const std::string& text, std::string& error);

// "90m", "8h", "3600s", or a number of ticks ("54000" or "54000t"); nothing
// for anything else.
std::optional<std::int64_t> parseDuration(const std::string& text);

}  // namespace cli
