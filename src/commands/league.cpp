// A league: a script against the built-in operator and another on every
// pattern at its own rate, paired seeds, one row a pattern and one over all.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/terminal.h"
#include "batch/progress.h"
#include "challenge/challenge.h"
#include "commands/commands.h"
#include "commands/common.h"

namespace commands {

namespace {

// For each pattern and each operator, so a league without a given number of runs plays 3 * 10 = 30
// a pattern.
constexpr int defaultRuns = 10;

// The plans of the operators: the script's, the built-in operator's, and the
// other's, left out where it is one already there; what was left out, and
// why, in `leftOut`.
std::string othersOf(const cli::CommandLine& line, std::vector<batch::Plan>& plans,
                     std::string& leftOut) {
    std::string error;
    if (!loadScript(line.files.operatorScript, plans[0], error)) {
        return error;
    }
    const std::string other =
        line.compare.empty() ? challenge::shippedScript("nearest") : line.compare;
    if (other.empty()) {
        return "no shipped nearest.lua to play against; name one with --compare";
    }
    if (other == "builtin") {
        leftOut = "--compare builtin is the built-in operator, in the league already";
        return "";
    }
    batch::Plan third = plans[1];
    third.options.operatorOn = other != "none";
    if (other != "none") {
        if (!loadScript(other, third, error)) {
            return error;
        }
        // A script is itself whatever its file is called: the same text runs the same.
        // A host's operator has no text: it is itself by its name.
        const bool hosted = third.script.make || plans[0].script.make;
        if (hosted ? third.script.name == plans[0].script.name
                   : third.script.text == plans[0].script.text) {
            leftOut =
                line.compare.empty()
                    ? line.files.operatorScript +
                          " is nearest.lua itself: not compared with itself (--compare "
                          "names another)"
                    : "--compare " + other + " is the script itself: not compared with itself";
            return "";
        }
    }
    plans.push_back(third);
    return "";
}

// The operators' plans on every pattern but off, pattern by pattern.
std::vector<batch::Plan> plansOf(const std::vector<batch::Plan>& operators,
                                 std::vector<Traffic::Level>& patterns) {
    std::vector<batch::Plan> plans;
    for (const Traffic::Description& d : Traffic::levels()) {
        if (d.level == Traffic::Level::off) {
            continue;
        }
        patterns.push_back(d.level);
        for (batch::Plan p : operators) {
            p.options.traffic = d.level;
            plans.push_back(p);
        }
    }
    return plans;
}

// A row a pattern, each of its runs paired with the others' on its seed,
// and the row of all, paired by seed.
std::vector<report::LeagueRow> rowsOf(const std::vector<Traffic::Level>& patterns,
                                      std::size_t operators,
                                      const std::vector<std::vector<batch::Run>>& runs) {
    std::vector<report::LeagueRow> rows;
    // byOperator[o][p]: operator o's runs of pattern p.
    std::vector<std::vector<std::vector<report::RunFigures>>> byOperator(operators);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        for (std::size_t o = 0; o < operators; ++o) {
            byOperator[o].push_back(batch::figuresOfRuns(runs[operators * p + o]));
        }
        report::LeagueRow row{Traffic::describe(patterns[p]).keyword,
                              Traffic::describe(patterns[p]).perFiveMinutes,
                              {}};
        for (std::size_t o = 1; o < operators; ++o) {
            row.against.push_back(report::pairRuns(byOperator[0][p], byOperator[o][p]));
        }
        rows.push_back(row);
    }
    report::LeagueRow all{"all", report::none, {}};
    for (std::size_t o = 1; o < operators; ++o) {
        all.against.push_back(report::pairBySeed(byOperator[0], byOperator[o]));
    }
    rows.push_back(all);
    return rows;
}

}  // namespace

int league(const cli::CommandLine& line) {
    batch::stopOnInterrupt();
    batch::Plan base;
    base.options = line.options;
    base.options.operatorOn = true;
    base.options.traffic = Traffic::Level::off;
    base.options.rate = 0;
    base.warmupTicks = line.warmupTicks;
    base.durationTicks = line.durationTicks;
    base.runs = line.runsGiven ? line.runs : defaultRuns;
    base.jobs = line.jobs;
    if (line.files.operatorScript.empty()) {
        return endWith(refused, "--league plays a script against the others: --operator FILE.lua");
    }
    std::vector<batch::Plan> operators{base, base};
    report::LeagueHead head;
    const std::string error = othersOf(line, operators, head.leftOut);
    if (!error.empty()) {
        return endWith(refused, error);
    }
    // Each by its file's name, as a challenge's scores name it.
    for (const batch::Plan& plan : operators) {
        head.names.push_back(challenge::playerOf(plan.options.operatorOn, plan.script.name));
        if (head.names.size() > 1) {
            head.compared.push_back(nameOf(plan));
        }
    }
    std::vector<Traffic::Level> patterns;
    const std::vector<batch::Plan> plans = plansOf(operators, patterns);
    for (const Traffic::Level level : patterns) {
        head.patterns.emplace_back(Traffic::describe(level).keyword);
        head.rates.push_back(Traffic::describe(level).perFiveMinutes);
    }
    std::vector<std::vector<batch::Run>> runs;
    batch::withProgress(
        [&](batch::Progress& progress) { runs = batch::runPlans(plans, &progress); },
        (base.warmupTicks + base.durationTicks) * base.runs *
            static_cast<std::int64_t>(plans.size()),
        base.runs * static_cast<int>(plans.size()));
    if (batch::interruptRequested()) {
        return failInterrupted();
    }
    const auto failedRuns = std::find_if(
        runs.begin(), runs.end(), [](const auto& r) { return !batch::firstError(r).empty(); });
    if (failedRuns != runs.end()) {
        return endWith(failed, batch::firstError(*failedRuns));
    }
    report::Setup setup;
    setup.seed = base.options.seed;
    setup.runs = base.runs;
    setup.script = line.files.operatorScript;
    setup.warmupTicks = base.warmupTicks;
    setup.durationTicks = base.durationTicks;
    const std::string out =
        report::league(line.format, setup, head, rowsOf(patterns, operators.size(), runs));
    std::fputs(out.c_str(), reportStream());
    if (!head.leftOut.empty() && line.format != report::Format::table) {
        tell(head.leftOut);  // the table says it; a document on its way to a file would hide it
    }
    return succeeded;
}

}  // namespace commands
