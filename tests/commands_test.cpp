// The league and --compare as the command line runs them, with operators
// that differ, each column's figures held to the same runs made apart: a
// difference of the wrong sign, a whole interval printed as its half, or one
// operator's figures under another's name would show.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "command_run.h"
#include "report/report.h"

namespace {

using nlohmann::json;

// Gives the path of a shipped script in the source tree, so the tests find it whatever directory
// they are started from. ELEVATOR_SOURCE_DIR has to be a string literal defined by the build.
std::string operatorPath(const std::string& name) {
    return std::string(ELEVATOR_SOURCE_DIR) + "/operators/" + name;
}

// Student's t at 97.5 % for 2 degrees of freedom: 3 paired runs, or seeds.
double studentT(std::size_t runs) {
    // For a count other than 3 the answer is NaN, not a wrong t. The NaN passes into ByHand::half,
    // and EXPECT_NEAR fails on it, so a test moved to another number of runs has to bring its own
    // t value here.
    return runs == 3 ? 4.302652729911275 : NAN;
}

// Two operators' runs on the same seeds, compared by hand.
struct ByHand {
    // The two means and the mean difference are sums built up from 0, each run adding its share.
    // `half` is half the width of the 95 % interval, so the interval's ends are difference - half
    // and difference + half.
    double ours = 0;
    double theirs = 0;
    double difference = 0;
    double half = 0;
};
// Paired comparison: element r of both vectors must come from the same seed, `theirs` must be at
// least as long as `ours`, and neither may be empty. For ours {3, 5, 7} and theirs {2, 2, 2} the
// differences are 1, 3, 5 and their mean is 3. The squares add up to 8, the standard error is
// sqrt(8 / 2 / 3) = 1.155, and half is 4.303 * 1.155 = 4.97.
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
    // A second pass, because the deviations need the finished mean difference, which the loop
    // above has only after its last run.
    for (const double x : d) {
        squares += (x - h.difference) * (x - h.difference);
    }
    // Sample variance with n - 1, divided by n for the variance of the mean. With one run this is
    // 0 / 0, and with two the t is NaN, so `half` means something for 3 runs alone.
    h.half = studentT(n) * std::sqrt(squares / static_cast<double>(n - 1) / static_cast<double>(n));
    return h;
}

// A figure as a table or a CSV row prints it, two decimals.
void expectPrinted(const std::string& printed, double value, const std::string& what) {
    char* end = nullptr;
    const double read = std::strtod(printed.c_str(), &end);
    // strtod stops at the first character it can't read, so `end` on the terminator means that the
    // whole cell was a number. An empty cell leaves `end` on the terminator too, hence the test
    // for it. A leading "+" is read as part of the number.
    EXPECT_TRUE(!printed.empty() && *end == '\0') << what << ": " << printed;
    // Two decimals may be off by half of the last one, 0.005. The extra 1e-9 lets a value that
    // lies on the rounding edge pass in spite of floating-point error.
    EXPECT_NEAR(read, value, 0.005 + 1e-9) << what << ": " << printed;
}

// One operator's runs of a plan, apart from any command, by figure.
std::vector<std::vector<double>> runsApart(Traffic::Level level, const std::string& script,
                                           bool operatorOn, std::int64_t ticks, int runs) {
    // The seed and the rate are left at the plan's defaults. The commands these runs are held
    // against don't give them either, so both sides have to start from the same defaults for the
    // figures to agree.
    batch::Plan plan;
    plan.options.traffic = level;
    plan.options.operatorOn = operatorOn;
    plan.durationTicks = ticks;
    plan.runs = runs;
    plan.jobs = 4;
    // An empty script leaves the plan without one, which stands for the built-in operator while
    // operatorOn is true and for no operator when it is false. Otherwise the plan is given the
    // path and the script's text.
    if (!script.empty()) {
        plan.script = {script, textOf(script)};
    }
    const std::vector<batch::Run> ran = batch::runAll(plan);
    // Turned round from run.figures[f] to byFigure[f][r], so that one figure's values over the
    // runs can go straight into compared(). Run r has the same place under every figure, which is
    // what the pairing rests on.
    std::vector<std::vector<double>> byFigure(report::figureCount);
    for (const batch::Run& run : ran) {
        // EXPECT and not ASSERT, since gtest's ASSERT needs a function returning void. A run with
        // an error is still added, so the vectors keep one value for each run.
        EXPECT_EQ(run.error, "");
        for (std::size_t f = 0; f < report::figureCount; ++f) {
            byFigure[f].push_back(run.figures[f]);
        }
    }
    return byFigure;
}

