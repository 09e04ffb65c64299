// Batch runs, their report and the command line, with no window and no X
// server: the model alone.

#include <gtest/gtest.h>

#include "model/human.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/duration.h"
#include "base/layout.h"
#include "batch/batch.h"
#include "batch/progress.h"
#include "cli/command_line.h"
#include "command_run.h"
#include "files/output_file.h"
#include "files/same_file.h"
#include "recording/settings.h"
#include "report/report.h"
#include "report/tally.h"
#include "temp_file.h"

namespace {

batch::Plan busyPlan(std::int64_t ticks, int runs, int jobs) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.operatorOn = true;
    plan.durationTicks = ticks;
    plan.runs = runs;
    plan.jobs = jobs;
    return plan;
}

std::string tableOf(const batch::Plan& plan, const std::vector<batch::Run>& runs) {
    report::Setup setup;
    setup.runs = plan.runs;
    return report::format(report::Format::csv, setup, batch::figuresOfRuns(runs)) +
           report::format(report::Format::json, setup, batch::figuresOfRuns(runs));
}

// The same plan gives the same bytes whatever the threads, and run r of many
// is the single run of seed S + r.
TEST(Batch, RunsAreTheSameWhateverTheThreads) {
    const batch::Plan many = busyPlan(9000, 4, 1);
    batch::Plan threaded = many;
    threaded.jobs = 8;
    const auto one = batch::runAll(many);
    EXPECT_EQ(tableOf(many, one), tableOf(threaded, batch::runAll(threaded)));

    batch::Plan single = busyPlan(9000, 1, 1);
    single.options.seed = many.options.seed + 2;
    EXPECT_EQ(batch::runAll(single)[0].figures, one[2].figures);
    EXPECT_NE(one[0].figures, one[1].figures) << "each run has a seed of its own";
}

// What no run expects (memory that runs out) reaches main, which tells it in
// one line, from the progress bar's worker as from the pool's.
TEST(Batch, AnExceptionInAWorkerReachesTheCaller) {
    const auto runOutOfMemory = [](batch::Progress& /*progress*/) { throw std::bad_alloc(); };
    EXPECT_THROW(batch::withProgress(runOutOfMemory, ticksPerHour, 1), std::bad_alloc);
}

// A warm-up leaves out the passengers created in it, and counts the rest
// over the duration that follows it.
TEST(Batch, WarmUpCountsOnlyLaterPassengers) {
    batch::Plan plan = busyPlan(18000, 1, 1);
    const report::RunFigures cold = batch::runOne(plan, 0).figures;
    plan.warmupTicks = 9000;
    plan.durationTicks = 9000;
    const report::RunFigures warm = batch::runOne(plan, 0).figures;
    EXPECT_LT(warm[report::arrived], cold[report::arrived]);
    EXPECT_GT(warm[report::arrived], 0.3 * cold[report::arrived]);
    EXPECT_EQ(batch::runOne(plan, 0).periods.size(), 1u);
}

// Waits of 1..100 ticks, one passenger each, fed by hand.
TEST(Tally, PercentilesAreExactToOneTick) {
    report::Tally tally;
    for (int wait = 1; wait <= 100; ++wait) {
        tally.created(human{}, 0);
        human p;
        Journey& j = p.journey;
        j.createdAt = 1000;
        j.boardedAt = 1000 + wait;
        tally.alighted(p, 1000 + wait + 60);
    }
    const struct {
        double share;
        std::int64_t ticks;
    } cases[] = {{0.5, 50}, {0.9, 90}, {0.95, 95}, {1.0, 100}, {0.001, 1}, {0.505, 51}};
    for (const auto& c : cases) {
        EXPECT_EQ(tally.waitPercentile(c.share), c.ticks) << c.share;
    }
    EXPECT_EQ(tally.waitedLongerThan(90), 10);
    EXPECT_EQ(tally.longestToDestination(), 160);
    tally.advance(report::Tally::periodTicks, 0);  // the one whole period ends
    const report::RunFigures f = report::measureRun(tally, report::AtEnd{});
    EXPECT_DOUBLE_EQ(f[report::waitMedian], 50 / 30.0);
    EXPECT_DOUBLE_EQ(f[report::waitMean], 50.5 / 30.0);
    EXPECT_DOUBLE_EQ(f[report::transitMean], 2.0);
    EXPECT_DOUBLE_EQ(f[report::waitOver30], 0);
    EXPECT_DOUBLE_EQ(f[report::deliveredPerFiveMinutes], 100);
}

TEST(Tally, LongWaitsShareTheLastBinAndKeepTheirMaximum) {
    report::Tally tally;
    const std::int64_t waits[] = {10, 2 * report::Tally::binnedTicks, 20};
    for (std::int64_t wait : waits) {
        human p;
        Journey& j = p.journey;
        j.boardedAt = wait;
        tally.alighted(p, wait + 1);
    }
    EXPECT_EQ(tally.waitPercentile(0.5), 20);
    EXPECT_EQ(tally.waitPercentile(1.0), 2 * report::Tally::binnedTicks);
    EXPECT_EQ(tally.waitedLongerThan(1800), 1);
}

// Against the standard quantiles t(0.975, df), inside the table and in the
// expansion beyond it.
// The wait at the shaft leaves out the walk there: a lone passenger far
// from the car waits at the shaft its whole wait but the walk, and one who
// walks straight into a waiting car not at all.
TEST(Batch, TheWaitAtTheShaftLeavesOutTheWalk) {
    const auto walk = static_cast<std::int64_t>(std::ceil(layout::boardingX / layout::walkSpeed));
    const struct {
        Arrival alone;
        bool straightIn;
    } cases[] = {{{0, 5, 0}, false}, {{0, 0, 3}, true}};
    for (const auto& c : cases) {
        batch::Plan plan;
        plan.options.operatorOn = true;
        plan.options.arrivals = std::make_shared<const std::vector<Arrival>>(1, c.alone);
        plan.durationTicks = 2 * ticksPerMinute;
        const report::RunFigures f = batch::runOne(plan, 0).figures;
        ASSERT_EQ(f[report::delivered], 1) << c.alone.start;
        const double walked = f[report::waitMean] - f[report::shaftWaitMean];
        EXPECT_NEAR(walked, static_cast<double>(walk) / ticksPerSecond, 2.0 / ticksPerSecond)
            << c.alone.start;
        if (c.straightIn) {
            EXPECT_LE(f[report::shaftWaitMean], 1.0 / ticksPerSecond);
        } else {
            EXPECT_GT(f[report::shaftWaitMean], 1);
        }
    }
}

TEST(Report, StudentsTMatchesTheStandardQuantiles) {
    const struct {
        int df;
        double t;
    } cases[] = {{1, 12.7062}, {2, 4.3027},  {10, 2.2281},  {29, 2.0452},
                 {30, 2.0423}, {31, 2.0395}, {100, 1.9840}, {1000, 1.9623}};
    for (const auto& c : cases) {
        EXPECT_NEAR(report::studentT95(c.df), c.t, 0.0006) << c.df;
    }
}

