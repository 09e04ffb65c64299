#include "command_line.h"

#include "version.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <thread>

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

// A path the user names: an empty one would be taken for none given.
struct PathValidator : CLI::Validator {
    PathValidator() : CLI::Validator("FILE") {
        func_ = [](const std::string& text) {
            return text.empty() ? std::string("an empty path") : std::string();
        };
    }
};

// The cores this process may run on, which a pinned process has fewer of.
int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return CPU_COUNT(&cores);
    }
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CLI::App app{
        "A frame-stepped simulator of one elevator in a six-floor building. Without "
        "--batch it opens its window; with --batch it runs without one and prints a "
        "report.",
        "elevator"};
    app.set_version_flag("--version", std::string("elevator ") + version);

    std::map<std::string, Traffic::Level> levels;
    std::vector<std::string> keywords;
    for (const Traffic::Description& d : Traffic::levels()) {
        levels[d.keyword] = d.level;
        keywords.emplace_back(d.keyword);
    }
    std::string traffic = "off";
    auto* trafficOption = app.add_option("--traffic", traffic, "Traffic that arrives by itself")
                              ->check(CLI::IsMember(keywords).description(""))
                              ->option_text("off|light|busy|up-peak|down-peak|lunch|interfloor");
    auto* rateOption =
        app.add_option("--rate", out.options.rate,
                       "Passengers per 5 minutes, in place of the traffic level's own rate")
            ->check(CLI::Range(1, 100000));
    auto* seedOption =
        app.add_option("--seed", out.options.seed,
                       "Seed of the traffic, 0 to 4294967295, as a recording keeps it; batch run "
                       "r uses SEED + r, so the last run's seed must fit too")
            ->check(CLI::Range(std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max()));
    auto* operatorFlag =
        app.add_flag("--operator", out.options.autopilot, "The automatic operator, from the start");
    bool noOperator = false;
    auto* noOperatorFlag =
        app.add_flag("--no-operator", noOperator, "In batch: nobody presses the call buttons");
    operatorFlag->excludes(noOperatorFlag);
    app.add_flag("--stats", out.options.statistics, "The statistics panel, from the start");
    app.add_option("--speed", out.options.speed, "Ticks per frame: 1, 2, 4 or 8")
        ->check(CLI::IsMember({1, 2, 4, 8}));

    app.add_flag("--batch", out.batch, "Run without a window and print a report");
    std::string duration = "1h";
    std::string warmup = "0";
    const DurationValidator durations;
    auto* durationOption =
        app.add_option("--duration", duration,
                       "Simulated time counted: 90m, 8h, 3600s, or ticks as a bare number (30 a "
                       "second); at most a year (default 1h)")
            ->check(durations);
    auto* warmupOption =
        app.add_option("--warmup", warmup,
                       "Simulated time run before the statistics count, written as --duration")
            ->check(durations);
    auto* runsOption = app.add_option("--runs", out.runs, "Runs, with seeds SEED, SEED+1, ...")
                           ->check(CLI::Range(1, 100000));
    out.jobs = usableCores();
    auto* jobsOption =
        app.add_option("--jobs", out.jobs, "Threads (default: every core this process may use)")
            ->check(CLI::Range(1, 1024));
    const std::map<std::string, report::Format> formats{{"table", report::Format::table},
                                                        {"csv", report::Format::csv},
                                                        {"json", report::Format::json}};
    std::string format = "table";
    auto* formatOption = app.add_option("--format", format, "The report's form (default table)")
                             ->check(CLI::IsMember({"table", "csv", "json"}).description(""))
                             ->option_text("table|csv|json");
    const PathValidator path;
    auto* seriesOption = app.add_option("--series", out.seriesFile,
                                        "Write a CSV row per run and 5 simulated minutes to FILE")
                             ->check(path);
    app.add_flag(
        "--capacity", out.capacity,
        "Find the highest rate that keeps the mean waiting time within --target and the share "
        "refused within --max-refused");
    auto* targetOption = app.add_option("--target", out.targetSeconds,
                                        "Mean waiting time aimed at, in seconds (default 25)")
                             ->check(CLI::Range(0.1, 86400.0))
                             ->check(CLI::Validator(
                                 [](const std::string& text) {
                                     // Range lets "nan" through: no comparison holds for it.
                                     return std::isfinite(std::strtod(text.c_str(), nullptr))
                                                ? std::string()
                                                : "not a number of seconds: " + text;
                                 },
                                 "SECONDS"));
    auto* maxRefusedOption =
        app.add_option("--max-refused", out.maxRefusedPercent,
                       "Share of the arrivals over all runs that may be refused at the limit of "
                       "20, in per cent (default 0.5)")
            ->check(CLI::Range(0.0, 100.0));
    auto* recordOption =
        app.add_option("--record", out.recordFile, "Write every frame step of the session to FILE")
            ->check(path);
    auto* replayOption = app.add_option("--replay", out.replayFile,
                                        "Play the session recorded in FILE (in the window, or with "
                                        "--batch as fast as it goes)")
                             ->check(path);
    for (CLI::Option* setting :
         {trafficOption, app.get_option("--rate"), app.get_option("--seed"), operatorFlag,
          app.get_option("--stats"), app.get_option("--speed")}) {
        setting->excludes(replayOption);
    }
    recordOption->excludes(app.get_option("--batch"));
    rateOption->excludes(app.get_option("--capacity"));
    const CLI::Option* replayed[] = {durationOption,
                                     warmupOption,
                                     runsOption,
                                     jobsOption,
                                     seriesOption,
                                     noOperatorFlag,
                                     app.get_option("--capacity")};
    const CLI::Option* batchOnly[] = {durationOption, warmupOption, runsOption,
                                      jobsOption,     formatOption, seriesOption,
                                      noOperatorFlag, targetOption, maxRefusedOption};

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "elevator: %s\n", e.what());
        return 2;
    }
    const auto* const clash = std::find_if(std::begin(replayed), std::end(replayed),
                                           [](const CLI::Option* o) { return o->count() > 0; });
    if (!out.replayFile.empty() && clash != std::end(replayed)) {
        std::fprintf(stderr,
                     "elevator: %s does not go with --replay, which plays what was recorded\n",
                     (*clash)->get_name().c_str());
        return 2;
    }
    out.options.traffic = levels.at(traffic);
    if (rateOption->count() > 0 && trafficOption->count() > 0 &&
        out.options.traffic == Traffic::Level::off) {
        std::fprintf(stderr,
                     "elevator: --rate does not go with --traffic off, which brings nobody\n");
        return 2;
    }
    out.format = formats.at(format);
    out.batch = out.batch || out.capacity;  // the search runs batches
    const CLI::Option* limits[] = {targetOption, maxRefusedOption};
    const auto* const limit = std::find_if(std::begin(limits), std::end(limits),
                                           [](const CLI::Option* o) { return o->count() > 0; });
    if (limit != std::end(limits) && !out.capacity) {
        std::fprintf(stderr, "elevator: %s works only with --capacity\n",
                     (*limit)->get_name().c_str());
        return 2;
    }
    const auto* const given = std::find_if(std::begin(batchOnly), std::end(batchOnly),
                                           [](const CLI::Option* o) { return o->count() > 0; });
    if (!out.batch && given != std::end(batchOnly)) {
        std::fprintf(stderr, "elevator: %s works only with --batch\n",
                     (*given)->get_name().c_str());
        return 2;
    }
    if (out.batch) {
        if (trafficOption->count() == 0) {
            out.options.traffic = Traffic::Level::busy;
        }
        out.options.autopilot = !noOperator;
        // Both were checked as they were read.
        out.durationTicks = parseDuration(duration).value_or(0);
        out.warmupTicks = parseDuration(warmup).value_or(0);
        if (out.durationTicks == 0) {
            std::fprintf(stderr, "elevator: --duration: must be longer than 0\n");
            return 2;
        }
        const std::uint64_t lastSeed = std::uint64_t{out.options.seed} + out.runs - 1;
        if (seedOption->count() > 0 && lastSeed > std::numeric_limits<std::uint32_t>::max()) {
            std::fprintf(stderr,
                         "elevator: --seed %u with --runs %d: the last run's seed, %llu, passes "
                         "4294967295\n",
                         out.options.seed, out.runs, static_cast<unsigned long long>(lastSeed));
            return 2;
        }
    }
    return std::nullopt;
}