// The league's three columns, as the docs list them.
const struct {
    // `figure` is used as an index into byFigure and into report::figureDescriptions(), while
    // `key` is the name expected in the JSON and the CSV.
    report::Figure figure;
    const char* key;
} leagueFigures[] = {{report::waitMean, "wait_mean_s"},
                     {report::waitP95, "wait_p95_s"},
                     {report::toDestinationMean, "to_destination_mean_s"}};

// Every pattern at its own rate, in the table's order, and the row of all.
const struct {
    // The position in this array is the row number within a figure's block, so the order here is
    // checked as well as the names and rates.
    const char* pattern;
    double rate;
} leaguePatterns[] = {{"light", 37.5},    {"busy", 100},  {"up-peak", 100},
                      {"down-peak", 100}, {"lunch", 100}, {"interfloor", 100}};

// The columns a line takes on a terminal, a UTF-8 sequence one of them.
std::size_t terminalColumns(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char ch) {
        // In UTF-8 the bytes after the first of a sequence have the form 10xxxxxx, which the mask
        // 0xc0 turns into 0x80. The "±" of the tables is c2 b1: c2 is counted and b1 is not, so
        // "±0.42" is 6 bytes but 5 columns.
        return (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
    }));
}

// The widest line of a table the terminal is given.
std::size_t widestLine(const std::string& text) {
    std::size_t most = 0;
    for (const std::string& line : linesOf(text)) {
        most = std::max(most, terminalColumns(line));
    }
    return most;
}