TEST(Report, ConfidenceIntervalUsesStudentsT) {
    EXPECT_NEAR(report::studentT95(40), 2.021, 0.001);
    EXPECT_NEAR(report::studentT95(120), 1.980, 0.001);
    std::vector<report::RunFigures> runs(3);
    const double means[] = {2, 4, 6};
    for (std::size_t i = 0; i < 3; ++i) {
        runs[i][report::waitMean] = means[i];
    }
    const report::Spread s = report::summarise(runs)[report::waitMean];
    EXPECT_DOUBLE_EQ(s.mean, 4);
    EXPECT_NEAR(s.high - s.mean, 4.3026527 * 2 / std::sqrt(3.0), 1e-6);
    EXPECT_EQ(s.min, 2);
    EXPECT_EQ(s.max, 6);
}

TEST(Report, WarnsWhenFewerThanNineteenInTwentyWereDelivered) {
    std::vector<report::RunFigures> runs(1);
    runs[0][report::arrived] = 100;
    runs[0][report::delivered] = 95;
    EXPECT_EQ(report::deliveryWarning(runs), "");
    runs[0][report::delivered] = 94;
    EXPECT_NE(report::deliveryWarning(runs), "");
}

// A run that does not keep up is flagged, from its refusals or from a queue
// that grows through it; and a short run from an empty building is warned of.
TEST(Report, FlagsRunsThatDoNotKeepUpAndShortRunsFromEmpty) {
    report::Tally growing;
    for (int period = 1; period <= 6; ++period) {
        growing.advance(period * report::Tally::periodTicks, period < 4 ? 1 : 12);
    }
    report::Tally steady;
    for (int period = 1; period <= 6; ++period) {
        steady.advance(period * report::Tally::periodTicks, period % 2 == 0 ? 4 : 8);
    }
    const struct {
        const char* what;
        report::RunFigures figures;
        double saturated;
    } cases[] = {
        {"a growing queue", report::measureRun(growing, report::AtEnd{12, 0, {}}), 100},
        {"a queue that comes and goes", report::measureRun(steady, report::AtEnd{8, 0, {}}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.figures[report::saturated], c.saturated) << c.what;
    }
    batch::Plan plan = busyPlan(20 * ticksPerMinute, 1, 1);
    plan.options.operatorOn = false;  // nobody carried: the queue fills, the rest are refused
    EXPECT_EQ(batch::runOne(plan, 0).figures[report::saturated], 100);
    plan.options.operatorOn = true;
    const report::RunFigures kept = batch::runOne(plan, 0).figures;
    EXPECT_EQ(kept[report::saturated], 0);

    report::Setup setup;
    const auto warned = [&](std::int64_t warmup, std::int64_t duration) {
        setup.warmupTicks = warmup;
        setup.durationTicks = duration;
        const auto said = report::warnings(setup, {kept});
        return std::any_of(said.begin(), said.end(), [](const std::string& w) {
            return w.find("from an empty building") != std::string::npos;
        });
    };
    EXPECT_TRUE(warned(0, 10 * ticksPerMinute));
    EXPECT_FALSE(warned(0, 15 * ticksPerMinute));
    EXPECT_FALSE(warned(ticksPerMinute, 10 * ticksPerMinute));
}

// The answer's defining property: its rate meets the limits and one more
// passenger per 5 minutes does not, and the answer names the limit that failed.
TEST(Capacity, TheRateFoundMeetsTheLimitsAndTheNextDoesNot) {
    batch::Plan plan = busyPlan(9000, 2, 2);
    plan.options.traffic = Traffic::Level::morningPeak;
    const batch::Limits limits{6, 0.5};
    const batch::Capacity found = batch::capacity(plan, limits);
    ASSERT_GT(found.rate, 1);
    EXPECT_TRUE(batch::judge(batch::figuresOfRuns(found.runs), limits).met());
    plan.options.rate = found.rate + 1;
    const batch::Verdict next = batch::judge(batch::figuresOfRuns(batch::runAll(plan)), limits);
    EXPECT_FALSE(next.met());
    EXPECT_EQ(found.failedRate, found.rate + 1);
    const report::CapacityAnswer a = batch::answer(found, limits, "up-peak");
    EXPECT_EQ(
        a.sentence.rfind("Capacity for up-peak traffic: " + std::to_string(found.rate) +
                             " passengers per 5 minutes keep the mean waiting time within "
                             "6.0 s with at most 0.50 % refused and every run keeping up; at " +
                             std::to_string(found.rate + 1) + ", ",
                         0),
        0u)
        << a.sentence;
}

// What the answer says of the lowest rate that failed, from the verdict on it
// written out here: the limit, or the limits, it failed on.
TEST(Capacity, TheAnswerNamesTheLimitsTheNextRateFailed) {
    const batch::Limits limits{6, 0.5};
    const std::string kept =
        "Capacity for up-peak traffic: 40 passengers per 5 minutes keep the "
        "mean waiting time within 6.0 s with at most 0.50 % refused and every "
        "run keeping up; at 41, ";
    const struct {
        batch::Verdict failed;
        const char* limitedBy;
        std::string sentence;
    } cases[] = {
        {{5.2, 0.8, 0, 10, true, false}, "refusals", kept + "0.80 % of the arrivals are refused."},
        {{7.25, 0.1, 0, 10, false, true}, "waiting", kept + "the mean waiting time is 7.25 s."},
        {{5.2, 0.1, 1, 10, true, true}, "saturation", kept + "1 of 10 runs does not keep up."},
        {{7.25, 0.8, 3, 10, false, false},
         "waiting+refusals+saturation",
         kept + "the mean waiting time is 7.25 s, 0.80 % of the arrivals are refused and 3 of 10 "
                "runs do not keep up."},
    };
    for (const auto& c : cases) {
        batch::Capacity found;
        found.rate = 40;
        found.failedRate = 41;
        found.failed = c.failed;
        const report::CapacityAnswer a = batch::answer(found, limits, "up-peak");
        EXPECT_EQ(a.limitedBy, c.limitedBy);
        EXPECT_EQ(a.sentence, c.sentence);
    }
}

// The refusals are a share of all the runs' arrivals, so that one refusal
// in one of many runs does not fail a rate by itself.
// The target applies to the figure the criterion names, and the answer says
// which: runs whose mean wait meets a target their 95th percentile and worst
// 5 minutes do not.
TEST(Capacity, TheTargetAppliesToTheCriterionsFigure) {
    std::vector<report::RunFigures> runs(2);
    for (report::RunFigures& r : runs) {
        r[report::arrived] = 100;
        r[report::waitMean] = 8;
        r[report::waitP95] = 20;
        r[report::worstFiveMinuteWait] = 14;
    }
    const struct {
        report::Criterion criterion;
        bool met;
        double waiting;
    } cases[] = {{report::Criterion::mean, true, 8},
                 {report::Criterion::p95, false, 20},
                 {report::Criterion::worstFiveMinutes, false, 14}};
    for (const auto& c : cases) {
        const batch::Limits limits{10, 0.5, c.criterion};
        const batch::Verdict v = batch::judge(runs, limits);
        const char* keyword = report::describe(c.criterion).keyword;
        EXPECT_EQ(v.waitingMet, c.met) << keyword;
        EXPECT_EQ(v.waiting, c.waiting) << keyword;
        batch::Capacity found;
        found.rate = 40;
        found.failedRate = 41;
        found.failed = v;
        found.failed.waitingMet = false;
        const report::CapacityAnswer said = batch::answer(found, limits, "up-peak");
        const std::string words = report::describe(c.criterion).words;
        EXPECT_NE(said.sentence.find("keep " + words + " within 10.0 s"), std::string::npos)
            << said.sentence;
        EXPECT_NE(said.sentence.find(words + " is "), std::string::npos) << said.sentence;
    }
}

TEST(Capacity, JudgesTheMeanWaitAndTheShareRefused) {
    const struct {
        const char* what;
        double wait;  // each run's mean
        double refusedFirst, refusedSecond;
        bool waitingMet, refusalsMet;
    } cases[] = {
        {"within both", 20, 0, 0, true, true},
        {"the mean past the target", 20.1, 0, 0, false, true},
        {"0.5 % refused, over both runs", 20, 10, 0, true, true},
        {"past 0.5 %", 20, 10, 1, true, false},
        {"nobody delivered", report::none, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        std::vector<report::RunFigures> runs(2);
        for (auto& r : runs) {
            r[report::arrived] = 1000;
            r[report::delivered] = report::known(c.wait) ? 900 : 0;
            r[report::waitMean] = c.wait;
        }
        runs[0][report::refused] = c.refusedFirst;
        runs[1][report::refused] = c.refusedSecond;
        const batch::Verdict v = batch::judge(runs, {20, 0.5});
        EXPECT_EQ(v.waitingMet, c.waitingMet) << c.what;
        EXPECT_EQ(v.refusalsMet, c.refusalsMet) << c.what;
    }
}

// No rate at all, and every rate up to the ceiling, are said in words.
TEST(Capacity, SaysWhenNoRateOrEveryRateMeetsTheLimits) {
    batch::Plan plan = busyPlan(3000, 1, 1);
    const batch::Capacity none = batch::capacity(plan, {0.1, 0.5}, 8);
    EXPECT_EQ(none.rate, 0);
    EXPECT_FALSE(none.runs.empty()) << "the runs at 1 passenger per 5 minutes";
    const report::CapacityAnswer noRate = batch::answer(none, {0.1, 0.5}, "busy");
    EXPECT_EQ(noRate.sentence.rfind("No rate keeps the mean waiting time within 0.1 s with at "
                                    "most 0.50 % refused and every run keeping up, for busy "
                                    "traffic: at 1 passenger per 5 minutes, ",
                                    0),
              0u)
        << noRate.sentence;
    EXPECT_EQ(noRate.limitedBy, "waiting");

    const batch::Capacity all = batch::capacity(plan, {3600, 100}, 8);
    EXPECT_EQ(all.rate, 8);
    const report::CapacityAnswer ceiling = batch::answer(all, {3600, 100}, "busy");
    EXPECT_EQ(ceiling.limitedBy, "ceiling");
    EXPECT_NE(ceiling.sentence.find("the highest rate the search tries"), std::string::npos);
}

// Each pattern's share of trips, over about 10,000 arrivals: within four
// standard deviations of what it is built to give.
TEST(Traffic, NewPatternsGiveTheirSplitAndRate) {
    const struct {
        Traffic::Level level;
        double fromGround, toGround;  // shares of trips starting, ending at floor 0
    } cases[] = {
        {Traffic::Level::downPeak, 0.2 / 6, 0.8 + 0.2 / 6},
        {Traffic::Level::lunch, 0.45, 0.45},
        {Traffic::Level::interfloor, 0, 0},
    };
    for (const auto& c : cases) {
        Traffic traffic(7);
        traffic.setLevel(c.level);
        long arrivals = 0, from = 0, to = 0, same = 0;
        const long ticks = 900000;  // 100 passengers per 5 minutes: 10,000 expected
        for (long t = 0; t < ticks; ++t) {
            traffic.tick([&](int start, int destination) {
                ++arrivals;
                from += start == 0;
                to += destination == 0;
                same += start == destination;
            });
        }
        const char* name = Traffic::describe(c.level).keyword;
        EXPECT_NEAR(arrivals, 10000, 4 * std::sqrt(10000.0)) << name;
        const auto within = [&](double share, long count) {
            const double sd = std::sqrt(share * (1 - share) / static_cast<double>(arrivals));
            EXPECT_NEAR(static_cast<double>(count) / static_cast<double>(arrivals), share,
                        4 * sd + 1e-12)
                << name;
        };
        within(c.fromGround, from);
        within(c.toGround, to);
        EXPECT_EQ(same, 0) << name;
    }
}

TEST(Traffic, RateOverridesEveryLevel) {
    Traffic traffic(3);
    traffic.setLevel(Traffic::Level::light);
    traffic.setRate(300);  // one a second
    long arrivals = 0;
    for (long t = 0; t < 300000; ++t) {
        traffic.tick([&](int, int) { ++arrivals; });
    }
    EXPECT_NEAR(arrivals, 10000, 400);
    EXPECT_DOUBLE_EQ(traffic.perFiveMinutes(), 300);
}

// Bad options and values: one line, status 2; and what good ones set.
TEST(CommandLine, BadOptionsEndWithStatusTwo) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--traffic", "sideways"},
        {"--speed", "3"},
        {"--rate", "0"},
        {"--rate", "many"},
        {"--duration", "5m"},
        {"--batch", "--duration", "5q"},
        {"--batch", "--duration", "0"},
        {"--batch", "--runs", "0"},
        {"--batch", "--format", "xml"},
        {"--target", "20"},
        {"--batch", "--target", "20"},
        {"--operator", "--batch", "--no-operator"},
        {"stray"},
    };
    for (const auto& args : bad) {
        std::vector<const char*> argv{"elevator"};
        argv.insert(argv.end(), args.begin(), args.end());
        cli::CommandLine line;
        const auto status = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
        EXPECT_EQ(status, std::optional<int>(2)) << args[0] << " " << args.back();
    }
}

