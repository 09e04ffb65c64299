#include "commands/commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/terminal.h"
#include "batch/batch.h"
#include "batch/progress.h"
#include "commands/common.h"
#include "files/output_file.h"
#include "files/passenger_files.h"
#include "files/profile_file.h"
#include "files/traffic_files.h"
#include "recording/recording.h"
#include "script/script_operator.h"

namespace commands {

using namespace batch;  // the runs these commands are made of

// Runs stopped by Ctrl-C: no report of what did not run to its end.
int failInterrupted() {
    return endWith(interrupted, "interrupted; no report of runs that did not end");
}

// Reads the script at `path` into the plan; one that does not load fails
// before any run starts.
namespace {

std::map<std::string, script::DispatcherMaker>& hostOperators() {
    static std::map<std::string, script::DispatcherMaker> all;
    return all;
}

}  // namespace

void hostOperator(const std::string& name, script::DispatcherMaker make) {
    if (make) {
        hostOperators()[name] = std::move(make);
    } else {
        hostOperators().erase(name);
    }
}

bool loadScript(const std::string& path, Plan& plan, std::string& error) {
    if (const auto hosted = hostOperators().find(path); hosted != hostOperators().end()) {
        plan.script = {path, "", hosted->second};
        return true;
    }
    const std::optional<std::string> text = script::readScript(path, error);
    if (!text) {
        return false;
    }
    plan.script = {path, *text};
    const script::Operator tried(plan.script.name, plan.script.text, plan.options.seed);
    error = tried.error();
    return tried.loaded();
}

std::string nameOf(const Plan& plan) {
    if (!plan.options.operatorOn) {
        return "none";
    }
    return plan.script.name.empty() ? "builtin" : plan.script.name;
}

namespace {

// The rate the options ask for over the counted ticks, from `from` to just
// before `to`: their own, or their traffic level's; for a profile, each
// period's for as long as it lasts within them; for a passenger list, its
// arrivals within them.
double rateOf(const Options& options, std::int64_t from, std::int64_t to) {
    const auto counted = static_cast<double>(to - from);
    if (options.arrivals) {
        const auto& list = *options.arrivals;
        const auto in = std::count_if(list.begin(), list.end(), [&](const Arrival& a) {
            return a.tick >= from && a.tick < to;
        });
        return counted > 0 ? static_cast<double>(in) * report::Tally::periodTicks / counted : 0;
    }
    Traffic traffic(options.seed);
    if (options.profile && counted > 0) {
        const std::vector<TrafficPeriod>& periods = *options.profile;
        double passengers = 0;
        for (std::size_t i = 0; i < periods.size(); ++i) {
            const std::int64_t start = std::max(periods[i].tick, from);
            const std::int64_t end =
                i + 1 < periods.size() ? std::min(periods[i + 1].tick, to) : to;
            if (start < end) {
                traffic.setLevel(periods[i].level);
                traffic.setRate(periods[i].rate);
                passengers += traffic.perFiveMinutes() * static_cast<double>(end - start);
            }
        }
        return passengers / counted;
    }
    traffic.setLevel(options.traffic);
    traffic.setRate(options.rate);
    return traffic.perFiveMinutes();
}

// The report's head, the one place it is built from what was asked: the
// traffic and its rate over the counted time, the files named, and how much
// of them comes at or after the run's end, where no run goes.
report::Setup setupOf(const Plan& plan, const std::string& arrivalsName,
                      const std::string& profileName) {
    const Options& options = plan.options;
    const std::int64_t end = plan.warmupTicks + plan.durationTicks;
    report::Setup setup;
    setup.traffic = options.arrivals  ? "arrivals"
                    : options.profile ? "profile"
                                      : Traffic::describe(options.traffic).keyword;
    setup.rate = rateOf(options, plan.warmupTicks, end);
    setup.seed = options.seed;
    setup.runs = plan.runs;
    setup.operatorOn = options.operatorOn;
    setup.script = plan.script.name;
    setup.warmupTicks = plan.warmupTicks;
    setup.durationTicks = plan.durationTicks;
    if (options.arrivals) {
        setup.arrivals = arrivalsName;
        setup.arrivalsLeftOut = static_cast<std::size_t>(
            std::count_if(options.arrivals->begin(), options.arrivals->end(),
                          [end](const Arrival& a) { return a.tick >= end; }));
    }
    if (options.profile) {
        setup.profile = profileName;
        setup.periodsLeftOut = static_cast<std::size_t>(
            std::count_if(options.profile->begin(), options.profile->end(),
                          [end](const TrafficPeriod& p) { return p.tick >= end; }));
        setup.profilePeriods = options.profile->size() - setup.periodsLeftOut;
    }
    return setup;
}

// The report on stdout; a warning that a CSV or JSON document on its way to
// a file would hide goes to stderr too.
void printReport(report::Format format, const report::Setup& setup,
                 const std::vector<report::RunFigures>& runs) {
    std::fputs(report::format(format, setup, runs).c_str(), reportStream());
    if (format != report::Format::table) {
        for (const std::string& warning : report::warnings(setup, runs)) {
            tell(warning);
        }
    }
}

// The series file, put in place once the runs are complete.
int finishSeries(std::optional<files::OutputFile>& file, const std::vector<Run>& runs,
                 std::uint32_t seed, std::int64_t warmupTicks) {
    if (!file) {
        return succeeded;
    }
    std::vector<std::vector<report::Tally::Period>> periods(runs.size());
    std::transform(runs.begin(), runs.end(), periods.begin(),
                   [](const Run& run) { return run.periods; });
    std::string error;
    return file->finish(report::series(periods, seed, warmupTicks), error) ? succeeded
                                                                           : endWith(failed, error);
}

// The passenger log put in place, and the trace's last lines written.
int finishLog(std::optional<PassengerLogs>& logs, TraceFiles* traces) {
    std::string error;
    if (traces != nullptr && !traces->finish(error)) {
        return endWith(failed, error);
    }
    return !logs || logs->finish(error) ? succeeded : endWith(failed, error);
}

std::vector<report::PeriodHead> headsOf(const Plan& plan);
std::vector<std::vector<report::RunFigures>> periodsOf(const Plan& plan,
                                                       const std::vector<Run>& runs);

// What is told of the files in, which no figure shows: on stderr where the
// report is a document, in it where it is the table.
void tellInputWarnings(report::Format format, const report::Setup& setup) {
    if (format != report::Format::table) {
        for (const std::string& warning : report::inputWarnings(setup)) {
            tell(warning);
        }
    }
}

// Every run twice on its seed, once with each operator, and the paired report.
int compareCommand(const cli::CommandLine& line, const Plan& first,
                   std::optional<files::OutputFile>& seriesFile, report::RunPicture* theirPicture) {
    Plan second = first;
    second.script = {};
    second.passengerLogs = nullptr;  // the log is the first operator's
    second.traces = nullptr;         // and so is the trace
    second.picture = theirPicture;   // the picture has a chart of each
    second.options.operatorOn = line.compare != "none";
    std::string error;
    if (line.compare != "builtin" && line.compare != "none" &&
        !loadScript(line.compare, second, error)) {
        const bool bareWord = line.compare.find_first_of("/.") == std::string::npos;
        return endWith(
            refused,
            error + (bareWord ? "; --compare takes builtin, none or a script FILE.lua" : ""));
    }
    std::vector<Run> ours;
    std::vector<Run> theirs;
    withProgress(
        [&](Progress& progress) {
            std::vector<std::vector<Run>> both = runPlans({first, second}, &progress);
            ours = std::move(both[0]);
            theirs = std::move(both[1]);
        },
        2 * (first.warmupTicks + first.durationTicks) * first.runs, 2 * first.runs);
    if (interruptRequested()) {
        return failInterrupted();
    }
    error = firstError(ours);
    error = error.empty() ? firstError(theirs) : error;
    if (!error.empty()) {
        return endWith(failed, error);
    }
    const report::Setup setup = setupOf(first, line.files.arrivals, line.files.profile);
    if (line.byPeriod) {
        std::fputs(
            report::comparisonByPeriod(line.format, setup, nameOf(second), figuresOfRuns(ours),
                                       figuresOfRuns(theirs), headsOf(first),
                                       periodsOf(first, ours), periodsOf(first, theirs))
                .c_str(),
            reportStream());
    } else {
        std::fputs(report::comparison(line.format, setup, nameOf(second), figuresOfRuns(ours),
                                      figuresOfRuns(theirs))
                       .c_str(),
                   reportStream());
    }
    tellInputWarnings(line.format, setup);
    return finishSeries(seriesFile, ours, first.options.seed, first.warmupTicks);
}

// Each counted period's head, as the report names it.
std::vector<report::PeriodHead> headsOf(const Plan& plan) {
    std::vector<report::PeriodHead> heads;
    for (const CountedPeriod& p : countedPeriods(plan)) {
        const TrafficPeriod& period = (*plan.options.profile)[p.index];
        Traffic traffic;
        traffic.setLevel(period.level);
        traffic.setRate(period.rate);
        heads.push_back({files::periodStart(period.tick), p.from, p.to,
                         Traffic::describe(period.level).keyword, traffic.perFiveMinutes()});
    }
    return heads;
}

// Every run's figures for each counted period, period by period.
std::vector<std::vector<report::RunFigures>> periodsOf(const Plan& plan,
                                                       const std::vector<Run>& runs) {
    std::vector<std::vector<report::RunFigures>> periods(countedPeriods(plan).size());
    for (const Run& run : runs) {
        for (std::size_t p = 0; p < run.byPeriod.size(); ++p) {
            periods[p].push_back(run.byPeriod[p]);
        }
    }
    return periods;
}

// The report of the whole runs and of each counted period of the profile.
void printByPeriod(report::Format format, const Plan& plan, const report::Setup& setup,
                   const std::vector<Run>& runs) {
    std::fputs(report::formatByPeriod(format, setup, figuresOfRuns(runs), headsOf(plan),
                                      periodsOf(plan, runs))
                   .c_str(),
               reportStream());
    if (format != report::Format::table) {
        for (const std::string& warning : report::warnings(setup, figuresOfRuns(runs))) {
            tell(warning);
        }
    }
}

// Opens `path`, if there is one, with `head` written; false, having said
// why, when it cannot be written.
bool openOutput(const std::string& path, const std::string& head,
                std::optional<files::OutputFile>& file) {
    if (!path.empty()) {
        std::string error;
        file = files::OutputFile::open(path, head, error);
        if (!file) {
            tell(error);
        }
    }
    return path.empty() || file;
}

// The runs at every rate of the sweep, and a row of figures for each.
int sweepCommand(const cli::CommandLine& line, const cli::CommandLine::Sweep& sweep,
                 const Plan& plan) {
    const int rates = (sweep.to - sweep.from) / sweep.step + 1;
    std::vector<report::SweepRow> rows;
    std::string error;
    withProgress(
        [&](Progress& progress) {
            std::vector<Plan> plans;
            for (int rate = sweep.from; rate <= sweep.to; rate += sweep.step) {
                plans.push_back(plan);
                plans.back().options.rate = rate;
            }
            const std::vector<std::vector<Run>> runs = runPlans(plans, &progress);
            for (std::size_t i = 0; i < runs.size() && error.empty(); ++i) {
                error = firstError(runs[i]);
                rows.push_back({plans[i].options.rate, report::summarise(figuresOfRuns(runs[i]))});
            }
        },
        (plan.warmupTicks + plan.durationTicks) * plan.runs * rates, plan.runs * rates);
    if (interruptRequested()) {
        return failInterrupted();
    }
    if (!error.empty()) {
        return endWith(failed, error);
    }
    const report::Setup setup = setupOf(plan, line.files.arrivals, line.files.profile);
    std::fputs(report::sweep(line.format, setup, rows).c_str(), reportStream());
    return succeeded;
}

// What the runs read: the passenger list, the profile and the script; the
// status to end with at once when one is bad, or nothing.
std::optional<int> readInputs(const cli::CommandLine& line, Plan& plan) {
    if (!files::readTrafficFiles(line.files.arrivals, line.files.profile, plan.options)) {
        return refused;
    }
    std::string error;
    if (!line.files.operatorScript.empty() && line.options.operatorOn &&
        !loadScript(line.files.operatorScript, plan, error)) {
        return endWith(refused, error);
    }
    return std::nullopt;
}

// The report of runs that ran as asked, at `rate`, with the capacity found.
void printRuns(const cli::CommandLine& line, const Plan& plan, const std::vector<Run>& runs,
               double rate, const std::optional<report::CapacityAnswer>& found) {
    report::Setup setup = setupOf(plan, line.files.arrivals, line.files.profile);
    if (found) {
        setup.rate = rate;  // the rate found, not the one asked
        setup.capacity = found;
    }
    if (line.byPeriod) {
        printByPeriod(line.format, plan, setup, runs);
    } else {
        printReport(line.format, setup, figuresOfRuns(runs));
    }
}

}  // namespace

std::optional<int> Outputs::open(const cli::CommandLine& line, Plan& plan, bool named) {
    const std::string lead = named ? "operator," : "";
    if (!openOutput(line.files.series, lead + report::seriesHeader(), seriesFile) ||
        !openOutput(line.files.passengers, lead + files::PassengerLog::header(), logFile) ||
        !openOutput(line.files.plot, report::svgHead(), plotFile)) {
        return refused;
    }
    if (plotFile) {
        plan.picture = &ours.emplace(line.files.plotBetween);
        if (!line.compare.empty()) {
            theirs.emplace(line.files.plotBetween);
        }
    }
    if (logFile) {
        plan.passengerLogs = &logs.emplace(*logFile, line.files.passengers);
    }
    if (!line.files.trace.empty()) {
        std::string error;
        traces = TraceFiles::open(line.files.trace, error);
        if (!traces) {
            return endWith(refused, error);
        }
        plan.traces = traces.get();
    }
    return std::nullopt;
}

int Outputs::finishLog() {
    return commands::finishLog(logs, traces.get());
}

namespace {

// The picture of the first run (and its pair's) put in place, each chart
// named by its operator.
int finishPlot(Outputs& out, const cli::CommandLine& line, const Plan& plan) {
    if (!out.plotFile || !out.ours) {
        return succeeded;
    }
    const std::string run =
        " - " +
        (plan.options.arrivals  ? std::string("arrivals")
         : plan.options.profile ? std::string("profile")
                                : Traffic::describe(plan.options.traffic).keyword) +
        ", seed " + std::to_string(plan.options.seed) + ", first run";
    std::vector<report::Chart> charts{{&*out.ours, nameOf(plan) + run}};
    if (out.theirs) {
        Plan second = plan;
        second.script.name =
            line.compare == "builtin" || line.compare == "none" ? "" : line.compare;
        second.options.operatorOn = line.compare != "none";
        charts.push_back({&*out.theirs, nameOf(second) + run});
    }
    std::string error;
    return out.plotFile->finish(report::spaceTimeSvg(charts), error) ? succeeded
                                                                     : endWith(failed, error);
}

Plan planOf(const cli::CommandLine& line) {
    Plan plan;
    plan.options = line.options;
    plan.warmupTicks = line.warmupTicks;
    plan.durationTicks = line.durationTicks;
    plan.runs = line.runs;
    plan.jobs = line.jobs;
    plan.byPeriod = line.byPeriod;
    plan.traceBetween = line.files.traceBetween;
    return plan;
}

// The runs as asked, or the capacity's search; what a script that failed said.
struct Ran {
    std::vector<Run> runs;
    double rate = 0;
    std::optional<report::CapacityAnswer> found;
    std::string scriptError;
};

Ran runAsAsked(const cli::CommandLine& line, const Plan& plan) {
    Ran ran;
    const Limits limits{line.targetSeconds, line.maxRefusedPercent, line.criterion};
    withProgress(
        [&](Progress& progress) {
            if (!line.capacity) {
                ran.runs = runAll(plan, &progress);
                return;
            }
            Capacity searched = capacity(plan, limits, highestRate, &progress);
            ran.scriptError = searched.error;
            ran.found = answer(searched, limits, Traffic::describe(line.options.traffic).keyword);
            ran.rate = std::max(searched.rate, 1);  // a search that found none shows rate 1
            ran.runs = std::move(searched.runs);
        },
        line.capacity ? 0 : (plan.warmupTicks + plan.durationTicks) * plan.runs, plan.runs);
    if (ran.scriptError.empty()) {
        ran.scriptError = firstError(ran.runs);
    }
    return ran;
}

}  // namespace

int runBatch(const cli::CommandLine& line) {
    stopOnInterrupt();
    Plan plan = planOf(line);
    // Every file asked for is read or opened before the first tick.
    if (const std::optional<int> status = readInputs(line, plan)) {
        return *status;
    }
    Outputs out;
    if (const std::optional<int> status = out.open(line, plan)) {
        return *status;
    }
    if (line.sweep) {
        return sweepCommand(line, *line.sweep, plan);
    }
    if (!line.compare.empty()) {
        const int status =
            compareCommand(line, plan, out.seriesFile, out.theirs ? &*out.theirs : nullptr);
        const int logged = status == 0 ? out.finishLog() : status;
        return logged == 0 ? finishPlot(out, line, plan) : logged;
    }
    const Ran ran = runAsAsked(line, plan);
    if (interruptRequested()) {
        return failInterrupted();
    }
    if (!ran.scriptError.empty()) {
        return endWith(failed, ran.scriptError);  // no report of runs that did not run as asked
    }
    printRuns(line, plan, ran.runs, ran.rate, ran.found);
    const int status = finishSeries(out.seriesFile, ran.runs, line.options.seed, line.warmupTicks);
    const int logged = status == 0 ? out.finishLog() : status;
    return logged == 0 ? finishPlot(out, line, plan) : logged;
}

int replayBatch(const cli::CommandLine& line) {
    std::string error;
    const std::optional<recording::Recording> played = recording::read(line.files.replay, error);
    if (!played) {
        return endWith(refused, error);
    }
    const Replayed replayed = playThrough(*played, line.files.replay);
    for (const std::string& said : replayed.said) {
        tell(said);
    }
    if (replayed.diverged) {
        return diverged;
    }
    if (replayed.scriptFailed) {
        return failed;  // as a live batch whose script failed: no report
    }
    Plan plan;
    plan.options = played->header.options;
    plan.options.operatorOn = replayed.operatorOn;  // as it was at the end
    plan.durationTicks = replayed.ticks;
    if (!played->scripts.empty()) {
        plan.script.name = played->scripts.rbegin()->second.name;  // the one in charge at the end
    }
    const report::Setup setup = setupOf(plan, "the recording's list", "of the recording");
    printReport(line.format, setup, {replayed.run.figures});
    return succeeded;
}

}  // namespace commands