// nearest.lua against the built-in operator and home-ground.lua, 3 runs of
// 2 minutes of each pattern: the JSON, the CSV and the table, each row and
// column against the same runs made apart. The row of all pairs the 3 seeds,
// each operator's figure on a seed the mean of its 6 patterns: pairing its
// 18 runs as if apart would narrow its interval by a t of 17 degrees.
TEST(League, EachColumnIsItsOperatorsFiguresAgainstRunsMadeApart) {
    // Index 0 is the operator played, 1 and 2 are the others in the order of the output's columns.
    // `names` and `scripts` run in parallel, and the empty script at 1 is the built-in operator.
    const std::vector<std::string> names = {"nearest.lua", "builtin", "home-ground.lua"};
    const std::vector<std::string> scripts = {operatorPath("nearest.lua"), "",
                                              operatorPath("home-ground.lua")};
    const int runs = 3;
    // The same length and number of runs as "2m" and "3" in the command line below. Change one and
    // the other has to follow, or the expected figures belong to different runs.
    const std::int64_t ticks = 2 * ticksPerMinute;
    // expected[figure][row][other]: the row's pattern, or all of them last.
    const std::size_t rows = std::size(leaguePatterns) + 1;
    std::vector<std::vector<std::vector<ByHand>>> expected(std::size(leagueFigures),
                                                           std::vector<std::vector<ByHand>>(rows));
    // bySeed[operator][figure][seed]: the mean over the patterns.
    std::vector<std::vector<std::vector<double>>> bySeed(
        3, std::vector<std::vector<double>>(std::size(leagueFigures), std::vector<double>(runs)));
    for (std::size_t p = 0; p < std::size(leaguePatterns); ++p) {
        const Traffic::Level level = *Traffic::named(leaguePatterns[p].pattern);
        std::vector<std::vector<std::vector<double>>> apart(3);
        for (std::size_t o = 0; o < 3; ++o) {
            apart[o] = runsApart(level, scripts[o], true, ticks, runs);
            for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
                for (int r = 0; r < runs; ++r) {
                    // Each pattern adds a sixth of its figure, so after the outer loop each entry
                    // is the mean over the patterns for one seed.
                    bySeed[o][f][r] += apart[o][leagueFigures[f].figure][r] /
                                       static_cast<double>(std::size(leaguePatterns));
                }
            }
        }
        for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
            for (std::size_t other = 1; other <= 2; ++other) {
                // The first comparison pushed is against the built-in operator and the second
                // against home-ground.lua, so `other` 1 and 2 are found at index other - 1.
                expected[f][p].push_back(compared(apart[0][leagueFigures[f].figure],
                                                  apart[other][leagueFigures[f].figure]));
            }
        }
    }
    for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
        for (std::size_t other = 1; other <= 2; ++other) {
            // The vectors hold one value a seed, so this row too is a comparison of 3 pairs and
            // takes the same t as the pattern rows.
            expected[f][rows - 1].push_back(compared(bySeed[0][f], bySeed[other][f]));
        }
    }
    // The operators differ: a comparison of equals shows nothing.
    ASSERT_GT(std::fabs(expected[0][rows - 1][0].difference), 0.01);
    ASSERT_GT(std::fabs(expected[0][rows - 1][1].difference), 0.01);

    // The built-in operator isn't asked for here: the league brings it in itself, and --compare
    // adds the second of the others.
    const std::vector<std::string> league = {"--batch",    "--league", "--operator", scripts[0],
                                             "--compare",  scripts[2], "--runs",     "3",
                                             "--duration", "2m",       "--jobs",     "4"};
    // Runs the whole league anew for each format, so the three outputs agree only if the same
    // seeds give the same figures every time.
    const auto withFormat = [&](const char* format) {
        std::vector<std::string> args = league;
        args.insert(args.end(), {"--format", format});
        const CommandRun ran = runCommand(args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        return ran.out;
    };
    // The rows in every format: a figure's, pattern by pattern, then the next figure's.
    const auto patternOf = [&](std::size_t r) {
        // With 7 rows, r from 0 to 5 names a pattern and r = 6 is "all".
        return r + 1 < rows ? leaguePatterns[r].pattern : "all";
    };

    const json doc = json::parse(withFormat("json"));
    EXPECT_EQ(doc["operator"], names[0]);
    EXPECT_EQ(doc["others"], json({names[1], names[2]}));
    // "others" holds the names shown as column heads, but "compared_with" keeps each operator as
    // the command line would give it, so a script appears there with its path.
    EXPECT_EQ(doc["compared_with"], json({"builtin", scripts[2]}));
    EXPECT_EQ(doc["operator_script"], scripts[0]);
    EXPECT_EQ(doc["runs"], runs);
    EXPECT_EQ(doc["seed"], 20261221);
    EXPECT_EQ(doc["warmup_s"], 0);
    EXPECT_EQ(doc["duration_s"], 120);
    EXPECT_EQ(doc["traffic"].size(), std::size(leaguePatterns));
    EXPECT_FALSE(doc.contains("left_out"));
    // Has to hold before the loop: indexing a const json array past its end is undefined, not an
    // error that gtest could report.
    ASSERT_EQ(doc["rows"].size(), rows * std::size(leagueFigures));
    for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
        for (std::size_t r = 0; r < rows; ++r) {
            // Rows lie figure by figure. With 7 rows a figure, f = 1 and r = 6 gives row 13, the
            // wait_p95_s of all patterns.
            const json& row = doc["rows"][f * rows + r];
            const std::string at = std::string(patternOf(r)) + " " + leagueFigures[f].key;
            EXPECT_EQ(row["figure"], leagueFigures[f].key) << at;
            EXPECT_EQ(row["pattern"], patternOf(r)) << at;
            if (r + 1 < rows) {
                EXPECT_EQ(row["rate"], leaguePatterns[r].rate) << at;
            } else {
                // The patterns have rates of their own, so there is no one rate for the row of
                // all: null in the JSON, an empty field in the CSV and "-" in the table.
                EXPECT_TRUE(row["rate"].is_null()) << at;
            }
            EXPECT_EQ(row["operator"], names[0]) << at;
            // The operator's own mean is the same in both comparisons, so the first serves.
            EXPECT_NEAR(row["mean"].get<double>(), expected[f][r][0].ours, 1e-6) << at;
            for (std::size_t other = 1; other <= 2; ++other) {
                const ByHand& h = expected[f][r][other - 1];
                const std::string key = "other" + std::to_string(other);
                const std::string against = at + " against " + names[other];
                EXPECT_EQ(row[key], names[other]) << against;
                EXPECT_NEAR(row[key + "_mean"].get<double>(), h.theirs, 1e-6) << against;
                EXPECT_NEAR(row[key + "_difference_mean"].get<double>(), h.difference, 1e-6)
                    << against;
                // The bounds are checked as two separate ends around the difference. A half width
                // printed in place of a bound, or low and high changed round, fails here.
                EXPECT_NEAR(row[key + "_difference_ci95_low"].get<double>(), h.difference - h.half,
                            1e-6)
                    << against;
                EXPECT_NEAR(row[key + "_difference_ci95_high"].get<double>(), h.difference + h.half,
                            1e-6)
                    << against;
            }
        }
    }

    const std::vector<std::string> csv = linesOf(withFormat("csv"));
    // A header and 21 rows, 7 for each of the 3 figures. It is an ASSERT because the loop below
    // indexes `csv` without looking at its size.
    ASSERT_EQ(csv.size(), 1 + rows * std::size(leagueFigures));
    EXPECT_EQ(csv[0],
              "figure,pattern,rate,operator,mean,other1,other1_mean,other1_difference_mean,"
              "other1_difference_ci95_low,other1_difference_ci95_high,other2,other2_mean,"
              "other2_difference_mean,other2_difference_ci95_low,other2_difference_ci95_high");
    for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string& line = csv[1 + f * rows + r];
            const std::vector<std::string> c = csvFields(line);
            // Five fields for the operator itself and five for each of the two others.
            ASSERT_EQ(c.size(), 15u) << line;
            EXPECT_EQ(c[0], leagueFigures[f].key) << line;
            EXPECT_EQ(c[1], patternOf(r)) << line;
            if (r + 1 < rows) {
                expectPrinted(c[2], leaguePatterns[r].rate, line);
            } else {
                EXPECT_EQ(c[2], "") << line;
            }
            EXPECT_EQ(c[3], names[0]) << line;
            expectPrinted(c[4], expected[f][r][0].ours, line);
            for (std::size_t other = 1; other <= 2; ++other) {
                const ByHand& h = expected[f][r][other - 1];
                // The others' groups of five start at fields 5 and 10: name, mean, difference,
                // low, high.
                const std::size_t at = 5 * other;
                EXPECT_EQ(c[at], names[other]) << line;
                expectPrinted(c[at + 1], h.theirs, line);
                expectPrinted(c[at + 2], h.difference, line);
                expectPrinted(c[at + 3], h.difference - h.half, line);
                expectPrinted(c[at + 4], h.difference + h.half, line);
            }
        }
    }

    // The table: a block a figure under its label, a column an operator
    // under its name, "+difference ±half" beside each other's; no wider
    // than a terminal of 100 columns.
    const std::string text = withFormat("table");
    EXPECT_LE(widestLine(text), 100u) << text;
    const std::vector<std::string> table = linesOf(text);
    EXPECT_EQ(table[0],
              "League: nearest.lua against builtin and home-ground.lua, on every pattern at its "
              "own rate");
    EXPECT_EQ(table[1], "3 runs each from seed 20261221 (paired), 2.00 min counted");
    // regex_match takes the whole line, so the heads must come in this order with nothing after
    // the last "difference".
    const std::regex heads(
        "pattern +rate +nearest\\.lua +builtin +difference +home-ground\\.lua "
        "+difference");
    // Group 1 is the pattern, 2 the rate or "-", 3 the operator's mean. Then come three for each
    // of the others: mean, difference and half width, at 4 to 6 and 7 to 9. The sign is \xc2\xb1,
    // the two bytes of "±", since std::regex goes by char here.
    const std::regex cells(
        "([a-z-]+) +([0-9.]+|-) +([0-9.]+) +([0-9.]+) +([-+]?[0-9.]+) "
        "\xc2\xb1([0-9.]+) +([0-9.]+) +([-+]?[0-9.]+) \xc2\xb1([0-9.]+)");
    // Not set back between figures: the search for a label goes on from the last one found, so the
    // blocks must stand in the order of leagueFigures.
    std::size_t line = 0;
    for (std::size_t f = 0; f < std::size(leagueFigures); ++f) {
        const std::string label = report::figureDescriptions()[leagueFigures[f].figure].label;
        while (line < table.size() && table[line] != label) {
            ++line;
        }
        // The last row read below is at line + 2 + (rows - 1), which is line + 1 + rows. A label
        // that wasn't found leaves `line` at the table's end and fails here too.
        ASSERT_LT(line + 1 + rows, table.size()) << label << " in\n" << text;
        EXPECT_TRUE(std::regex_match(table[line + 1], heads)) << table[line + 1];
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string& row = table[line + 2 + r];
            std::smatch m;
            ASSERT_TRUE(std::regex_match(row, m, cells)) << row;
            EXPECT_EQ(m[1].str(), patternOf(r)) << row;
            expectPrinted(m[3].str(), expected[f][r][0].ours, row);
            for (std::size_t other = 0; other < 2; ++other) {
                const ByHand& h = expected[f][r][other];
                expectPrinted(m[4 + 3 * other].str(), h.theirs, row);
                const std::string difference = m[5 + 3 * other].str();
                expectPrinted(difference, h.difference, row);
                // Above 0 it says so; what rounds to nothing is 0.00.
                EXPECT_EQ(difference[0] == '+', h.difference >= 0.005) << row;
                expectPrinted(m[6 + 3 * other].str(), h.half, row);
            }
        }
    }
}

