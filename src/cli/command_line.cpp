#include "cli/command_line.h"

#include "base/layout.h"
#include "base/terminal.h"
#include "base/version.h"
#include "files/same_file.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <thread>

namespace cli {

namespace {

constexpr std::int64_t longestDuration = std::int64_t{365} * 24 * ticksPerHour;

// A duration's number and its unit's ticks, whatever its size; nothing when
// it is not written as one.
std::optional<std::pair<std::int64_t, std::int64_t>> durationParts(const std::string& text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    const std::map<std::string, std::int64_t> ticksPer{
        {"", 1}, {"t", 1}, {"s", ticksPerSecond}, {"m", ticksPerMinute}, {"h", ticksPerHour}};
    const auto found = ticksPer.find(text.substr(digits));
    if (found == ticksPer.end()) {
        return std::nullopt;
    }
    return std::pair{std::stoll(text.substr(0, digits)), found->second};
}

}  // namespace

std::optional<std::int64_t> parseDuration(const std::string& text) {
    const auto parts = durationParts(text);
    // At most a year of simulated time.
    if (!parts || parts->first > longestDuration / parts->second) {
        return std::nullopt;
    }
    return parts->first * parts->second;
}

namespace {

// A duration option's check, naming what it accepts.
struct DurationValidator : CLI::Validator {
    DurationValidator() : CLI::Validator("DURATION") {
        func_ = [](const std::string& text) {
            if (parseDuration(text)) {
                return std::string();
            }
            return durationParts(text)
                       ? "longer than a year: " + text + " (at most 8760h)"
                       : "not a duration: " + text + " (say 90m, 8h, 3600s or a number of ticks)";
        };
    }
};

struct SweepValidator : CLI::Validator {
    SweepValidator() : CLI::Validator("FROM:TO:STEP") {
        func_ = [](const std::string& text) {
            std::string error;
            return parseSweep(text, error) ? std::string() : error;
        };
    }
};

// A path the user names: an empty one would be taken for none given.
struct PathValidator : CLI::Validator {
    PathValidator() : CLI::Validator("FILE") {
        func_ = [](const std::string& text) {
            return text.empty() ? std::string("an empty path") : std::string();
        };
    }
};

// A whole number within its range, told as one when it is not one at all.
CLI::Validator wholeNumber(long long low, long long high) {
    return CLI::Validator(
        [low, high](const std::string& text) {
            long long value = 0;
            const auto [end, problem] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (problem != std::errc() || end != text.data() + text.size() || value < low ||
                value > high) {
                return text + " is not a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high);
            }
            return std::string();
        },
        "");
}

// A finite number within its range; `what` names what it counts.
CLI::Validator numberOf(const char* what, double low, double high) {
    return CLI::Validator(
        [what, low, high](const std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // A range alone lets "nan" through: no comparison holds for it.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
                value < low || value > high) {
                char range[96];
                std::snprintf(range, sizeof range, " from %g to %g", low, high);
                return text + " is not " + what + range;
            }
            return std::string();
        },
        "");
}

// The cores this process may run on, which a pinned process has fewer of.
int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// Keywords on the command line, straight into the program's enum: the
// option's text becomes the enum's number, and any other word is refused.
template <class Enum>
using Keywords = std::vector<std::pair<std::string, Enum>>;

template <class Enum>
std::string listOf(const Keywords<Enum>& names) {
    return std::accumulate(names.begin(), names.end(), std::string(),
                           [](const std::string& list, const auto& name) {
                               return list + (list.empty() ? "" : "|") + name.first;
                           });
}

template <class Enum>
CLI::Option* keywordOption(CLI::App& app, const char* name, Enum& value, const char* help,
                           const Keywords<Enum>& names) {
    const std::string list = listOf(names);
    const CLI::Validator words(
        [names, list](std::string& text) {
            const auto found = std::find_if(names.begin(), names.end(),
                                            [&](const auto& n) { return n.first == text; });
            if (found == names.end()) {
                return text + " is not one of " + list;
            }
            text = std::to_string(static_cast<int>(found->second));
            return std::string();
        },
        "");
    // Read as the number the validator leaves: one conversion of CLI11's for
    // every keyword, where each enum would take its own.
    return app
        .add_option_function<int>(
            name, [&value](const int& number) { value = static_cast<Enum>(number); }, help)
        ->transform(words)
        ->option_text(list);
}

// What the parse leaves for the checks after it: the options whose presence
// matters, and the texts read before they are converted.
struct Read {
    std::string duration = "1h";
    std::string warmup = "0";
    std::string sweep;
    bool noOperator = false;
    CLI::Option* traffic = nullptr;
    CLI::Option* rate = nullptr;
    CLI::Option* seed = nullptr;
    CLI::Option* operatorOption = nullptr;
    CLI::Option* arrivals = nullptr;
    CLI::Option* profile = nullptr;
    std::vector<CLI::Option*> batchOnly;  // meaningless in the window
    std::vector<CLI::Option*> limits;     // the capacity search's
};

std::pair<std::string, Traffic::Level> keywordOf(const Traffic::Description& level) {
    return {level.keyword, level.level};
}

void addWindowOptions(CLI::App& app, CommandLine& out, Read& read) {
    Keywords<Traffic::Level> levels(Traffic::levels().size());
    std::transform(Traffic::levels().begin(), Traffic::levels().end(), levels.begin(), keywordOf);
    const std::string group = "Window (traffic, rate and seed serve the batch too)";
    read.traffic = keywordOption(app, "--traffic", out.options.traffic,
                                 "Traffic that arrives by itself", levels)
                       ->group(group);
    read.rate = app.add_option("--rate", out.options.rate,
                               "Passengers per 5 minutes, in place of the traffic level's own rate")
                    ->check(wholeNumber(1, 100000))
                    ->option_text("N")
                    ->group(group);
    read.seed = app.add_option("--seed", out.options.seed,
                               "Seed of the traffic, 0 to 4294967295, as a recording keeps it; "
                               "batch run r uses SEED + r, so the last run's seed must fit too")
                    ->check(wholeNumber(0, std::numeric_limits<std::uint32_t>::max()))
                    ->option_text("N")
                    ->group(group);
    read.operatorOption =
        app.add_option("--operator", out.operatorScript,
                       "The automatic operator, from the start: the built-in one, or the "
                       "script FILE.lua (docs/operators.md)")
            ->expected(0, 1)
            ->option_text("[FILE.lua]")
            ->group(group);
    const PathValidator path;
    read.arrivals = app.add_option("--arrivals", out.arrivalsFile,
                                   "Passengers from the CSV file FILE (created, start, "
                                   "destination), in place of --traffic; every run the same")
                        ->check(path)
                        ->option_text("FILE")
                        ->excludes(read.traffic)
                        ->excludes(read.rate)
                        ->group(group);
    read.profile = app.add_option("--profile", out.profileFile,
                                  "The traffic by periods from the CSV file FILE (from, pattern, "
                                  "rate), in place of --traffic")
                       ->check(path)
                       ->option_text("FILE")
                       ->excludes(read.traffic)
                       ->excludes(read.rate)
                       ->excludes(read.arrivals)
                       ->group(group);
    app.add_option("--passengers", out.passengersFile,
                   "Write a CSV row per passenger to FILE, as each finishes")
        ->check(path)
        ->option_text("FILE")
        ->group(group);
    app.add_flag("--stats", out.options.statistics, "The statistics panel, from the start")
        ->group(group);
    app.add_option("--speed", out.options.speed, "Ticks per frame: 1, 2, 4 or 8")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text == "1" || text == "2" || text == "4" || text == "8"
                           ? std::string()
                           : text + " is not one of 1, 2, 4, 8";
            },
            ""))
        ->option_text("N")
        ->group(group);
}