// Values once accepted silently, each now refused with its reason.
TEST(CommandLine, RefusesWhatWouldBeIgnoredOrMisread) {
    const struct {
        std::vector<const char*> args;
        const char* says;
    } cases[] = {
        {{"--batch", "--traffic", "off", "--rate", "100"},
         "elevator: --rate does not go with --traffic off, which brings nobody\n"},
        {{"--traffic", "off", "--rate", "100"}, "--rate does not go with --traffic off"},
        {{"--capacity", "--traffic", "off"}, "--capacity does not go with --traffic off"},
        {{"--capacity", "--rate", "100"}, "--rate excludes --capacity"},
        {{"--capacity", "--target", "nan"}, "--target: nan is not a number of seconds from 0.1"},
        {{"--batch", "--runs", "abc"}, "--runs: abc is not a whole number from 1 to 100000"},
        {{"--batch", "--runs", "0"}, "--runs: 0 is not a whole number from 1 to 100000"},
        {{"--speed", "3"}, "--speed: 3 is not one of 1, 2, 4, 8"},
        {{"--batch", "--series", ""}, "--series: an empty path"},
        {{"--record", ""}, "--record: an empty path"},
        {{"--replay", "", "--batch"}, "--replay: an empty path"},
        {{"--batch", "--duration", "10000h"},
         "--duration: longer than a year: 10000h (at most 8760h)"},
        {{"--batch", "--seed", "4294967295", "--runs", "2"},
         "the last run's seed, 4294967296, passes 4294967295"},
        {{"--batch", "--arrivals", "a.csv", "--traffic", "busy"}, "--traffic excludes --arrivals"},
        {{"--batch", "--arrivals", "a.csv", "--rate", "9"}, "--rate excludes --arrivals"},
        {{"--capacity", "--arrivals", "a.csv"}, "--arrivals excludes --capacity"},
        {{"--capacity", "--passengers", "p.csv"}, "--passengers excludes --capacity"},
        {{"--replay", "r.rec", "--passengers", "p.csv"}, "--passengers excludes --replay"},
        {{"--passengers", ""}, "--passengers: an empty path"},
        {{"--batch", "--by-period"}, "--by-period requires --profile"},
        {{"--batch", "--profile", "p.csv", "--traffic", "busy"}, "--traffic excludes --profile"},
        {{"--batch", "--profile", "p.csv", "--arrivals", "a.csv"}, "--arrivals excludes --profile"},
        {{"--batch", "--sweep", "10:5:1"}, "FROM from 1, TO up to 100000, FROM at most TO"},
        {{"--batch", "--sweep", "10:20"}, "not FROM:TO:STEP in passengers per 5 minutes: 10:20"},
        {{"--batch", "--sweep", "1:5000:1"}, "more than 1000 rates: 1:5000:1"},
        {{"--batch", "--sweep", "10:20:5", "--traffic", "off"},
         "--sweep does not go with --traffic off"},
        {{"--capacity", "--criterion", "median"}, "median is not one of"},
        {{"--lang", "de"}, "--lang: de is not one of pl|en"},
    };
    for (const auto& c : cases) {
        const auto [status, said] = parsedAlone(c.args);
        EXPECT_EQ(status, std::optional<int>(2)) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // The highest seed is a recording's too, and it runs alone.
    const char* highest[] = {"elevator", "--batch", "--seed", "4294967295"};
    cli::CommandLine line;
    EXPECT_EQ(cli::parseCommandLine(4, highest, line), std::nullopt);
    EXPECT_EQ(line.options.seed, 4294967295u);
}

// A process pinned to one core runs one thread unless told otherwise.
TEST(CommandLine, JobsDefaultToTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &before)) {
            CPU_SET(core, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const char* argv[] = {"elevator", "--batch"};
    cli::CommandLine line;
    const auto status = cli::parseCommandLine(2, argv, line);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(status, std::nullopt);
    EXPECT_EQ(line.jobs, 1);
}

TEST(CommandLine, OptionsSetWhatTheKeysSet) {
    const char* argv[] = {"elevator",   "--traffic", "lunch",   "--rate", "150",    "--seed", "9",
                          "--operator", "--stats",   "--speed", "4",      "--lang", "en"};
    cli::CommandLine line;
    EXPECT_EQ(cli::parseCommandLine(13, argv, line), std::nullopt);
    EXPECT_EQ(line.language, Language::en);
    EXPECT_FALSE(line.batch);
    EXPECT_EQ(line.options.traffic, Traffic::Level::lunch);
    EXPECT_EQ(line.options.rate, 150);
    EXPECT_EQ(line.options.seed, 9u);
    EXPECT_TRUE(line.options.operatorOn);
    EXPECT_TRUE(line.options.statistics);
    EXPECT_EQ(line.options.speed, 4);

    // The language is not the session's: a replay may be shown in either.
    const char* replayArgv[] = {"elevator", "--replay", "r.rec", "--lang", "en"};
    cli::CommandLine replayLine;
    EXPECT_EQ(cli::parseCommandLine(5, replayArgv, replayLine), std::nullopt);
    EXPECT_EQ(replayLine.language, Language::en);

    const char* batchArgv[] = {"elevator", "--batch", "--duration", "90m", "--warmup", "600s"};
    cli::CommandLine batchLine;
    EXPECT_EQ(cli::parseCommandLine(6, batchArgv, batchLine), std::nullopt);
    EXPECT_TRUE(batchLine.options.operatorOn) << "the operator is on in batch";
    EXPECT_EQ(batchLine.options.traffic, Traffic::Level::busy);
    EXPECT_EQ(batchLine.durationTicks, 90 * 60 * 30);
    EXPECT_EQ(batchLine.warmupTicks, 600 * 30);
}

// A new option is one row of a table: a setting of the rules becomes an
// option of the command line, a key of the recording's options line that is
// written and read back, and one a replay refuses; an option of the batch
// alone is refused outside a batch and with a replay. Nothing else names them.
TEST(CommandLine, ANewOptionIsOneRowOfItsTable) {
    // "--pace", a second name for the speed, as a new setting would be.
    const recording::Setting pace{
        "--pace",
        "N",
        "Ticks per frame, again",
        "pace",
        [](const Options& o) { return std::to_string(o.speed); },
        [](std::string_view text, Options& o) {
            o.speed = std::stoi(std::string(text));
            return std::string();
        },
        [](std::string_view text, Options& o) {
            o.speed = std::stoi(std::string(text));
            return text == "3" ? std::string("3 is not a pace") : std::string();
        },
    };
    std::vector<recording::Setting> settings = recording::settings();
    settings.push_back(pace);
    std::vector<cli::Option> table = cli::options();
    table.push_back(cli::settingOption(pace));
    table.push_back(
        {"--knob",
         cli::Option::Group::batch,
         "N",
         "A knob of the batch's",
         false,
         false,
         true,
         nullptr,
         [](cli::CommandLine& line, const std::string& text) { line.runs = std::stoi(text); },
         {},
         ""});
    const auto parse = [&](std::vector<const char*> args, cli::CommandLine& line) {
        args.insert(args.begin(), "elevator");
        testing::internal::CaptureStderr();
        const auto status =
            cli::parseCommandLine(static_cast<int>(args.size()), args.data(), line, table);
        return std::pair{status, testing::internal::GetCapturedStderr()};
    };

    cli::CommandLine line;
    EXPECT_EQ(parse({"--pace", "4"}, line).first, std::nullopt);
    EXPECT_EQ(line.options.speed, 4);
    const std::string written = recording::optionsLine(line.options, settings);
    EXPECT_NE(written.find(" pace=4"), std::string::npos) << written;
    Options read;
    std::vector<std::string_view> words;
    std::istringstream split(written);
    std::vector<std::string> kept{std::istream_iterator<std::string>(split), {}};
    words.assign(kept.begin() + 1, kept.end());
    EXPECT_EQ(recording::readOptions(words, read, settings), "");
    EXPECT_EQ(read.speed, 4);
    words.pop_back();
    EXPECT_EQ(recording::readOptions(words, read, settings), "the option pace is missing");

    const struct {
        std::vector<const char*> args;
        const char* says;
    } refusals[] = {
        {{"--pace", "3"}, "--pace: 3 is not a pace"},
        {{"--replay", "r.rec", "--pace", "4"}, "--replay excludes --pace"},
        {{"--knob", "5"}, "--knob works only with --batch"},
        {{"--replay", "r.rec", "--batch", "--knob", "5"}, "--replay excludes --knob"},
    };
    for (const auto& c : refusals) {
        cli::CommandLine refused;
        const auto [status, said] = parse(c.args, refused);
        EXPECT_EQ(status, std::optional<int>(2)) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    cli::CommandLine batch;
    EXPECT_EQ(parse({"--batch", "--knob", "5"}, batch).first, std::nullopt);
    EXPECT_EQ(batch.runs, 5);

    testing::internal::CaptureStdout();
    cli::CommandLine help;
    const char* asked[] = {"elevator", "--help"};
    EXPECT_EQ(cli::parseCommandLine(2, asked, help, table), std::optional<int>(0));
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("--pace N"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--knob N"), std::string::npos) << shown;
}

TEST(CommandLine, DurationsInTicksSecondsMinutesAndHours) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ticks;
    } cases[] = {{"90m", 162000},
                 {"8h", 864000},
                 {"3600s", 108000},
                 {"54000", 54000},
                 {"12t", 12},
                 {"0", 0},
                 {"", std::nullopt},
                 {"m", std::nullopt},
                 {"5 m", std::nullopt},
                 {"-5m", std::nullopt},
                 {"9999999h", std::nullopt},
                 {"99999999999999999999", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(parseDuration(c.text), c.ticks) << c.text;
    }
}

}  // namespace

namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A path that cannot be written is named before any run, with the system's reason.
TEST(OutputFile, PathsThatCannotBeWrittenAreNamedAtOnce) {
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"/", "/: Is a directory"},
        {"/dev/full", "/dev/full: No space left on device"},
        {"/nonexistent/day.csv", "/nonexistent/day.csv: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(files::OutputFile::open(c.path, "head\n", error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

// The old file stays until the new one is complete, and then gives way to it.
TEST(OutputFile, AnEarlierFileStaysUntilTheNewOneIsComplete) {
    const std::string path = uniqueTempFile("series");
    std::ofstream(path) << "the earlier series\n";
    std::string error;
    {
        auto file = files::OutputFile::open(path, "head\n", error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(contents(path), "the earlier series\n");
    }
    EXPECT_EQ(contents(path), "the earlier series\n") << "a run that stopped leaves it";
    auto file = files::OutputFile::open(path, "head\n", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->finish("rows\n", error)) << error;
    EXPECT_EQ(contents(path), "head\nrows\n");
    const std::string directory = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string other = entry.path().filename().string();
        EXPECT_TRUE(other == name || other.rfind(name + ".", 0) != 0)
            << "a temporary file was left: " << other;
    }
}

// A directory of the test's own, removed with what is in it.
struct Directory {
    std::string path;
    Directory() {
        std::string pattern = testing::TempDir() + "outputs.XXXXXX";
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory() { std::filesystem::remove_all(path); }
};

// Through a link the file it names is replaced, and the link stays a link
// (a file put in the link's place would leave the target as it was): a link
// by a whole path, by one relative to its own directory, a link to a link,
// and a link to a file not there yet, which is made.
TEST(OutputFile, ALinksTargetIsReplacedAndTheLinkStays) {
    const struct {
        const char* name;
        const char* linksTo;  // from the link's directory; "@" is the whole path of the directory
        const char* written;  // the file the rows land in, from there
        bool earlier;         // it holds an earlier file
    } cases[] = {
        {"whole path", "@/sub/target.csv", "sub/target.csv", true},
        {"relative", "sub/target.csv", "sub/target.csv", true},
        {"a link to a link", "other.link", "sub/target.csv", true},
        {"to a file not there yet", "sub/new.csv", "sub/new.csv", false},
    };
    for (const auto& c : cases) {
        const Directory d;
        std::filesystem::create_directory(d.path + "/sub");
        if (c.earlier) {
            std::ofstream(d.path + "/sub/target.csv") << "the earlier series\n";
        }
        ASSERT_EQ(symlink("sub/target.csv", (d.path + "/other.link").c_str()), 0);
        std::string target = c.linksTo;
        if (target[0] == '@') {
            target = d.path + target.substr(1);
        }
        const std::string link = d.path + "/series.link";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        std::string error;
        auto file = files::OutputFile::open(link, "head\n", error);
        ASSERT_TRUE(file) << c.name << ": " << error;
        ASSERT_TRUE(file->finish("rows\n", error)) << c.name << ": " << error;
        struct stat info = {};
        EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            << c.name << ": the link is gone";
        std::vector<char> named(4096);
        const ssize_t length = readlink(link.c_str(), named.data(), named.size());
        EXPECT_EQ(std::string(named.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0))),
                  target)
            << c.name;
        EXPECT_EQ(contents(d.path + "/" + c.written), "head\nrows\n") << c.name;
        EXPECT_EQ(contents(link), "head\nrows\n") << c.name;
        // Nothing of a temporary file is left, beside the link or the target.
        for (const std::string& dir : {d.path, d.path + "/sub"}) {
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                EXPECT_EQ(entry.path().filename().string().find(".csv."), std::string::npos)
                    << c.name << ": " << entry.path();
            }
        }
    }
}