// A script is not played against itself, whatever its file is called: the
// shipped nearest.lua under another name, or --compare naming the script's
// own file by a link, leaves that column out and says so in one line (on
// stderr too for a document); --compare builtin is the built-in operator,
// there already; none is another operator.
TEST(League, AScriptIsNotComparedWithItself) {
    const std::string dir = testing::TempDir() + "league_itself";
    std::filesystem::create_directories(dir);
    const std::string copy = dir + "/mine.lua";
    const std::string link = dir + "/link.lua";
    // The directory may be left from an earlier run, so the copy overwrites the old one and the
    // link is removed first: create_symlink throws if its name is taken, while remove takes a
    // missing file as no error.
    std::filesystem::copy_file(operatorPath("nearest.lua"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(operatorPath("home-ground.lua"), link);
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> others;
        std::string said;  // the line that says what was left out, or ""
    } cases[] = {
        {{"--operator", copy},
         {"builtin"},
         copy + " is nearest.lua itself: not compared with itself (--compare names another)"},
        {{"--operator", operatorPath("home-ground.lua"), "--compare", link},
         {"builtin"},
         "--compare " + link + " is the script itself: not compared with itself"},
        {{"--operator", copy, "--compare", "builtin"},
         {"builtin"},
         "--compare builtin is the built-in operator, in the league already"},
        {{"--operator", copy, "--compare", "none"}, {"builtin", "none"}, ""},
        {{"--operator", copy, "--compare", operatorPath("home-ground.lua")},
         {"builtin", "home-ground.lua"},
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--batch", "--league", "--runs", "2", "--duration", "1m"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The last argument is what sets the cases apart, so it labels the failures.
        const std::string what = c.args.back();
        std::vector<std::string> asJson = args;
        asJson.insert(asJson.end(), {"--format", "json"});
        const CommandRun ran = runCommand(asJson);
        ASSERT_EQ(ran.status, 0) << what << ": " << ran.err;
        const json doc = json::parse(ran.out);
        EXPECT_EQ(doc["others"], json(c.others)) << what;
        // value() gives "" when the key is absent, so a case with nothing left out passes without
        // a "left_out" in the document.
        EXPECT_EQ(doc.value("left_out", ""), c.said) << what;
        // The whole of stderr is compared, so anything else the command wrote there would fail as
        // well.
        EXPECT_EQ(ran.err, c.said.empty() ? "" : "elevator: " + c.said + "\n") << what;
        for (const json& row : doc["rows"]) {
            // With one of the others left out, the rows must not carry the second group of keys at
            // all, not even as nulls.
            EXPECT_EQ(row.contains("other2"), c.others.size() == 2) << what;
        }
        // Without --format the output is the table, which holds the line itself, so stderr has to
        // stay empty this time.
        const CommandRun table = runCommand(args);
        ASSERT_EQ(table.status, 0) << what << ": " << table.err;
        const std::vector<std::string> lines = linesOf(table.out);
        // Looks for two different things: where something was left out, lines equal to the
        // expected one, of which there must be exactly one; where nothing was, any line that
        // speaks of a comparison with itself, of which there must be none.
        const auto says = [&](const std::string& line) {
            return c.said.empty() ? line.find("compared with itself") != std::string::npos
                                  : line == c.said;
        };
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), says), c.said.empty() ? 0 : 1)
            << table.out;
        EXPECT_EQ(table.err, "") << what;
    }
}

