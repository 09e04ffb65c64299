#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <thread>

#ifndef ELEVATOR_VERSION
#define ELEVATOR_VERSION "unknown"
#endif

std::optional<std::int64_t> parseDuration(const std::string& text) {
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
    const std::int64_t value = std::stoll(text.substr(0, digits));
    const std::string unit = text.substr(digits);
    const std::map<std::string, std::int64_t> ticksPer{
        {"", 1}, {"t", 1}, {"s", 30}, {"m", 30 * 60}, {"h", 30 * 3600}};
    const auto found = ticksPer.find(unit);
    // At most a year of simulated time.
    if (found == ticksPer.end() || value > 365LL * 24 * 3600 * 30 / found->second) {
        return std::nullopt;
    }
    return value * found->second;
}

namespace {

// A duration option's check, naming what it accepts.
struct DurationValidator : CLI::Validator {
    DurationValidator() : CLI::Validator("DURATION") {
        func_ = [](const std::string& text) {
            return parseDuration(text)
                       ? std::string()
                       : "not a duration: " + text + " (say 90m, 8h, 3600s or a number of ticks)";
        };
    }
};

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, CommandLine& out) {
    CLI::App app{
        "A frame-stepped simulator of one elevator in a six-floor building. Without "
        "--batch it opens its window; with --batch it runs without one and prints a "
        "report.",
        "elevator"};
    app.set_version_flag("--version", std::string("elevator ") + ELEVATOR_VERSION);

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
    app.add_option("--rate", out.options.rate,
                   "Passengers per 5 minutes, in place of the traffic level's own rate")
        ->check(CLI::Range(1, 100000));
    app.add_option("--seed", out.options.seed, "Seed of the traffic (batch run r uses SEED + r)")
        ->check(CLI::Range(std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max() - 100000));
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
        app.add_option("--duration", duration, "Simulated time counted (default 1h)")
            ->check(durations);
    auto* warmupOption =
        app.add_option("--warmup", warmup, "Simulated time run before the statistics count")
            ->check(durations);
    auto* runsOption = app.add_option("--runs", out.runs, "Runs, with seeds SEED, SEED+1, ...")
                           ->check(CLI::Range(1, 100000));
    out.jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    auto* jobsOption = app.add_option("--jobs", out.jobs, "Threads (default: every core)")
                           ->check(CLI::Range(1, 1024));
    const std::map<std::string, report::Format> formats{{"table", report::Format::table},
                                                        {"csv", report::Format::csv},
                                                        {"json", report::Format::json}};
    std::string format = "table";
    auto* formatOption = app.add_option("--format", format, "The report's form (default table)")
                             ->check(CLI::IsMember({"table", "csv", "json"}).description(""))
                             ->option_text("table|csv|json");
    auto* seriesOption = app.add_option("--series", out.seriesFile,
                                        "Write a CSV row per run and 5 simulated minutes to FILE");
    app.add_flag(
        "--capacity", out.capacity,
        "Find the highest rate that keeps the mean waiting time within --target, nobody refused");
    auto* targetOption = app.add_option("--target", out.targetSeconds,
                                        "Mean waiting time aimed at, in seconds (default 25)")
                             ->check(CLI::Range(0.1, 86400.0));
    auto* recordOption =
        app.add_option("--record", out.recordFile, "Write every frame step of the session to FILE");
    auto* replayOption = app.add_option(
        "--replay", out.replayFile,
        "Play the session recorded in FILE (in the window, or with --batch as fast as it goes)");
    for (CLI::Option* setting :
         {trafficOption, app.get_option("--rate"), app.get_option("--seed"), operatorFlag,
          app.get_option("--stats"), app.get_option("--speed")}) {
        setting->excludes(replayOption);
    }
    recordOption->excludes(app.get_option("--batch"));
    const CLI::Option* replayed[] = {durationOption,
                                     warmupOption,
                                     runsOption,
                                     jobsOption,
                                     seriesOption,
                                     noOperatorFlag,
                                     app.get_option("--capacity")};
    const CLI::Option* batchOnly[] = {durationOption, warmupOption, runsOption,     jobsOption,
                                      formatOption,   seriesOption, noOperatorFlag, targetOption};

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
    out.format = formats.at(format);
    out.batch = out.batch || out.capacity;  // the search runs batches
    if (targetOption->count() > 0 && !out.capacity) {
        std::fprintf(stderr, "elevator: --target works only with --capacity\n");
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
    }
    return std::nullopt;
}
