#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/language.h"
#include "base/ticks.h"
#include "files/named.h"
#include "model/model.h"
#include "recording/settings.h"
#include "report/report.h"

namespace cli {

// What the command line asks for: the window with some switches set before
// the first tick, or batch runs with a report.
struct CommandLine {
    Options options;
    files::Named files;
    Language language = Language::pl;  // the window's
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
    std::string compare;  // "builtin", "none" or a script: each run made again with it
    struct Sweep {
        int from = 0;
        int to = 0;
        int step = 0;
    };
    std::optional<Sweep> sweep;  // the runs at every rate FROM, FROM + STEP, ... TO
    bool byPeriod = false;       // the report for each of the profile's periods too
    std::string challenge;       // a challenge's name or file, or "list"
    bool league = false;         // every pattern, the operator against the others
    bool runsGiven = false;      // --runs was given, not left to the default
    std::string decide;          // a line of a trace, or "-" for stdin's, handed to the script
};

// One option of the command line, described once: its name and group, its
// help, how its value is checked and what it sets, what it does not go
// with, and whether a replay, which takes its session from the recording,
// may be given it. The command line is made from a table of them.
struct Option {
    enum class Group : std::uint8_t { window, batch, recording };
    std::string name;
    Group group = Group::window;
    std::string valueName;  // in the help; empty for a flag
    std::string help;
    bool optionalValue = false;  // the value may be left out
    bool replayTakes = false;    // a replay may be given it
    bool batchOnly = false;      // it means something only in a batch
    // Why `text` is not a value of it, or empty; none for any text.
    std::function<std::string(const std::string& text)> check;
    // What the option given with `text` sets.
    std::function<void(CommandLine& line, const std::string& text)> set;
    std::vector<std::string> excludes;  // each way round
    std::string needs;
};

// The program's options: the settings the rules see (the recording's
// table), then the window's files, the batch's and the recordings'.
const std::vector<Option>& options();
// A setting of the rules as the command line takes it; the recording keeps
// it, so a replay takes it from there.
Option settingOption(const recording::Setting& setting);

// Reads the command line into `out`. Returns the exit status to end with at
// once (0 after --help or --version, 2 after one line naming a bad option or
// value), or nothing when the program should go on.
std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out,
                                    const std::vector<Option>& table = options());

// "FROM:TO:STEP", whole passengers per 5 minutes, FROM <= TO, at most 1000
// rates; nothing, and why in `error`, for anything else.
std::optional<CommandLine::Sweep> parseSweep(const std::string& text, std::string& error);

}  // namespace cli
