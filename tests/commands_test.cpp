// The league and --compare as the command line runs them, with operators
// that differ, each column's figures held to the same runs made apart: a
// difference of the wrong sign, a whole interval printed as its half, or one
// operator's figures under another's name would show.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "command_run.h"
#include "report/report.h"

namespace {

using nlohmann::json;

std::string operatorPath(const std::string& name) {
    return std::string(ELEVATOR_SOURCE_DIR) + "/operators/" + name;
}

// Student's t at 97.5 % for 2 and 17 degrees of freedom: 3 paired runs,
// and the 18 of six patterns.
double studentT(std::size_t runs) {
    return runs == 3 ? 4.302652729911275 : runs == 18 ? 2.109815577833317 : NAN;
}

// Two operators' runs on the same seeds, compared by hand.
struct ByHand {
    double ours = 0;
    double theirs = 0;
    double difference = 0;
    double half = 0;
};
ByHand compared(const std::vector<double>& ours, const std::vector<double>& theirs) {
    const std::size_t n = ours.size();
    ByHand h;
    std::vector<double> d(n);
    for (std::size_t r = 0; r < n; ++r) {
        h.ours += ours[r] / static_cast<double>(n);
        h.theirs += theirs[r] / static_cast<double>(n);
        d[r] = ours[r] - theirs[r];
        h.difference += d[r] / static_cast<double>(n);
    }
    double squares = 0;
    for (const double x : d) {
        squares += (x - h.difference) * (x - h.difference);
    }
    h.half = studentT(n) * std::sqrt(squares / static_cast<double>(n - 1) / static_cast<double>(n));
    return h;
}

// A figure as a table or a CSV row prints it, two decimals.
void expectPrinted(const std::string& printed, double value, const std::string& what) {
    char* end = nullptr;
    const double read = std::strtod(printed.c_str(), &end);
    EXPECT_TRUE(!printed.empty() && *end == '\0') << what << ": " << printed;
    EXPECT_NEAR(read, value, 0.005 + 1e-9) << what << ": " << printed;
}

// One operator's runs of a plan, apart from any command, by figure.
std::vector<std::vector<double>> runsApart(Traffic::Level level, const std::string& script,
                                           bool operatorOn, std::int64_t ticks, int runs) {
    batch::Plan plan;
    plan.options.traffic = level;
    plan.options.operatorOn = operatorOn;
    plan.durationTicks = ticks;
    plan.runs = runs;
    plan.jobs = 4;
    if (!script.empty()) {
        plan.script = {script, textOf(script)};
    }
    const std::vector<batch::Run> ran = batch::runAll(plan);
    std::vector<std::vector<double>> byFigure(report::figureCount);
    for (const batch::Run& run : ran) {
        EXPECT_EQ(run.error, "");
        for (std::size_t f = 0; f < report::figureCount; ++f) {
            byFigure[f].push_back(run.figures[f]);
        }
    }
    return byFigure;
}

// The league's three columns, as the docs list them.
const struct {
    report::Figure figure;
    const char* key;
} leagueFigures[] = {{report::waitMean, "wait_mean_s"},
                     {report::waitP95, "wait_p95_s"},
                     {report::toDestinationMean, "to_destination_mean_s"}};

// Every pattern at its own rate, in the table's order, and the row of all.
const struct {
    const char* pattern;
    double rate;
} leaguePatterns[] = {{"light", 37.5},    {"busy", 100},  {"up-peak", 100},
                      {"down-peak", 100}, {"lunch", 100}, {"interfloor", 100}};

// nearest.lua against the built-in operator and home-ground.lua, 3 runs of
// 2 minutes of each pattern: the JSON, the CSV and the table, each row and
// column against the same runs made apart, the row of all pairing all 18.
TEST(League, EachColumnIsItsOperatorsFiguresAgainstRunsMadeApart) {
    const std::vector<std::string> names = {"nearest.lua", "builtin", "home-ground.lua"};
    const std::vector<std::string> scripts = {operatorPath("nearest.lua"), "",
                                              operatorPath("home-ground.lua")};
    const int runs = 3;
    const std::int64_t ticks = 2 * ticksPerMinute;
    // expected[row][figure][other]: the row's pattern, or all of them last.
    const std::size_t rows = std::size(leaguePatterns) + 1;
    std::vector<std::vector<std::vector<ByHand>>> expected(
        rows, std::vector<std::vector<ByHand>>(std::size(leagueFigures)));
    std::vector<std::vector<std::vector<double>>> all(3);  // [operator][figure]: every run
    for (std::size_t p = 0; p < std::size(leaguePatterns); ++p) {
        const Traffic::Level level = *Traffic::named(leaguePatterns[p].pattern);
        std::vector<std::vector<std::vector<double>>> apart(3);
        for (std::size_t o = 0; o < 3; ++o) {
            apart[o] = runsApart(level, scripts[o], true, ticks, runs);
            all[o].resize(std::size(leagueFigures));
            for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
                const std::vector<double>& v = apart[o][leagueFigures[f].figure];
                all[o][f].insert(all[o][f].end(), v.begin(), v.end());
            }
        }
        for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
            for (std::size_t other = 1; other <= 2; ++other) {
                expected[p][f].push_back(compared(apart[0][leagueFigures[f].figure],
                                                  apart[other][leagueFigures[f].figure]));
            }
        }
    }
    for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
        for (std::size_t other = 1; other <= 2; ++other) {
            expected[rows - 1][f].push_back(compared(all[0][f], all[other][f]));
        }
    }
    // The operators differ: a comparison of equals shows nothing.
    ASSERT_GT(std::fabs(expected[rows - 1][0][0].difference), 0.01);
    ASSERT_GT(std::fabs(expected[rows - 1][0][1].difference), 0.01);

    const std::vector<std::string> league = {"--batch",    "--league", "--operator", scripts[0],
                                             "--compare",  scripts[2], "--runs",     "3",
                                             "--duration", "2m",       "--jobs",     "4"};
    const auto withFormat = [&](const char* format) {
        std::vector<std::string> args = league;
        args.insert(args.end(), {"--format", format});
        const CommandRun ran = runCommand(args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        return ran.out;
    };

    const json doc = json::parse(withFormat("json"));
    EXPECT_EQ(doc["operator"], names[0]);
    EXPECT_EQ(doc["others"], json({names[1], names[2]}));
    EXPECT_EQ(doc["runs"], runs);
    EXPECT_EQ(doc["seed"], 20261221);
    EXPECT_EQ(doc["duration_s"], 120);
    ASSERT_EQ(doc["rows"].size(), rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const json& row = doc["rows"][r];
        const std::string pattern = r + 1 < rows ? leaguePatterns[r].pattern : "all";
        EXPECT_EQ(row["pattern"], pattern);
        if (r + 1 < rows) {
            EXPECT_EQ(row["rate"], leaguePatterns[r].rate) << pattern;
        } else {
            EXPECT_FALSE(row.contains("rate"));
        }
        for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
            const json& cell = row[leagueFigures[f].key];
            const std::string at = pattern + " " + leagueFigures[f].key;
            EXPECT_NEAR(cell["mean"].get<double>(), expected[r][f][0].ours, 1e-6) << at;
            for (std::size_t other = 1; other <= 2; ++other) {
                const ByHand& h = expected[r][f][other - 1];
                const json& theirs = cell[names[other]];
                const std::string against = at + " against " + names[other];
                EXPECT_NEAR(theirs["mean"].get<double>(), h.theirs, 1e-6) << against;
                EXPECT_NEAR(theirs["difference"].get<double>(), h.difference, 1e-6) << against;
                EXPECT_NEAR(theirs["low"].get<double>(), h.difference - h.half, 1e-6) << against;
                EXPECT_NEAR(theirs["high"].get<double>(), h.difference + h.half, 1e-6) << against;
            }
        }
    }

    const std::vector<std::string> csv = linesOf(withFormat("csv"));
    ASSERT_EQ(csv.size(), 1 + rows * std::size(leagueFigures) * 2);
    EXPECT_EQ(csv[0], "pattern,rate,figure,operator,mean,other,other_mean,difference,low,high");
    std::size_t at = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
            for (std::size_t other = 1; other <= 2; ++other) {
                const std::vector<std::string> c = csvFields(csv[at++]);
                ASSERT_EQ(c.size(), 10u) << csv[at - 1];
                const ByHand& h = expected[r][f][other - 1];
                const std::string what = csv[at - 1];
                EXPECT_EQ(c[0], r + 1 < rows ? leaguePatterns[r].pattern : "all");
                if (r + 1 < rows) {
                    expectPrinted(c[1], leaguePatterns[r].rate, what);
                } else {
                    EXPECT_EQ(c[1], "");
                }
                EXPECT_EQ(c[2], leagueFigures[f].key);
                EXPECT_EQ(c[3], names[0]);
                expectPrinted(c[4], h.ours, what);
                EXPECT_EQ(c[5], names[other]);
                expectPrinted(c[6], h.theirs, what);
                expectPrinted(c[7], h.difference, what);
                expectPrinted(c[8], h.difference - h.half, what);
                expectPrinted(c[9], h.difference + h.half, what);
            }
        }
    }

    // The table: "ours theirs (+difference ±half) theirs (...)" in each
    // figure's column, under a head naming the three.
    const std::vector<std::string> table = linesOf(withFormat("table"));
    ASSERT_EQ(table.size(), 5 + rows);
    EXPECT_EQ(table[0],
              "League: nearest.lua against builtin and home-ground.lua on every pattern at its "
              "own rate, 3 runs each from seed 20261221 (paired), 2.00 min counted");
    const std::regex cell(
        " *([0-9.]+) +([0-9.]+) \\(([-+]?[0-9.]+) \xc2\xb1([0-9.]+)\\) +"
        "([0-9.]+) \\(([-+]?[0-9.]+) \xc2\xb1([0-9.]+)\\) *");
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string& line = table[5 + r];
        std::vector<std::string> parts;
        for (std::size_t from = 0, bar; from != std::string::npos; from = bar) {
            bar = line.find(" | ", from);
            parts.push_back(line.substr(from, bar == std::string::npos ? bar : bar - from));
            bar = bar == std::string::npos ? bar : bar + 3;
        }
        ASSERT_EQ(parts.size(), 1 + std::size(leagueFigures)) << line;
        const std::string pattern = r + 1 < rows ? leaguePatterns[r].pattern : "all";
        EXPECT_EQ(parts[0].substr(0, parts[0].find(' ')), pattern) << line;
        for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(parts[f + 1], m, cell)) << parts[f + 1];
            const std::string what = line + ": " + leagueFigures[f].key;
            expectPrinted(m[1].str(), expected[r][f][0].ours, what);
            for (std::size_t other = 0; other < 2; ++other) {
                const ByHand& h = expected[r][f][other];
                expectPrinted(m[2 + 3 * other].str(), h.theirs, what);
                const std::string difference = m[3 + 3 * other].str();
                expectPrinted(difference, h.difference, what);
                // Above 0 it says so; what rounds to nothing is 0.00.
                EXPECT_EQ(difference[0] == '+', h.difference >= 0.005) << what;
                expectPrinted(m[4 + 3 * other].str(), h.half, what);
            }
        }
    }
}