// A file replaced keeps its mode and its owner, as a file written in place
// would; through a link, the target's. A new one gets what the umask leaves.
TEST(OutputFile, AReplacedFileKeepsItsModeAndOwner) {
    const Directory d;
    const std::string path = d.path + "/log.csv";
    const std::string target = d.path + "/target.csv";
    ASSERT_EQ(symlink("target.csv", (d.path + "/log.link").c_str()), 0);
    // As root the file is given to another user, as a user's own file is
    // one root writes over; a user can only give it another group of its own
    // (with none, the check is the user's own).
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 4321 : getuid();
    gid_t group = root ? 4322 : getgid();
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    if (!root && getgroups(static_cast<int>(groups.size()), groups.data()) >= 0) {
        for (const gid_t g : groups) {
            group = g != getgid() ? g : group;
        }
    }
    const struct {
        std::string written;  // the path the program is given
        std::string file;     // the file that holds the rows
        mode_t mode;          // the earlier file's; 0: none, a new one
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {path, path, 0640, 022, 0640},
        {path, path, 0604, 077, 0604},
        {path, path, 0, 022, 0644},
        {path, path, 0, 027, 0640},
        {d.path + "/log.link", target, 0600, 022, 0600},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(c.file);
        if (c.mode != 0) {
            std::ofstream(c.file) << "earlier\n";
            ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
            ASSERT_EQ(chown(c.file.c_str(), owner, group), 0);
        }
        const mode_t before = umask(c.umask);
        std::string error;
        auto file = files::OutputFile::open(c.written, "head\n", error);
        const bool finished = file && file->finish("rows\n", error);
        umask(before);
        ASSERT_TRUE(finished) << c.written << ": " << error;
        struct stat info = {};
        ASSERT_EQ(stat(c.file.c_str(), &info), 0) << c.file;
        EXPECT_EQ(info.st_mode & 07777, c.expected) << c.written << " over mode " << c.mode;
        if (c.mode != 0) {
            EXPECT_EQ(info.st_uid, owner) << c.written;
            EXPECT_EQ(info.st_gid, group) << c.written;
        } else {
            EXPECT_EQ(info.st_uid, geteuid()) << c.written;
        }
        EXPECT_EQ(contents(c.file), "head\nrows\n");
    }
}

