// A league: a script against the built-in operator and another on every
// pattern at its own rate, paired seeds, one row a pattern and one over all.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/csv.h"
#include "base/json_writer.h"
#include "base/terminal.h"
#include "batch/progress.h"
#include "challenge/challenge.h"
#include "commands/commands.h"
#include "commands/common.h"

namespace commands {

namespace {

// The order here is the order of the column groups in the table, whose heads table() writes out by
// hand, so a change to one needs the same change there. The CSV and the JSON follow it too.
constexpr std::array<report::Figure, 3> leagueFigures = {report::waitMean, report::waitP95,
                                                         report::toDestinationMean};
// For each pattern and each operator, so a league without a given number of runs plays 3 * 10 = 30
// a pattern.
constexpr int defaultRuns = 10;

// One row: a pattern's, or all of them; against each of the two others.
struct Row {
    std::string pattern;
    // 0 in the row over all patterns, which has no single rate: the table and the CSV leave it
    // blank, the JSON leaves the key out.
    double rate = 0;
    // Indexed by the other operator, then by the figure: [0] is the pairing with the built-in one,
    // [1] with the third. The script is the first side of both, so a difference below 0 means that
    // its figure is the lower.
    std::array<std::array<report::Paired, report::figureCount>, 2> against;
};

std::string fixed(double value, const char* missing = "-") {
    if (!report::known(value)) {
        return missing;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", value);
    // A difference that rounds to nothing is nothing, not "-0.00".
    return std::string(text) == "-0.00" ? "0.00" : text;
}

// "2.60 (+0.10 ±0.02)": the other's mean, then the paired difference and
// half its interval's width.
std::string versus(const report::Paired& p) {
    if (!report::known(p.difference)) {
        return fixed(p.secondMean);
    }
    // A minus comes with the number but a plus has to be added, and not to a difference that
    // rounds to nothing: 0.004 gives "0.00", not "+0.00".
    const std::string sign = p.difference > 0 && fixed(p.difference) != "0.00" ? "+" : "";
    // An interval from 0.08 to 0.12 gives ±0.02; when it is not known the difference stands
    // without it.
    const std::string half =
        report::known(p.low) ? " \u00b1" + fixed((p.high - p.low) / 2) : std::string();
    return fixed(p.secondMean) + " (" + sign + fixed(p.difference) + half + ")";
}

// `text` right-aligned in `width` characters, a UTF-8 sequence one of them.
std::string right(const std::string& text, int width) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted. "2.60 (+0.10
    // ±0.02)" is 19 bytes but 18 characters, as its ± takes two; padding by printf counts bytes
    // and would leave the cell one short.
    const auto shown = std::count_if(text.begin(), text.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    });
    // Text wider than its column is kept whole: without the floor of 0 a negative count would turn
    // into a huge size.
    return std::string(static_cast<std::size_t>(std::max<long>(0, width - shown)), ' ') + text;
}

std::string table(const std::vector<Row>& rows, const std::array<std::string, 3>& operators,
                  const batch::Plan& plan) {
    // A script's name as the terminal may take it, its control characters escaped.
    const std::array<std::string, 3> names = {printable(operators[0]), printable(operators[1]),
                                              printable(operators[2])};
    std::string out = "League: " + names[0] + " against " + names[1] + " and " + names[2] +
                      " on every pattern at its own rate, " + std::to_string(plan.runs) +
                      " runs each from seed " + std::to_string(plan.options.seed) + " (paired), " +
                      fixed(secondsOf(plan.durationTicks) / 60) + " min counted\n";
    out += "Each other's mean, then " + names[0] +
           " minus it on the same seeds with half its 95 % interval: below 0, " + names[0] +
           " does better\n\n";
    // Each column as wide as its head, the others' names in it.
    const int first = std::max<int>(18, static_cast<int>(names[1].size()));
    const int second = std::max<int>(18, static_cast<int>(names[2].size()));
    const int ours = std::max<int>(7, static_cast<int>(names[0].size()));
    // The three columns and the two spaces between them, 7 + 1 + 18 + 1 + 18 = 45 at the least
    // widths, so that the bars of the first head line stand over those below.
    const int group = ours + 1 + first + 1 + second;
    char line[512];
    std::snprintf(line, sizeof line, "%-13s %6s", "", "");
    out += line;
    for (const char* head : {"mean wait (s)", "p95 wait (s)", "to destination (s)"}) {
        std::snprintf(line, sizeof line, " | %-*s", group, head);
        out += line;
    }
    // The last head is padded to its group's width, which would leave blanks at the end of the
    // line.
    out.erase(out.find_last_not_of(' ') + 1);
    out += "\n";
    std::snprintf(line, sizeof line, "%-13s %6s", "pattern", "rate");
    out += line;
    for (std::size_t f = 0; f < leagueFigures.size(); ++f) {
        out += " | " + right(names[0], ours) + " " + right(names[1], first) + " " +
               right(names[2], second);
    }
    out += "\n";
    for (const Row& row : rows) {
        std::snprintf(line, sizeof line, "%-13s %6s", row.pattern.c_str(),
                      row.rate > 0 ? fixed(row.rate).c_str() : "");
        out += line;
        for (const report::Figure f : leagueFigures) {
            out += " | " + right(fixed(row.against[0][f].firstMean), ours) + " " +
                   right(versus(row.against[0][f]), first) + " " +
                   right(versus(row.against[1][f]), second);
        }
        out += "\n";
    }
    return out;
}

// One line for each figure against each of the two others, so a row of the league makes 3 * 2 = 6
// lines. A figure that is not known is an empty field here, not the table's dash.
std::string csv(const std::vector<Row>& rows, const std::array<std::string, 3>& names) {
    std::string out = "pattern,rate,figure,operator,mean,other,other_mean,difference,low,high\n";
    for (const Row& row : rows) {
        for (const report::Figure f : leagueFigures) {
            for (std::size_t o = 0; o < 2; ++o) {
                const report::Paired& p = row.against[o][f];
                out += row.pattern + "," + (row.rate > 0 ? fixed(row.rate) : "") + "," +
                       report::figureDescriptions()[f].key + "," + csvField(names[0]) + "," +
                       fixed(p.firstMean, "") + "," + csvField(names[o + 1]) + "," +
                       fixed(p.secondMean, "") + "," + fixed(p.difference, "") + "," +
                       fixed(p.low, "") + "," + fixed(p.high, "") + "\n";
            }
        }
    }
    return out;
}

// Each row holds an object for each figure: the script's mean, then an object under each other
// operator's name. The plan gives just what the three operators share: runs, seed and length.
std::string json(const std::vector<Row>& rows, const std::array<std::string, 3>& names,
                 const batch::Plan& plan) {
    Json j;
    j.open('{');
    j.key("operator").string(names[0]);
    j.key("others").open('[').string(names[1]).string(names[2]).close(']');
    j.key("runs").integer(plan.runs);
    j.key("seed").integer(plan.options.seed);
    j.key("duration_s").number(secondsOf(plan.durationTicks));
    j.key("rows").open('[');
    for (const Row& row : rows) {
        j.open('{');
        j.key("pattern").string(row.pattern);
        if (row.rate > 0) {
            j.key("rate").number(row.rate);
        }
        for (const report::Figure f : leagueFigures) {
            j.key(report::figureDescriptions()[f].key).open('{');
            j.key("mean").number(row.against[0][f].firstMean);
            for (std::size_t o = 0; o < 2; ++o) {
                const report::Paired& p = row.against[o][f];
                j.key(names[o + 1].c_str()).open('{');
                j.key("mean").number(p.secondMean);
                j.key("difference").number(p.difference);
                j.key("low").number(p.low);
                j.key("high").number(p.high);
                j.close('}');
            }
            j.close('}');
        }
        j.close('}');
    }
    j.close(']').close('}');
    return j.take() + "\n";
}

// The plans of the three operators: the script's, then the two others'.
std::string othersOf(const cli::CommandLine& line, std::array<batch::Plan, 3>& three) {
    // An empty text returned means that all three are ready. The second plan is not touched: as
    // league() fills it, with the operator on and no script, it is the built-in one.
    std::string error;
    if (!loadScript(line.files.operatorScript, three[0], error)) {
        return error;
    }
    const std::string other =
        line.compare.empty() ? challenge::shippedScript("nearest") : line.compare;
    if (other.empty()) {
        return "no shipped nearest.lua to play against; name one with --compare";
    }
    // "none" switches the operator off and "builtin" leaves it on without a script, so neither is
    // taken for a file's name; other text is a path to load.
    three[2].options.operatorOn = other != "none";
    if (other != "builtin" && other != "none" && !loadScript(other, three[2], error)) {
        return error;
    }
    return "";
}

// The three operators' plans on every pattern but off, pattern by pattern.
std::vector<batch::Plan> plansOf(const std::array<batch::Plan, 3>& three,
                                 std::vector<Traffic::Level>& patterns) {
    std::vector<batch::Plan> plans;
    for (const Traffic::Description& d : Traffic::levels()) {
        if (d.level == Traffic::Level::off) {
            continue;
        }
        patterns.push_back(d.level);
        // Copies, since just the traffic changes: the seed stays the same, which lets the runs be
        // paired. The three go in side by side, so operator o on pattern p is plan 3 * p + o,
        // which rowsOf() relies on: the built-in one on pattern 2, counted from 0, is plan 7.
        for (batch::Plan p : three) {
            p.options.traffic = d.level;
            plans.push_back(p);
        }
    }
    return plans;
}

// A row a pattern, each of its runs paired with the others' on its seed,
// and one of every pattern's runs.
std::vector<Row> rowsOf(const std::vector<Traffic::Level>& patterns,
                        const std::vector<std::vector<batch::Run>>& runs) {
    std::vector<Row> rows;
    std::array<std::vector<report::RunFigures>, 3> all;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        std::array<std::vector<report::RunFigures>, 3> figures;
        for (std::size_t o = 0; o < 3; ++o) {
            figures[o] = batch::figuresOfRuns(runs[3 * p + o]);
            // The three lists take the same patterns in the same order, which keeps them lined up
            // for the pairing over all.
            all[o].insert(all[o].end(), figures[o].begin(), figures[o].end());
        }
        rows.push_back(
            {Traffic::describe(patterns[p]).keyword,
             Traffic::describe(patterns[p]).perFiveMinutes,
             {report::pairRuns(figures[0], figures[1]), report::pairRuns(figures[0], figures[2])}});
    }
    rows.push_back(
        {"all", 0, {report::pairRuns(all[0], all[1]), report::pairRuns(all[0], all[2])}});
    return rows;
}

}  // namespace