// The capacity search and its limits, which mean something only with it.
void addCapacityOptions(CLI::App& app, CommandLine& out, Read& read, const std::string& group) {
    app.add_flag("--capacity", out.capacity,
                 "Find the highest rate that keeps the mean waiting time within --target and the "
                 "share refused within --max-refused")
        ->excludes(read.rate)
        ->excludes(read.arrivals)
        ->excludes(read.profile)
        ->excludes("--passengers")
        ->excludes("--sweep")
        ->excludes("--compare")
        ->group(group);
    Keywords<report::Criterion> criteria(report::criteria().size());
    std::transform(report::criteria().begin(), report::criteria().end(), criteria.begin(),
                   [](const report::CriterionDescription& c) {
                       return std::pair<std::string, report::Criterion>(c.keyword, c.criterion);
                   });
    read.limits = {
        keywordOption(app, "--criterion", out.criterion,
                      "With --capacity: what --target applies to, the mean waiting time, its 95th "
                      "percentile, or the worst 5-minute mean (default mean)",
                      criteria),
        app.add_option("--target", out.targetSeconds,
                       "With --capacity: the waiting time aimed at, in seconds, as --criterion "
                       "takes it (default 25)")
            ->check(numberOf("a number of seconds", 0.1, 86400.0))
            ->option_text("SECONDS"),
        app.add_option("--max-refused", out.maxRefusedPercent,
                       "With --capacity: the share of the arrivals over all runs that may be "
                       "refused at the limit of " +
                           std::to_string(layout::maxWaiting) + ", in per cent (default 0.5)")
            ->check(numberOf("a share in per cent", 0.0, 100.0))
            ->option_text("PERCENT"),
    };
    for (CLI::Option* option : read.limits) {
        option->group(group)->needs("--capacity");
        read.batchOnly.push_back(option);
    }
}