// The program's own stdout, by a name of it, is written into where it goes,
// after what was printed there, even when that is a regular file: put in its
// place, a new file would leave what stdout printed in one that is gone.
// (/proc/self/fd/1 and not /dev/stdout: a fault here must not replace the
// machine's /dev/stdout.)
TEST(OutputFile, TheProgramsOwnStdoutIsWrittenInto) {
    const std::string path = uniqueTempFile("stdout");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const int redirected = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(redirected, 0);
    dup2(redirected, STDOUT_FILENO);
    close(redirected);
    std::string error;
    bool finished = false;
    std::string same;
    {
        const ssize_t printed = write(STDOUT_FILENO, "printed\n", 8);
        auto file = files::OutputFile::open("/proc/self/fd/1", "head\n", error);
        finished = printed == 8 && file && file->finish("rows\n", error);
        same =
            files::sameFile({}, {{"--passengers", "/proc/self/fd/1"}, {"--series", "/dev/fd/1"}});
    }
    dup2(saved, STDOUT_FILENO);  // before any check can print
    close(saved);
    EXPECT_TRUE(finished) << error;
    EXPECT_EQ(contents(path), "printed\nhead\nrows\n");
    EXPECT_EQ(same, "") << "both may go to stdout";
}

}  // namespace

namespace {

// A recording of what a batch run does (nobody at the panel) replays into
// the figures that batch run reports, its 5-minute figures among them.
TEST(Batch, AReplayedRecordingReportsWhatTheBatchRunReports) {
    const batch::Plan plan = busyPlan(2 * report::Tally::periodTicks + 600, 1, 1);
    const std::string path = uniqueTempFile("batch.rec");
    std::string error;
    auto writer = recording::Writer::create(path, {"test", plan.options}, error);
    ASSERT_TRUE(writer) << error;
    Model model(plan.options);
    const FrameInput idle;
    for (std::int64_t step = 1; step <= plan.durationTicks; ++step) {
        model.step(idle);
        writer->step(step, idle, model);
    }
    writer->finish(plan.durationTicks, model);
    writer.reset();
    const auto recorded = recording::read(path, error);
    ASSERT_TRUE(recorded) << error;

    const batch::Replayed replayed = batch::playThrough(*recorded, path);
    EXPECT_FALSE(replayed.diverged);
    EXPECT_TRUE(replayed.said.empty());
    EXPECT_EQ(replayed.ticks, plan.durationTicks);
    const report::RunFigures ran = batch::runOne(plan, 0).figures;
    EXPECT_EQ(replayed.run.figures, ran);
    EXPECT_GT(replayed.run.figures[report::worstFiveMinuteWait], 0);
    EXPECT_GT(replayed.run.figures[report::deliveredPerFiveMinutesPeak], 0);
}

// The 5-minute figures count whole periods: none in a run shorter than 5
// minutes, and a peak never below the mean.
TEST(Batch, FiveMinuteFiguresCountWholePeriods) {
    const struct {
        std::int64_t minutes;
        std::size_t periods;
    } cases[] = {{4, 0}, {5, 1}, {7, 1}, {12, 2}};
    for (const auto& c : cases) {
        const batch::Run run = batch::runOne(busyPlan(c.minutes * 60 * 30, 1, 1), 0);
        const report::RunFigures& f = run.figures;
        EXPECT_EQ(run.periods.size(), c.periods) << c.minutes;
        if (c.periods == 0) {
            EXPECT_FALSE(report::known(f[report::deliveredPerFiveMinutes])) << c.minutes;
            EXPECT_FALSE(report::known(f[report::deliveredPerFiveMinutesPeak])) << c.minutes;
            EXPECT_FALSE(report::known(f[report::worstFiveMinuteWait])) << c.minutes;
        } else {
            EXPECT_GE(f[report::deliveredPerFiveMinutesPeak], f[report::deliveredPerFiveMinutes])
                << c.minutes;
            EXPECT_GT(f[report::worstFiveMinuteWait], 0) << c.minutes;
        }
    }
}

// Intervals stay within what a figure can be: no count below 0, no share
// above 100 %.
TEST(Report, IntervalsStayWithinWhatAFigureCanBe) {
    const struct {
        report::Figure figure;
        std::vector<double> values;
    } cases[] = {
        {report::refused, {0, 0, 0, 3}},
        {report::waitOver30, {0, 0, 0.2}},
        {report::waitOver30, {100, 100, 90}},
        {report::waitMean, {0.1, 0.1, 12}},
    };
    for (const auto& c : cases) {
        std::vector<report::RunFigures> runs(c.values.size());
        for (std::size_t r = 0; r < runs.size(); ++r) {
            runs[r][c.figure] = c.values[r];
        }
        const report::Spread s = report::summarise(runs)[c.figure];
        EXPECT_GE(s.low, 0) << report::figureDescriptions()[c.figure].key;
        EXPECT_LE(s.low, s.mean);
        EXPECT_GE(s.high, s.mean);
        if (report::figureDescriptions()[c.figure].percent) {
            EXPECT_LE(s.high, 100) << report::figureDescriptions()[c.figure].key;
        }
    }
}

// With nobody delivered the times are missing, not 0, and the longest wait
// of those still waiting is there; counts of one run are whole numbers.
TEST(Report, FiguresARunCannotHaveAreMissingAndCountsAreWhole) {
    batch::Plan plan = busyPlan(report::Tally::periodTicks, 2, 2);
    plan.options.operatorOn = false;
    const std::vector<report::RunFigures> runs = batch::figuresOfRuns(batch::runAll(plan));
    ASSERT_EQ(runs[0][report::delivered], 0);
    EXPECT_GT(runs[0][report::longestWaitingAtEnd], 200) << "20 wait from the first minutes";
    report::Setup setup;
    setup.runs = 2;

    const std::string table = report::format(report::Format::table, setup, runs);
    const auto lineOf = [&](const std::string& label) {
        const std::size_t at = table.find(label);
        return at == std::string::npos ? "" : table.substr(at, table.find('\n', at) - at);
    };
    EXPECT_NE(lineOf("Waiting time, maximum (s)").find(" - "), std::string::npos) << table;
    std::istringstream counts(lineOf("Still waiting at the end").substr(40));
    std::vector<std::string> columns{std::istream_iterator<std::string>(counts), {}};
    ASSERT_EQ(columns.size(), 6u) << "mean, interval low, .., high, min, max";
    EXPECT_EQ(columns[0], "20.00") << "a mean keeps its decimals";
    EXPECT_EQ(columns[4] + " " + columns[5], "20 20") << "min and max are one run's";

    const auto json = nlohmann::json::parse(report::format(report::Format::json, setup, runs));
    EXPECT_TRUE(json["per_run"][0]["wait_max_s"].is_null());
    EXPECT_TRUE(json["per_run"][0]["arrived"].is_number_integer());
    EXPECT_TRUE(json["summary"]["wait_mean_s"]["mean"].is_null());
    EXPECT_TRUE(json["summary"]["arrived"]["max"].is_number_integer());
    EXPECT_TRUE(json["summary"]["arrived"]["mean"].is_number_float());

    const std::string csv = report::format(report::Format::csv, setup, runs);
    const std::string header = csv.substr(0, csv.find('\n'));
    const std::string first =
        csv.substr(header.size() + 1, csv.find('\n', header.size() + 1) - header.size() - 1);
    const auto field = [](const std::string& row, const std::string& key,
                          const std::string& names) {
        std::size_t column = 0;
        for (std::size_t at = 0; at < names.find(key); ++at) {
            column += names[at] == ',' ? 1 : 0;
        }
        std::size_t start = 0;
        for (std::size_t k = 0; k < column; ++k) {
            start = row.find(',', start) + 1;
        }
        return row.substr(start, row.find(',', start) - start);
    };
    EXPECT_EQ(field(first, "wait_max_s", header), "");
    EXPECT_EQ(field(first, "arrived", header).find('.'), std::string::npos)
        << field(first, "arrived", header);
}

}  // namespace