int league(const cli::CommandLine& line) {
    batch::stopOnInterrupt();
    batch::Plan base;
    base.options = line.options;
    base.options.operatorOn = true;
    // The traffic and the rate of the command line do not count here: plansOf() sets each pattern,
    // and a rate of 0 leaves it at its own.
    base.options.traffic = Traffic::Level::off;
    base.options.rate = 0;
    base.warmupTicks = line.warmupTicks;
    base.durationTicks = line.durationTicks;
    base.runs = line.runsGiven ? line.runs : defaultRuns;
    base.jobs = line.jobs;
    if (line.files.operatorScript.empty()) {
        return endWith(refused, "--league plays a script against the others: --operator FILE.lua");
    }
    std::array<batch::Plan, 3> three{base, base, base};
    const std::string error = othersOf(line, three);
    if (!error.empty()) {
        return endWith(refused, error);
    }
    // Each by its file's name, as a challenge's scores name it.
    std::array<std::string, 3> names;
    for (std::size_t o = 0; o < 3; ++o) {
        names[o] = challenge::playerOf(three[o].options.operatorOn, three[o].script.name);
    }
    std::vector<Traffic::Level> patterns;
    const std::vector<batch::Plan> plans = plansOf(three, patterns);
    std::vector<std::vector<batch::Run>> runs;
    // The totals that progress is measured against: ticks, warm-up included, and runs. With 4
    // patterns there would be 12 plans, and 10 runs of each make 120.
    batch::withProgress(
        [&](batch::Progress& progress) { runs = batch::runPlans(plans, &progress); },
        (base.warmupTicks + base.durationTicks) * base.runs *
            static_cast<std::int64_t>(plans.size()),
        base.runs * static_cast<int>(plans.size()));
    // Asked before the errors are looked for: after a stop the runs may be incomplete, and no row
    // is made of them.
    if (batch::interruptRequested()) {
        return failInterrupted();
    }
    // One failed run ends the league without a report, as its seed would lack a side to compare.
    // The message is the first error of the first plan that has one.
    const auto failedRuns = std::find_if(
        runs.begin(), runs.end(), [](const auto& r) { return !batch::firstError(r).empty(); });
    if (failedRuns != runs.end()) {
        return endWith(failed, batch::firstError(*failedRuns));
    }
    const std::vector<Row> rows = rowsOf(patterns, runs);
    std::string out;
    switch (line.format) {
        case report::Format::csv:
            out = csv(rows, names);
            break;
        case report::Format::json:
            out = json(rows, names, base);
            break;
        default:
            out = table(rows, names, base);
            break;
    }
    std::fputs(out.c_str(), stdout);
    return succeeded;
}

}  // namespace commands