void addBatchOptions(CLI::App& app, CommandLine& out, Read& read) {
    const std::string group = "Batch";
    app.add_flag("--batch", out.batch, "Run without a window and print a report")->group(group);
    const DurationValidator durations;
    const PathValidator path;
    read.batchOnly = {
        app.add_option("--duration", read.duration,
                       "Simulated time counted: 90m, 8h, 3600s, or ticks as a bare number (30 a "
                       "second); at most a year (default 1h)")
            ->check(durations)
            ->option_text("TIME"),
        app.add_option("--warmup", read.warmup,
                       "Simulated time run before the statistics count, written as --duration")
            ->check(durations)
            ->option_text("TIME"),
        app.add_option("--runs", out.runs, "Runs, with seeds SEED, SEED+1, ...")
            ->check(wholeNumber(1, 100000))
            ->option_text("N"),
        app.add_option("--jobs", out.jobs, "Threads (default: every core this process may use)")
            ->check(wholeNumber(1, 1024))
            ->option_text("N"),
        keywordOption<report::Format>(app, "--format", out.format,
                                      "The report's form (default table)",
                                      {{"table", report::Format::table},
                                       {"csv", report::Format::csv},
                                       {"json", report::Format::json}}),
        app.add_option("--series", out.seriesFile,
                       "Write a CSV row per run and 5 simulated minutes to FILE")
            ->check(path)
            ->option_text("FILE"),
        app.add_flag("--no-operator", read.noOperator, "Nobody presses the call buttons")
            ->excludes("--operator"),
        app.add_flag("--by-period", out.byPeriod,
                     "With --profile: the report for each of its periods too")
            ->needs("--profile"),
        app.add_option("--sweep", read.sweep,
                       "Runs at every rate from FROM to TO passengers per 5 minutes, STEP apart, "
                       "and a row of the main figures for each")
            ->check(SweepValidator())
            ->option_text("FROM:TO:STEP")
            ->excludes(read.rate)
            ->excludes(read.arrivals)
            ->excludes(read.profile)
            ->excludes("--passengers")
            ->excludes("--series"),
        app.add_option("--compare", out.compare,
                       "Make every run again on the same seed with OPERATOR (builtin, none or "
                       "FILE.lua) and report the paired differences")
            ->check(path)
            ->option_text("OPERATOR"),
    };
    for (CLI::Option* option : read.batchOnly) {
        option->group(group);
    }
    addCapacityOptions(app, out, read, group);
}

// A replay plays what was recorded: the options that set a session up, or
// the batch's runs, have no say in it.
void addRecordingOptions(CLI::App& app, CommandLine& out) {
    const std::string group = "Recording";
    const PathValidator path;
    app.add_option("--record", out.recordFile, "Write every frame step of the session to FILE")
        ->check(path)
        ->option_text("FILE")
        ->excludes("--batch")
        ->group(group);
    CLI::Option* replay =
        app.add_option("--replay", out.replayFile,
                       "Play the session recorded in FILE (in the window, or with --batch as fast "
                       "as it goes)")
            ->check(path)
            ->option_text("FILE")
            ->group(group);
    for (const char* setting :
         {"--traffic", "--rate", "--seed", "--operator", "--stats", "--speed", "--duration",
          "--warmup", "--runs", "--jobs", "--series", "--no-operator", "--capacity", "--compare",
          "--arrivals", "--passengers", "--profile", "--by-period", "--sweep"}) {
        replay->excludes(setting);
    }
}