namespace {

// The paired comparison on a small fixture: differences of -1, 0 and -2 s
// in the mean wait; a figure that neither operator can do better on has no
// share; every format is one document.
// A file's name is whatever bytes the user's system allows. JSON must be
// UTF-8: the report is written all the same, a bad byte replaced. A table
// goes to the terminal: a control character is shown escaped, not obeyed.
TEST(Report, AFileNameOfAnyBytesGivesEveryFormOfTheReport) {
    report::Setup setup;
    setup.traffic = "arrivals";
    setup.arrivals = "biuro-\xff.csv";
    setup.script = "moj-\x1b[2J\xc5.lua";
    std::vector<report::RunFigures> runs(1);
    std::string written;
    ASSERT_NO_THROW(written = report::format(report::Format::json, setup, runs));
    const auto doc = nlohmann::json::parse(written);
    EXPECT_EQ(doc["arrivals_file"], "biuro-\xef\xbf\xbd.csv");
    EXPECT_EQ(doc["operator_script"], "moj-\x1b[2J\xef\xbf\xbd.lua");
    ASSERT_NO_THROW(written =
                        report::comparison(report::Format::json, setup, setup.script, runs, runs));
    EXPECT_EQ(nlohmann::json::parse(written)["compared_with"], "moj-\x1b[2J\xef\xbf\xbd.lua");

    for (const std::string& table :
         {report::format(report::Format::table, setup, runs),
          report::comparison(report::Format::table, setup, setup.script, runs, runs)}) {
        EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
        EXPECT_NE(table.find("Arrivals from biuro-\\xff.csv"), std::string::npos) << table;
        EXPECT_NE(table.find("operator moj-\\x1b[2J\\xc5.lua"), std::string::npos) << table;
    }
}

TEST(Comparison, PairsTheRunsOfTheSameSeed) {
    std::vector<report::RunFigures> first(3);
    std::vector<report::RunFigures> second(3);
    const double ours[] = {1, 2, 3};
    const double theirs[] = {2, 2, 5};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t i = 0; i < report::figureCount; ++i) {
            first[r][i] = second[r][i] = 10;
        }
        first[r][report::waitMean] = ours[r];
        second[r][report::waitMean] = theirs[r];
        second[r][report::delivered] = 9;
    }
    first[2][report::waitMax] = report::none;  // a run without the figure is left out
    second[2][report::waitMax] = 40;           // of both means too
    second[0][report::waitP95] = 9;            // a tie, a win and a loss
    second[2][report::waitP95] = 11;
    const auto paired = report::pairRuns(first, second);
    const report::Paired& wait = paired[report::waitMean];
    EXPECT_DOUBLE_EQ(wait.difference, -1);
    EXPECT_NEAR(wait.low, -1 - 4.3026527 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(wait.high, -1 + 4.3026527 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(wait.firstBetterPercent, 200.0 / 3, 1e-9) << "lower is better for a wait";
    EXPECT_DOUBLE_EQ(paired[report::delivered].firstBetterPercent, 100) << "higher is better";
    EXPECT_FALSE(report::known(paired[report::arrived].firstBetterPercent));
    EXPECT_EQ(paired[report::waitMax].runs, 2);
    EXPECT_DOUBLE_EQ(paired[report::waitMax].secondMean, 10)
        << "the run the first lacks is not the second's";
    const report::Paired& p95 = paired[report::waitP95];
    EXPECT_NEAR(p95.firstBetterPercent, 100.0 / 3, 1e-9);
    EXPECT_NEAR(p95.tiedPercent, 100.0 / 3, 1e-9);
    EXPECT_NEAR(p95.firstWorsePercent, 100.0 / 3, 1e-9);

    report::Setup setup;
    setup.runs = 3;
    const std::string csv =
        report::comparison(report::Format::csv, setup, "builtin", first, second);
    std::istringstream rows(csv);
    std::string row;
    int count = 0;
    while (std::getline(rows, row)) {
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 9) << row;
        ++count;
    }
    EXPECT_EQ(count, 1 + static_cast<int>(report::figureCount));
    const auto doc = nlohmann::json::parse(
        report::comparison(report::Format::json, setup, "builtin", first, second));
    EXPECT_EQ(doc["compared_with"], "builtin");
    EXPECT_DOUBLE_EQ(doc["comparison"]["wait_mean_s"]["difference_mean"].get<double>(), -1);
    EXPECT_TRUE(doc["comparison"]["arrived"]["first_better_pct"].is_null());
    EXPECT_NE(report::comparison(report::Format::table, setup, "builtin", first, second)
                  .find("compared with builtin on the same passengers"),
              std::string::npos);
}

}  // namespace

