#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/enum_table.h"
#include "model/model.h"
#include "report/intervals.h"
#include "report/tally.h"

// The batch's figures: one set per run, and over the runs the mean with a
// 95 % confidence interval (Student's t). Times are simulated seconds.
namespace report {

struct FigureDescription {
    const char* key;    // in CSV and JSON
    const char* label;  // in the table
    bool count;         // a number of passengers, not a time or a share
    bool percent;       // a share in per cent, at most 100
    // Which way an operator does better on it: fewer waiting, more delivered;
    // neither for what the traffic alone decides.
    enum class Better : std::uint8_t { lower, higher, neither } better;
    // What runs together make of it, as a challenge's goal judges it: a
    // run's largest (the longest wait) is the largest of any run, so that
    // "at most" means nobody in any run; a smallest the smallest; any other
    // the mean of the runs.
    enum class Across : std::uint8_t { mean, largest, smallest } across;
};

enum Figure : std::uint8_t {
    arrived,
    delivered,
    refused,
    waitingAtEnd,
    longestWaitingAtEnd,
    ridingAtEnd,
    waitMean,
    shaftWaitMean,
    waitMedian,
    waitP90,
    waitP95,
    waitMax,
    waitOver30,
    waitOver60,
    transitMean,
    toDestinationMean,
    toDestinationMax,
    worstFiveMinuteWait,
    deliveredPerFiveMinutes,
    deliveredPerFiveMinutesPeak,
    saturated,
    figureCount
};

const std::array<FigureDescription, figureCount>& figureDescriptions();

// One run's figures, indexed by Figure.
struct RunFigures {
    std::array<double, figureCount> values{};