// --compare runs each seed twice, once with each operator, and the second
// is the one named: a script, the built-in operator, or none. Every figure
// of the JSON against both operators' runs made apart.
TEST(Compare, EachSideIsItsOperatorsRunsAndTheDifferenceIsFirstMinusSecond) {
    const std::string nearest = operatorPath("nearest.lua");
    const std::string home = operatorPath("home-ground.lua");
    const std::int64_t ticks = 3 * ticksPerMinute;
    const auto ours = runsApart(Traffic::Level::morningPeak, nearest, true, ticks, 3);
    const struct {
        std::string compare;
        std::string script;
        bool on;
    } seconds[] = {{home, home, true}, {"builtin", "", true}, {"none", "", false}};
    for (const auto& s : seconds) {
        const auto theirs = runsApart(Traffic::Level::morningPeak, s.script, s.on, ticks, 3);
        const CommandRun ran =
            runCommand({"--batch", "--traffic", "up-peak", "--runs", "3", "--duration", "3m",
                        "--operator", nearest, "--compare", s.compare, "--format", "json"});
        ASSERT_EQ(ran.status, 0) << ran.err;
        const json doc = json::parse(ran.out);
        EXPECT_EQ(doc["compared_with"], s.compare);
        EXPECT_EQ(doc["operator_script"], nearest);
        bool differs = false;
        for (std::size_t f = 0; f < report::figureCount; ++f) {
            const report::FigureDescription& d = report::figureDescriptions()[f];
            const json& got = doc["comparison"][d.key];
            const std::string at = s.compare + " " + d.key;
            // Over the runs where both have the figure.
            std::vector<double> a;
            std::vector<double> b;
            int better = 0;
            int tied = 0;
            for (std::size_t r = 0; r < 3; ++r) {
                if (report::known(ours[f][r]) && report::known(theirs[f][r])) {
                    a.push_back(ours[f][r]);
                    b.push_back(theirs[f][r]);
                    using B = report::FigureDescription::Better;
                    better += (d.better == B::lower && a.back() < b.back()) ||
                              (d.better == B::higher && a.back() > b.back());
                    tied += a.back() == b.back();
                }
            }
            EXPECT_EQ(got["runs"], a.size()) << at;
            if (a.empty()) {
                EXPECT_TRUE(got["first_mean"].is_null()) << at;
                continue;
            }
            const ByHand h = compared(a, b);
            differs = differs || h.ours != h.theirs;
            EXPECT_NEAR(got["first_mean"].get<double>(), h.ours, 1e-9) << at;
            EXPECT_NEAR(got["second_mean"].get<double>(), h.theirs, 1e-9) << at;
            EXPECT_NEAR(got["difference_mean"].get<double>(), h.difference, 1e-9) << at;
            if (a.size() == 3) {
                EXPECT_NEAR(got["difference_ci95_low"].get<double>(), h.difference - h.half, 1e-6)
                    << at;
                EXPECT_NEAR(got["difference_ci95_high"].get<double>(), h.difference + h.half, 1e-6)
                    << at;
            }
            if (d.better == report::FigureDescription::Better::neither) {
                EXPECT_TRUE(got["first_better_pct"].is_null()) << at;
            } else {
                const double n = static_cast<double>(a.size());
                EXPECT_NEAR(got["first_better_pct"].get<double>(), 100 * better / n, 1e-9) << at;
                EXPECT_NEAR(got["tied_pct"].get<double>(), 100 * tied / n, 1e-9) << at;
                EXPECT_NEAR(got["first_worse_pct"].get<double>(), 100 * (n - better - tied) / n,
                            1e-9)
                    << at;
            }
        }
        EXPECT_TRUE(differs) << s.compare << ": both sides gave the same figures";
    }
}

}  // namespace