namespace {

// Five-minute periods whose queues at their ends are `queue`, from tick 0.
std::vector<report::Tally::Period> periodsWithQueues(const std::vector<std::int64_t>& queue) {
    std::vector<report::Tally::Period> periods(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        periods[i].waitingAtEnd = queue[i];
    }
    return periods;
}

}  // namespace

// The saturation rule at its own thresholds: refusals just over and at 1 %
// of the arrivals, a queue that grows by 5 and by a little less, four
// periods and three; and a queue that steps up with the traffic, which is no
// growth within either stretch of constant traffic.
TEST(Saturation, ItsThresholdsAndTheStretchesOfConstantTraffic) {
    const auto flat = periodsWithQueues({2, 2, 2, 2, 2, 2});
    const auto byFive = periodsWithQueues({2, 2, 7, 7});
    const auto byLess = periodsWithQueues({2, 2, 6, 7});
    const auto threeOnly = periodsWithQueues({2, 2, 12});
    const auto stepped = periodsWithQueues({1, 1, 1, 1, 9, 9, 9, 9});
    const std::int64_t P = report::Tally::periodTicks;
    const struct {
        const char* what;
        const std::vector<report::Tally::Period>& periods;
        std::vector<std::int64_t> changes;
        double arrivals;
        double refusals;
        bool keptUp;
    } cases[] = {
        {"refusals at 1 %", flat, {}, 1000, 10, true},
        {"refusals just over 1 %", flat, {}, 1000, 11, false},
        {"a queue that grows by 5", byFive, {}, 100, 0, false},
        {"a queue that grows by less", byLess, {}, 100, 0, true},
        {"three periods are too few to judge", threeOnly, {}, 100, 0, true},
        {"a step across the whole run", stepped, {}, 100, 0, false},
        {"a step where the traffic changes", stepped, {4 * P}, 100, 0, true},
        {"a step inside a period, which is judged by neither side",
         stepped,
         {4 * P + 100},
         100,
         0,
         true},
        {"growth within a stretch still counts", stepped, {2 * P}, 100, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report::keptUp(c.periods, 0, c.changes, c.arrivals, c.refusals), c.keptUp)
            << c.what;
    }
}

// A profile that steps up from light traffic to a lunch the car keeps up
// with: no run is said to have fallen behind, as no period did.
TEST(Saturation, AProfileThatStepsUpIsNotSaturation) {
    batch::Plan plan = busyPlan(ticksPerHour, 10, 4);
    plan.options.traffic = Traffic::Level::off;
    plan.options.profile =
        std::make_shared<const std::vector<TrafficPeriod>>(std::vector<TrafficPeriod>{
            {0, Traffic::Level::light, 3}, {30 * ticksPerMinute, Traffic::Level::lunch, 260}});
    for (const batch::Run& run : batch::runAll(plan)) {
        EXPECT_EQ(run.figures[report::saturated], 0);
        EXPECT_LT(run.figures[report::refused], 0.01 * run.figures[report::arrived]);
    }
}