    double& operator[](std::size_t i) { return values[i]; }
    const double& operator[](std::size_t i) const { return values[i]; }
    auto begin() const { return values.begin(); }
    auto end() const { return values.end(); }
    // Two runs that both lack a figure agree on it.
    friend bool operator==(const RunFigures& a, const RunFigures& b) {
        for (std::size_t i = 0; i < figureCount; ++i) {
            if (known(a[i]) != known(b[i]) || (known(a[i]) && a[i] != b[i])) {
                return false;
            }
        }
        return true;
    }
    friend bool operator!=(const RunFigures& a, const RunFigures& b) { return !(a == b); }
};

// Who was still in the building when a run (or a period of it) ended.
struct AtEnd {
    std::int64_t waiting = 0;
    std::int64_t riding = 0;
    std::optional<std::int64_t> longestWaitingTicks;  // of those waiting; none when nobody waits
};
AtEnd atEndOf(const Model& model);

// One run's figures from its tally and the state it ended in. The 5-minute
// figures count the whole periods of the tally only. `changes` are the
// ticks at which its traffic changed (a profile's periods), which the
// saturation rule does not judge across.
RunFigures measureRun(const Tally& tally, const AtEnd& end,
                      const std::vector<std::int64_t>& changes = {});

// The saturation rule: a run keeps up unless more than 1 % of its arrivals
// were refused or, over a stretch of constant traffic of at least four whole
// 5-minute periods, the queue at their ends grew: the second half's mean at
// least 5 passengers above the first half's. (The queue stops at 20, so a
// run far past its capacity shows in refusals.) `from` is the tick its first
// period starts at.
constexpr double saturationRefusedShare = 0.01;
constexpr std::size_t saturationPeriods = 4;
constexpr double saturationGrowth = 5;
bool keptUp(const std::vector<Tally::Period>& periods, std::int64_t from,
            const std::vector<std::int64_t>& changes, double arrivals, double refusals);

struct Spread {
    double mean = none;
    double low = none;  // of the 95 % confidence interval; none from fewer than two runs
    double high = none;
    double min = none;
    double max = none;
    int runs = 0;  // the runs that have the figure
};
// Over the runs that have each figure; an interval never leaves the range
// the figure can take (no count or time below 0, no share above 100 %). The
// share of saturated runs has the exact binomial interval.
std::array<Spread, figureCount> summarise(const std::vector<RunFigures>& runs);

// What a capacity search's target applies to: the mean waiting time, its
// 95th percentile, or the worst 5-minute mean, on which the lift industry
// sizes a car; each over the runs' mean.
enum class Criterion : std::uint8_t { mean, p95, worstFiveMinutes, count };
constexpr std::size_t criterionCount = countOf<Criterion>;
struct CriterionDescription {
    Criterion criterion;
    const char* keyword;    // on the command line
    Figure figure;          // the figure the target applies to
    const char* words;      // in the answer
    const char* targetKey;  // the target's column and JSON key
};
const std::array<CriterionDescription, criterionCount>& criteria();
const CriterionDescription& describe(Criterion criterion);

// What a capacity search found, for the report's head.
struct CapacityAnswer {
    int rate = 0;  // 0: no rate met the limits
    Criterion criterion = Criterion::mean;
    double targetSeconds = 0;
    double maxRefusedPercent = 0;
    std::string limitedBy;  // "waiting", "refusals", "saturation" joined by "+", or "ceiling"
    int nextRate = 0;       // the lowest rate tried that failed; 0 at the ceiling
    std::string sentence;   // the answer in words
};

// One period of a day's profile as the report names it: its counted ticks
// and its traffic.
struct PeriodHead {
    std::string start;  // as the profile wrote it: 08:00, or 2h 30m
    std::int64_t fromTicks = 0;
    std::int64_t toTicks = 0;
    std::string traffic;
    double rate = 0;
};

// What the run was asked, for the report's head.
struct Setup {
    std::string traffic;
    std::string arrivals;  // the passenger list's file, in place of the traffic
    std::string profile;   // the day's profile's file, in place of the traffic
    std::size_t profilePeriods = 0;
    double rate = 0;  // passengers per 5 minutes
    std::uint32_t seed = 0;
    int runs = 1;
    bool operatorOn = true;
    std::string script;  // the operator's script file, when it is a user's
    std::int64_t warmupTicks = 0;
    std::int64_t durationTicks = 0;
    std::optional<CapacityAnswer> capacity;
    std::size_t arrivalsLeftOut = 0;  // of the list, at or after the run's end
    std::size_t periodsLeftOut = 0;   // of the profile, starting at or after the run's end
};

enum class Format : std::uint8_t { table, csv, json };

std::string format(Format form, const Setup& setup, const std::vector<RunFigures>& runs);
// The whole runs' report and, under it, each period's: `periods[p]` has
// every run's figures for `heads[p]`. One document in CSV (a first column
// `period`, "all" for the whole runs) and in JSON (under "periods").
std::string formatByPeriod(Format form, const Setup& setup, const std::vector<RunFigures>& runs,
                           const std::vector<PeriodHead>& heads,
                           const std::vector<std::vector<RunFigures>>& periods);

// Two operators on the same passengers: run r of `first` and of `second` had
// the same seed. For every figure, over the runs where both have it, both
// means, the paired difference (first minus second) with its 95 % confidence
// interval, and the shares of those runs where the first did better, the
// same, or worse. `setup` is the first's; `secondName` names the other
// ("builtin", "none" or its script).
struct Paired {
    double firstMean = none;
    double secondMean = none;
    double difference = none;
    double low = none;
    double high = none;
    double firstBetterPercent = none;  // none for a figure neither can do better on
    double tiedPercent = none;
    double firstWorsePercent = none;
    int runs = 0;  // the runs where both have the figure
};
std::array<Paired, figureCount> pairRuns(const std::vector<RunFigures>& first,
                                         const std::vector<RunFigures>& second);
std::string comparison(Format form, const Setup& setup, const std::string& secondName,
                       const std::vector<RunFigures>& first, const std::vector<RunFigures>& second);
// The same for the whole runs and for each period of a profile: `firstPeriods[p]`
// and `secondPeriods[p]` have every run's figures for `heads[p]`.
std::string comparisonByPeriod(Format form, const Setup& setup, const std::string& secondName,
                               const std::vector<RunFigures>& first,
                               const std::vector<RunFigures>& second,
                               const std::vector<PeriodHead>& heads,
                               const std::vector<std::vector<RunFigures>>& firstPeriods,
                               const std::vector<std::vector<RunFigures>>& secondPeriods);
// A league: a script against one or two others on every pattern at its own
// rate, run r of each on the same seed. A row a pattern, and the row "all"
// of the seeds: for each, every operator's mean over the patterns, paired
// seed by seed, so that its interval has a degree of freedom a seed.
struct LeagueRow {
    std::string pattern;                                   // "all" for the row over every pattern
    double rate = none;                                    // passengers per 5 minutes; none for all
    std::vector<std::array<Paired, figureCount>> against;  // the script against each other
};
struct LeagueHead {
    std::vector<std::string> names;  // the script's, then each other's, as a player is named
    std::vector<std::string>
        compared;         // each other as --compare names it: builtin, none or its file
    std::string leftOut;  // why an operator asked for is not in it, or ""
    std::vector<std::string> patterns;
    std::vector<double> rates;
};
// The figures a league shows, a block each in its table.
const std::vector<Figure>& leagueFigures();
// The row "all" from the patterns' runs: `first[p][r]` is the script's run r
// of pattern p, `second[p][r]` the other's on the same seed. For each seed,
// each side's mean over the patterns where both have the figure; then
// paired seed by seed.
std::array<Paired, figureCount> pairBySeed(const std::vector<std::vector<RunFigures>>& first,
                                           const std::vector<std::vector<RunFigures>>& second);
std::string league(Format form, const Setup& setup, const LeagueHead& head,
                   const std::vector<LeagueRow>& rows);

// A load sweep: at each rate, the figures over its runs. The main figures
// have a column each, with their 95 % confidence intervals.
struct SweepRow {
    int rate = 0;  // passengers per 5 minutes
    std::array<Spread, figureCount> spread;
};
const std::array<Figure, 7>& sweptFigures();
std::string sweep(Format form, const Setup& setup, const std::vector<SweepRow>& rows);

// A warning line when fewer than 95 % of the arrivals were delivered, else "".
std::string deliveryWarning(const std::vector<RunFigures>& runs);
// Every warning the runs call for, each a line without its end: the files'
// passengers or periods left out at the run's end, too few delivered, runs
// that did not keep up, a short run from an empty building.
std::vector<std::string> warnings(const Setup& setup, const std::vector<RunFigures>& runs);
// The first of them, of the files alone.
std::vector<std::string> inputWarnings(const Setup& setup);
// The shortest run without a warm-up whose empty start does not flatter it.
constexpr std::int64_t shortestFairRun = 15 * ticksPerMinute;
// The series' header row, and under it one CSV row per run and 5 simulated
// minutes, each at the minute its period ends, counted from the run's start
// as every time of the batch's is (the warm-up included).
std::string seriesHeader();
std::string series(const std::vector<std::vector<Tally::Period>>& runs, std::uint32_t firstSeed,
                   std::int64_t warmupTicks = 0);

}  // namespace report