// The league's JSON has every setting of the batch's that a league takes,
// the warm-up among them.
TEST(League, ItsJsonHasEverySettingOfTheBatch) {
    // The seed and the warm-up are unlike the 20261221 and 0 that the league reports when they
    // aren't given, so a setting that was dropped on the way can't pass unseen.
    const CommandRun ran =
        runCommand({"--batch", "--league", "--operator", operatorPath("home-ground.lua"), "--runs",
                    "2", "--duration", "1m", "--warmup", "90s", "--seed", "7", "--format", "json"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const json doc = json::parse(ran.out);
    EXPECT_EQ(doc["warmup_s"], 90);
    EXPECT_EQ(doc["duration_s"], 60);
    EXPECT_EQ(doc["seed"], 7);
    EXPECT_EQ(doc["runs"], 2);
    EXPECT_EQ(doc["operator_script"], operatorPath("home-ground.lua"));
    EXPECT_EQ(doc["traffic"],
              json({"light", "busy", "up-peak", "down-peak", "lunch", "interfloor"}));
    // In the same order as "traffic", one rate to a pattern.
    EXPECT_EQ(doc["rate_per_5min"], json({37.5, 100, 100, 100, 100, 100}));
    // The batch's own head, for the settings both have.
    const CommandRun batch =
        runCommand({"--batch", "--runs", "2", "--duration", "1m", "--warmup", "90s", "--seed", "7",
                    "--operator", operatorPath("home-ground.lua"), "--format", "json"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const json head = json::parse(batch.out);
    // The plain batch is run with the same settings, so these keys must agree in value and not
    // only be there.
    for (const char* key : {"seed", "runs", "warmup_s", "duration_s", "operator_script"}) {
        EXPECT_EQ(doc[key], head[key]) << key;
    }
    for (const auto& [key, value] : head.items()) {
        // The keys named here are passed over; any other key of the batch's JSON must be in the
        // league's too. A setting added to the batch alone therefore fails this test until the
        // league writes it or the key is listed here.
        if (key != "per_run" && key != "summary" && key != "warnings" && key != "warning" &&
            key != "operator") {
            EXPECT_TRUE(doc.contains(key)) << key;
        }
    }
}

// --compare's table: a column an operator, named by it, the difference and
// the shares beside; no wider than 100 columns; its CSV keeps every figure
// under the keys it always had.
TEST(Compare, ItsTableNamesEachOperatorAndFitsATerminal) {
    const std::vector<std::string> args = {"--batch",
                                           "--runs",
                                           "3",
                                           "--duration",
                                           "6m",
                                           "--operator",
                                           operatorPath("home-ground.lua"),
                                           "--compare",
                                           operatorPath("nearest.lua")};
    const CommandRun table = runCommand(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_LE(widestLine(table.out), 100u) << table.out;
    const std::vector<std::string> lines = linesOf(table.out);
    // The heading is searched for, so the lines above it may change. The spaces it must begin with
    // stand over the column of the figures' labels, which has no head.
    const auto head = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return std::regex_match(line,
                                std::regex(" +home-ground\\.lua +nearest\\.lua +difference +better "
                                           "+tied +worse"));
    });
    ASSERT_NE(head, lines.end()) << table.out;
    // The label is matched lazily because it may hold spaces itself. The "±" part is optional in a
    // group that doesn't capture, so the shares stay at groups 6 to 8 with or without an interval.
    const std::regex row(
        "(.+?) +([0-9.]+) +([0-9.]+) +([-+]?[0-9.]+)(?: \xc2\xb1([0-9.]+))? +"
        "([0-9]+|-) +([0-9]+|-) +([0-9]+|-)");
    std::vector<std::string> asCsv = args;
    asCsv.insert(asCsv.end(), {"--format", "csv"});
    const CommandRun csv = runCommand(asCsv);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> rows = linesOf(csv.out);
    ASSERT_EQ(rows.size(), 1 + report::figureCount);
    EXPECT_EQ(rows[0],
              "figure,first_mean,second_mean,difference_mean,difference_ci95_low,"
              "difference_ci95_high,first_better_pct,tied_pct,first_worse_pct,runs");
    for (std::size_t f = 0; f < report::figureCount; ++f) {
        // The figures follow the heading directly, one line each, in the order of
        // report::figureDescriptions().
        const std::string& line = *(head + 1 + static_cast<long>(f));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        const std::vector<std::string> c = csvFields(rows[1 + f]);
        ASSERT_EQ(c.size(), 10u) << rows[1 + f];
        EXPECT_EQ(m[1].str(), report::figureDescriptions()[f].label);
        EXPECT_EQ(c[0], report::figureDescriptions()[f].key);
        // Groups 2 to 4 of the table against fields 1 to 3 of the CSV: the first mean, the second,
        // and the difference.
        for (int k = 0; k < 3; ++k) {
            expectPrinted(m[2 + k].str(), std::strtod(c[1 + k].c_str(), nullptr), line);
        }
        // The CSV gives the two ends and the table the half width, so half the distance between
        // the ends is compared: ends of -1.00 and 3.00 give 2.00. For empty fields strtod gives 0,
        // and the result goes unused.
        const double half =
            (std::strtod(c[5].c_str(), nullptr) - std::strtod(c[4].c_str(), nullptr)) / 2;
        if (!c[4].empty()) {
            expectPrinted(m[5].str(), half, line);
        } else {
            EXPECT_FALSE(m[5].matched) << line;
        }
        for (int k = 0; k < 3; ++k) {
            // What the CSV leaves empty, the table shows as "-".
            if (c[6 + k].empty()) {
                EXPECT_EQ(m[6 + k].str(), "-") << line;
            } else {
                // The table rounds the shares to whole percents, so 66.67 may stand there as 67,
                // up to half a percent off.
                EXPECT_NEAR(std::strtod(m[6 + k].str().c_str(), nullptr),
                            std::strtod(c[6 + k].c_str(), nullptr), 0.5 + 1e-9)
                    << line;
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
    // Made once and held against all three seconds, since the first operator's runs don't depend
    // on whom it is compared with. The level, the 3 runs and the 3 minutes match the command line
    // below.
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
        // Set once a figure's means differ. Without it the test would pass even if both sides had
        // been played by the same operator.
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
                // A run where either side lacks the figure is dropped from both, so a[i] and b[i]
                // still come from one seed.
                if (report::known(ours[f][r]) && report::known(theirs[f][r])) {
                    a.push_back(ours[f][r]);
                    b.push_back(theirs[f][r]);
                    using B = report::FigureDescription::Better;
                    // Which way is better depends on the figure: with Better::lower, 12 against 15
                    // counts for the first operator, with Better::higher it doesn't. A figure that
                    // is neither adds nothing.
                    better += (d.better == B::lower && a.back() < b.back()) ||
                              (d.better == B::higher && a.back() > b.back());
                    tied += a.back() == b.back();
                }
            }
            EXPECT_EQ(got["runs"], a.size()) << at;
            // No run has the figure on both sides, so the means are null. Skipping the rest also
            // keeps compared() from being called with no values, where n - 1 would wrap round.
            if (a.empty()) {
                EXPECT_TRUE(got["first_mean"].is_null()) << at;
                continue;
            }
            const ByHand h = compared(a, b);
            differs = differs || h.ours != h.theirs;
            EXPECT_NEAR(got["first_mean"].get<double>(), h.ours, 1e-9) << at;
            EXPECT_NEAR(got["second_mean"].get<double>(), h.theirs, 1e-9) << at;
            EXPECT_NEAR(got["difference_mean"].get<double>(), h.difference, 1e-9) << at;
            // studentT knows 3 runs alone. With fewer pairs left the half width is NaN, so the
            // means are checked and the interval is not.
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
                // Shares of the pairs counted, not of all runs. With better = 2 and tied = 0 of 3
                // they are 66.67, 0 and 33.33, the last being what the other two leave.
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