// A passenger belongs to the period it came in, complete, also when it
// alights in the next: no period delivers more than arrived in it, and the
// periods add up to the run, each counted from its start to its end.
TEST(Periods, APassengerBelongsToThePeriodItCameIn) {
    batch::Plan plan = busyPlan(40 * ticksPerMinute, 3, 3);
    plan.options.traffic = Traffic::Level::off;
    plan.warmupTicks = 5 * ticksPerMinute;
    plan.byPeriod = true;
    plan.options.profile = std::make_shared<const std::vector<TrafficPeriod>>(
        std::vector<TrafficPeriod>{{0, Traffic::Level::busy, 0},
                                   {17 * ticksPerMinute, Traffic::Level::morningPeak, 0},
                                   {31 * ticksPerMinute, Traffic::Level::lunch, 0}});
    const std::vector<batch::CountedPeriod> counted = batch::countedPeriods(plan);
    ASSERT_EQ(counted.size(), 3u);
    const std::int64_t expected[][2] = {{5 * ticksPerMinute, 17 * ticksPerMinute},
                                        {17 * ticksPerMinute, 31 * ticksPerMinute},
                                        {31 * ticksPerMinute, 45 * ticksPerMinute}};
    for (std::size_t p = 0; p < counted.size(); ++p) {
        EXPECT_EQ(counted[p].from, expected[p][0]) << p;
        EXPECT_EQ(counted[p].to, expected[p][1]) << p;
    }
    for (const batch::Run& run : batch::runAll(plan)) {
        ASSERT_EQ(run.byPeriod.size(), 3u);
        double arrived = 0;
        double delivered = 0;
        for (const report::RunFigures& period : run.byPeriod) {
            EXPECT_LE(period[report::delivered], period[report::arrived]);
            arrived += period[report::arrived];
            delivered += period[report::delivered];
        }
        EXPECT_EQ(arrived, run.figures[report::arrived]);
        EXPECT_EQ(delivered, run.figures[report::delivered]);
        EXPECT_GT(delivered, 100);
    }
}

// One value has no interval: none, written "-", empty and null; a share of
// runs has the exact binomial one.
TEST(Report, OneValueHasNoIntervalAndAShareHasTheBinomialOne) {
    std::vector<report::RunFigures> one(1);
    one[0][report::waitMean] = 1.43;
    const report::Spread alone = report::summarise(one)[report::waitMean];
    EXPECT_DOUBLE_EQ(alone.mean, 1.43);
    EXPECT_FALSE(report::known(alone.low));
    EXPECT_FALSE(report::known(alone.high));
    report::Setup setup;
    setup.runs = 1;
    const std::string csv = report::format(report::Format::csv, setup, one);
    EXPECT_NE(csv.find("\nci95_low,,"), std::string::npos) << csv;
    const auto doc = nlohmann::json::parse(report::format(report::Format::json, setup, one));
    EXPECT_TRUE(doc["summary"]["wait_mean_s"]["ci95"][0].is_null());
    EXPECT_EQ(doc["summary"]["wait_mean_s"]["runs"], 1);

    // Clopper-Pearson's, against its published values.
    const struct {
        int successes, trials;
        double low, high;
    } shares[] = {{0, 10, 0, 0.30850},
                  {10, 10, 0.69150, 1},
                  {3, 10, 0.06674, 0.65245},
                  {1, 20, 0.00127, 0.24873}};
    for (const auto& c : shares) {
        const report::MeanInterval m = report::proportionWithInterval(c.successes, c.trials);
        EXPECT_NEAR(m.low, c.low, 5e-5) << c.successes << " of " << c.trials;
        EXPECT_NEAR(m.high, c.high, 5e-5) << c.successes << " of " << c.trials;
    }
    std::vector<report::RunFigures> ten(10);
    const report::Spread none = report::summarise(ten)[report::saturated];
    EXPECT_EQ(none.mean, 0);
    EXPECT_NEAR(none.high, 30.850, 5e-3) << "0 of 10 is not 0 .. 0";
    // A figure some runs lack says over how many runs it is.
    std::vector<report::RunFigures> three(3);
    three[0][report::longestWaitingAtEnd] = report::none;
    setup.runs = 3;
    const std::string table = report::format(report::Format::table, setup, three);
    const std::size_t row = table.find("Still waiting, longest so far");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(table.substr(row, table.find('\n', row) - row).find("(2 of 3 runs)"),
              std::string::npos)
        << table;
}

// A difference that rounds to nothing is printed as nothing.
TEST(Comparison, NoNegativeZero) {
    std::vector<report::RunFigures> first(2);
    std::vector<report::RunFigures> second(2);
    first[0][report::waitMean] = 1.001;
    second[0][report::waitMean] = 1.002;
    first[1][report::waitMean] = 1.001;
    second[1][report::waitMean] = 1.003;
    report::Setup setup;
    setup.runs = 2;
    const std::string table =
        report::comparison(report::Format::table, setup, "builtin", first, second);
    EXPECT_EQ(table.find("-0.00"), std::string::npos) << table;
}

// A rate at which a run falls behind is no capacity, whatever its wait.
TEST(Capacity, ARateWhereARunFallsBehindIsNone) {
    std::vector<report::RunFigures> runs(4);
    for (report::RunFigures& r : runs) {
        r[report::arrived] = 100;
        r[report::waitMean] = 3;
    }
    const batch::Limits limits{25, 0.5};
    EXPECT_TRUE(batch::judge(runs, limits).met());
    runs[2][report::saturated] = 100;
    const batch::Verdict v = batch::judge(runs, limits);
    EXPECT_FALSE(v.met());
    EXPECT_TRUE(v.waitingMet && v.refusalsMet);
    EXPECT_EQ(v.saturatedRuns, 1);
}

// Which way is better, for every figure, as the report's descriptions say
// it in words: fewer waiting, shorter times and more delivered are better;
// what the traffic alone decides is neither. A pair of runs where the first
// has the lower value shows the share the direction gives.
TEST(Comparison, EveryFigureIsBetterTheWayItsDescriptionSays) {
    enum Way { lower, higher, neither };
    const struct {
        report::Figure figure;
        Way better;
    } figures[] = {
        {report::arrived, neither},
        {report::delivered, higher},
        {report::refused, lower},
        {report::waitingAtEnd, lower},
        {report::longestWaitingAtEnd, lower},
        {report::ridingAtEnd, neither},
        {report::waitMean, lower},
        {report::shaftWaitMean, lower},
        {report::waitMedian, lower},
        {report::waitP90, lower},
        {report::waitP95, lower},
        {report::waitMax, lower},
        {report::waitOver30, lower},
        {report::waitOver60, lower},
        {report::transitMean, lower},
        {report::toDestinationMean, lower},
        {report::toDestinationMax, lower},
        {report::worstFiveMinuteWait, lower},
        {report::deliveredPerFiveMinutes, higher},
        {report::deliveredPerFiveMinutesPeak, higher},
        {report::saturated, lower},
    };
    static_assert(std::size(figures) == report::figureCount, "every figure");
    std::vector<report::RunFigures> first(2);
    std::vector<report::RunFigures> second(2);
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t i = 0; i < report::figureCount; ++i) {
            first[r][i] = 10;
            second[r][i] = 12;
        }
    }
    const auto paired = report::pairRuns(first, second);
    for (const auto& f : figures) {
        const report::Paired& p = paired[f.figure];
        const char* key = report::figureDescriptions()[f.figure].key;
        if (f.better == neither) {
            EXPECT_FALSE(report::known(p.firstBetterPercent)) << key;
        } else {
            EXPECT_EQ(p.firstBetterPercent, f.better == lower ? 100 : 0) << key;
            EXPECT_EQ(p.firstWorsePercent, f.better == lower ? 0 : 100) << key;
        }
    }
}