// The rules CLI11 cannot state: what needs a batch, and what a batch sets.
std::optional<int> settle(CommandLine& out, const Read& read) {
    const bool nobody = read.traffic->count() > 0 && out.options.traffic == Traffic::Level::off;
    if (nobody && (read.rate->count() > 0 || out.capacity || !read.sweep.empty())) {
        return endWith(refused, std::string(read.rate->count() > 0 ? "--rate"
                                            : out.capacity         ? "--capacity"
                                                                   : "--sweep") +
                                    " does not go with --traffic off, which brings nobody");
    }
    out.batch = out.batch || out.capacity;  // the search runs batches
    out.options.operatorOn = read.operatorOption->count() > 0;
    const auto given = std::find_if(read.batchOnly.begin(), read.batchOnly.end(),
                                    [](const CLI::Option* o) { return o->count() > 0; });
    if (!out.batch && given != read.batchOnly.end()) {
        return endWith(refused, (*given)->get_name() + " works only with --batch");
    }
    const std::string same = files::sameFile({{"--replay", out.replayFile},
                                              {"--arrivals", out.arrivalsFile},
                                              {"--profile", out.profileFile},
                                              {"--operator", out.operatorScript},
                                              {"--compare", out.compare}},
                                             {{"--record", out.recordFile},
                                              {"--passengers", out.passengersFile},
                                              {"--series", out.seriesFile}});
    if (!same.empty()) {
        return endWith(refused, same);
    }
    if (!out.batch) {
        return std::nullopt;
    }
    if (read.traffic->count() == 0 && read.arrivals->count() == 0 && read.profile->count() == 0) {
        out.options.traffic = Traffic::Level::busy;
    }
    out.options.operatorOn = !read.noOperator;
    // Both were checked as they were read.
    out.durationTicks = parseDuration(read.duration).value_or(0);
    out.warmupTicks = parseDuration(read.warmup).value_or(0);
    if (!read.sweep.empty()) {
        std::string unused;  // it was checked as it was read
        out.sweep = parseSweep(read.sweep, unused);
    }
    if (out.durationTicks == 0) {
        return endWith(refused, "--duration: must be longer than 0");
    }
    const std::uint64_t lastSeed = std::uint64_t{out.options.seed} + out.runs - 1;
    if (read.seed->count() > 0 && lastSeed > std::numeric_limits<std::uint32_t>::max()) {
        return endWith(refused, "--seed " + std::to_string(out.options.seed) + " with --runs " +
                                    std::to_string(out.runs) + ": the last run's seed, " +
                                    std::to_string(lastSeed) + ", passes 4294967295");
    }
    return std::nullopt;
}

}  // namespace

std::optional<CommandLine::Sweep> parseSweep(const std::string& text, std::string& error) {
    int values[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto [stop, problem] = std::from_chars(at, end, values[i]);
        const bool last = i == 2;
        if (problem != std::errc() || (last ? stop != end : stop == end || *stop != ':')) {
            error = "not FROM:TO:STEP in passengers per 5 minutes: " + text;
            return std::nullopt;
        }
        at = stop + 1;
    }
    const CommandLine::Sweep sweep{values[0], values[1], values[2]};
    if (sweep.from < 1 || sweep.to > 100000 || sweep.from > sweep.to || sweep.step < 1) {
        error = "FROM from 1, TO up to 100000, FROM at most TO and STEP from 1: " + text;
        return std::nullopt;
    }
    if ((sweep.to - sweep.from) / sweep.step >= 1000) {
        error = "more than 1000 rates: " + text;
        return std::nullopt;
    }
    return sweep;
}

std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CLI::App app{
        "A frame-stepped simulator of one elevator in a six-floor building. Without "
        "--batch it opens its window; with --batch it runs without one and prints a "
        "report.",
        "elevator"};
    app.set_version_flag("--version", std::string("elevator ") + version);
    out.jobs = usableCores();
    Read read;
    addWindowOptions(app, out, read);
    addBatchOptions(app, out, read);
    addRecordingOptions(app, out);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        tell(e.what());
        return refused;
    }
    return settle(out, read);
}

}  // namespace cli
