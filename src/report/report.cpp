/*
 * Turns the tallies of simulation runs into figures and the figures into reports, returned as
 * strings. measureRun makes one array of numbers per run, indexed by Figure; summarise condenses
 * the arrays of many runs, and pairRuns sets two operators' runs side by side, seed by seed. The
 * formatting functions then lay the results out as text or CSV, and hand JSON to its own source
 * file. The array `table` ties it together, giving each figure its key, label and direction. A
 * figure a run cannot have travels as NaN until it is printed as "-", an empty cell or null.
 */
#include "report/report.h"

#include "base/layout.h"
#include "base/terminal.h"
#include "report/intervals.h"
#include "report/json.h"
#include "report/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace report {

namespace {

using B = FigureDescription::Better;
using A = FigureDescription::Across;
// The label of the refused, with the limit that refuses them.
const std::string refusedLabel = "Refused at the limit of " + std::to_string(layout::maxWaiting);
// The rows must stand in the order of the Figure enum, because a figure's number is its index
// here: table[waitMean] has to be the row "wait_mean_s". The first flag marks a count, printed
// without decimals, and the second a percentage, whose interval is cut at 100. The refused row
// keeps a pointer into refusedLabel, which therefore must be defined above this array and never
// change.
const auto table = tableOf<figureCount, FigureDescription>({
    {"arrived", "Arrived", true, false, B::neither, A::mean},
    {"delivered", "Delivered", true, false, B::higher, A::mean},
    {"refused", refusedLabel.c_str(), true, false, B::lower, A::mean},
    {"waiting_at_end", "Still waiting at the end", true, false, B::lower, A::mean},
    {"waiting_at_end_longest_s", "Still waiting, longest so far (s)", false, false, B::lower,
     A::largest},
    {"riding_at_end", "Still riding at the end", true, false, B::neither, A::mean},
    {"wait_mean_s", "Waiting time, mean (s)", false, false, B::lower, A::mean},
    {"shaft_wait_mean_s", "Wait at the shaft, mean (s)", false, false, B::lower, A::mean},
    {"wait_median_s", "Waiting time, median (s)", false, false, B::lower, A::mean},
    {"wait_p90_s", "Waiting time, 90th percentile (s)", false, false, B::lower, A::mean},
    {"wait_p95_s", "Waiting time, 95th percentile (s)", false, false, B::lower, A::mean},
    {"wait_max_s", "Waiting time, maximum (s)", false, false, B::lower, A::largest},
    {"wait_over_30s_pct", "Waiting longer than 30 s (%)", false, true, B::lower, A::mean},
    {"wait_over_60s_pct", "Waiting longer than 60 s (%)", false, true, B::lower, A::mean},
    {"transit_mean_s", "Transit time, mean (s)", false, false, B::lower, A::mean},
    {"to_destination_mean_s", "Time to destination, mean (s)", false, false, B::lower, A::mean},
    {"to_destination_max_s", "Time to destination, maximum (s)", false, false, B::lower,
     A::largest},
    {"worst_5min_wait_mean_s", "Worst 5 minutes, mean waiting time (s)", false, false, B::lower,
     A::largest},
    {"delivered_per_5min_mean", "Delivered per 5 minutes, mean", false, false, B::higher, A::mean},
    {"delivered_per_5min_peak", "Delivered per 5 minutes, peak", true, false, B::higher,
     A::largest},
    {"saturated_pct", "Saturated, did not keep up (% of runs)", false, true, B::lower, A::mean},
});

// Gives 0 where meanOver gives none; the series uses it, so a period without deliveries shows
// 0.000 there and not an empty cell.
double ratio(double part, double whole) {
    return whole > 0 ? part / whole : 0;
}

// A mean over `n` passengers, none without any.
double meanOver(double sum, double n) {
    return n > 0 ? sum / n : none;
}

// Fixed decimals, so that the same figures always print the same bytes;
// `missing` for a figure the run does not have.
std::string number(double value, int decimals = 2, const char* missing = "-") {
    return fixedText(value, decimals, missing);
}

// Where a summary covers fewer runs than all (a figure some runs lack), how many.
std::string runsNote(int covered, std::size_t all) {
    // With 3 of 5 runs covered the note is "  (3 of 5 runs)"; its leading spaces set it off from
    // the last column.
    if (static_cast<std::size_t>(covered) == all) {
        return "";
    }
    return "  (" + std::to_string(covered) + " of " + std::to_string(all) + " runs)";
}

// One run's value: a count is a whole number.
std::string runValue(std::size_t figure, double value, int decimals, const char* missing = "-") {
    // With two decimals asked for, a count of 12 prints "12" and a time of 12.5 prints "12.50".
    return number(value, table[figure].count ? 0 : decimals, missing);
}

// One decimal of a minute: 900 seconds give "15.0 min".
std::string durationText(std::int64_t ticks) {
    return number(secondsOf(ticks) / 60, 1) + " min";
}

// Whether the queue at the periods' ends grew from the first half to the second.
bool grew(const std::vector<double>& queue) {
    // Too few periods prove nothing and count as no growth. saturationPeriods must stay at 2 or
    // more, or `half` could be 0 and the first mean would divide by it.
    if (queue.size() < saturationPeriods) {
        return false;
    }
    // With an odd number of periods the middle one goes to the second half: 5 periods split into 2
    // and 3.
    const std::size_t half = queue.size() / 2;
    const double first =
        std::accumulate(queue.begin(), queue.begin() + static_cast<long>(half), 0.0) /
        static_cast<double>(half);
    const double second =
        std::accumulate(queue.begin() + static_cast<long>(half), queue.end(), 0.0) /
        static_cast<double>(queue.size() - half);
    // The growth is a number of waiting passengers, not a ratio. Queues of 2, 4, 10 and 12 average
    // 3 and then 11, a growth of 8.
    return second >= first + saturationGrowth;
}

}  // namespace

// What a capacity search can be judged by: for each criterion its name, the figure it looks at,
// its wording in a sentence and the key of its target in CSV and JSON.
const std::array<CriterionDescription, criterionCount>& criteria() {
    static constexpr auto all = tableOf<criterionCount, CriterionDescription>({
        {Criterion::mean, "mean", waitMean, "the mean waiting time", "target_wait_mean_s"},
        {Criterion::p95, "p95", waitP95, "the 95th percentile of the waiting time",
         "target_wait_p95_s"},
        {Criterion::worstFiveMinutes, "worst-5-min", worstFiveMinuteWait,
         "the worst 5-minute mean waiting time", "target_worst_5min_wait_mean_s"},
    });
    // describe() uses the enum's value as an index, so a row out of order would silently describe
    // another criterion; this stops the build instead.
    static_assert(inEnumOrder(all, &CriterionDescription::criterion),
                  "the criteria in their order");
    return all;
}

// The index is not checked, so `criterion` must be one of the enum's own values.
const CriterionDescription& describe(Criterion criterion) {
    return criteria()[static_cast<std::size_t>(criterion)];
}

const std::array<FigureDescription, figureCount>& figureDescriptions() {
    return table;
}

// The queue is judged within each stretch of whole periods under one
// traffic: a period that a change falls inside belongs to neither side.
bool keptUp(const std::vector<Tally::Period>& periods, std::int64_t from,
            const std::vector<std::int64_t>& changes, double arrivals, double refusals) {
    // Refusals settle it before the queue is looked at, since a queue held short by refusals need
    // not grow. At a share of 0.01, 1000 arrivals allow 10 refusals and the eleventh means the run
    // did not keep up.
    if (arrivals > 0 && refusals > saturationRefusedShare * arrivals) {
        return false;
    }
    std::vector<double> stretch;
    for (std::size_t k = 0; k < periods.size(); ++k) {
        // Period k runs from `start` up to `end`. Taking 5-minute periods, a change 12 minutes in
        // falls inside the third one, which is dropped; a change at exactly 10 minutes drops
        // nothing and just starts a new stretch there.
        const std::int64_t start = from + static_cast<std::int64_t>(k) * Tally::periodTicks;
        const std::int64_t end = start + Tally::periodTicks;
        const bool inside = std::any_of(changes.begin(), changes.end(),
                                        [&](std::int64_t c) { return c > start && c < end; });
        const bool begins = std::find(changes.begin(), changes.end(), start) != changes.end();
        // The stretch that ends here has to be judged before it is cleared, or its growth would be
        // lost. Growth in one stretch is enough to fail the run.
        if (inside || begins) {
            if (grew(stretch)) {
                return false;
            }
            stretch.clear();
        }
        if (!inside) {
            stretch.push_back(static_cast<double>(periods[k].waitingAtEnd));
        }
    }
    // No change follows the last stretch, so the loop has not judged it. Without changes it is the
    // whole run.
    return !grew(stretch);
}

// The longest wait stays unset when nobody is waiting, which measureRun reports as missing and not
// as a wait of 0.
AtEnd atEndOf(const Model& model) {
    AtEnd end;
    end.waiting = static_cast<std::int64_t>(model.waiting().size());
    end.riding = static_cast<std::int64_t>(model.riding().size());
    for (const human& h : model.waiting()) {
        const std::int64_t waited = model.ticks() - h.journey.createdAt;
        // value_or(waited) lets the first passenger set the value and later ones raise it.
        end.longestWaitingTicks = std::max(end.longestWaitingTicks.value_or(waited), waited);
    }
    return end;
}

// Each figure has to be assigned here: the array starts at zero, so one left out would be reported
// as a real 0. Counts are 0 in an empty run, while times and shares of passengers are none, as
// there is nobody to take them from.
RunFigures measureRun(const Tally& tally, const AtEnd& end,
                      const std::vector<std::int64_t>& changes) {
    RunFigures f{};
    const auto n = static_cast<double>(tally.delivered());
    f[arrived] = static_cast<double>(tally.arrived());
    f[delivered] = n;
    f[refused] = static_cast<double>(tally.refusedCount());
    f[Figure::waitingAtEnd] = static_cast<double>(end.waiting);
    f[longestWaitingAtEnd] = end.longestWaitingTicks ? secondsOf(*end.longestWaitingTicks) : none;
    f[Figure::ridingAtEnd] = static_cast<double>(end.riding);
    // The means guard themselves through meanOver; percentiles and maxima need this test.
    const bool any = n > 0;
    f[waitMean] = meanOver(secondsOf(tally.waitSum()), n);
    f[shaftWaitMean] = meanOver(secondsOf(tally.shaftWaitSum()), n);
    f[waitMedian] = any ? secondsOf(tally.waitPercentile(0.5)) : none;
    f[waitP90] = any ? secondsOf(tally.waitPercentile(0.9)) : none;
    f[waitP95] = any ? secondsOf(tally.waitPercentile(0.95)) : none;
    f[waitMax] = any ? secondsOf(tally.longestWait()) : none;
    // The share is of the delivered passengers, in percent: 3 of 40 give 7.5. Those still waiting
    // or riding are not in it.
    f[waitOver30] = meanOver(
        100 * static_cast<double>(tally.waitedLongerThan(std::int64_t{30} * ticksPerSecond)), n);
    f[waitOver60] = meanOver(
        100 * static_cast<double>(tally.waitedLongerThan(std::int64_t{60} * ticksPerSecond)), n);
    f[transitMean] = meanOver(secondsOf(tally.transitSum()), n);
    f[toDestinationMean] = meanOver(secondsOf(tally.waitSum() + tally.transitSum()), n);
    // The longest trip needs its own record in the tally. The longest wait and the longest transit
    // may belong to different passengers, so their sum could be a trip nobody made.
    f[toDestinationMax] = any ? secondsOf(tally.longestToDestination()) : none;
    const std::vector<Tally::Period>& periods = tally.periods();
    // Both start as NaN, and a comparison with NaN is false, so without the known() tests below
    // they would never take a first value.
    double worst = none;
    double peak = none;
    double inPeriods = 0;
    for (const Tally::Period& p : periods) {
        const double mean = meanOver(secondsOf(p.waitSum), static_cast<double>(p.delivered));
        // A period without deliveries has no mean wait and is passed over.
        if (known(mean) && (!known(worst) || mean > worst)) {
            worst = mean;
        }
        // Unlike the worst wait, the peak takes an empty period as 0, so a run with periods but no
        // deliveries has a peak of 0 and no worst wait.
        peak = known(peak) ? std::max(peak, static_cast<double>(p.delivered))
                           : static_cast<double>(p.delivered);
        inPeriods += static_cast<double>(p.delivered);
    }
    f[worstFiveMinuteWait] = worst;
    // Written as 0 or 100, so that the mean over the runs is the percentage of saturated runs.
    f[saturated] = keptUp(periods, tally.start(), changes, f[arrived], f[refused]) ? 0 : 100;
    // The sum comes from the periods themselves and not from tally.delivered(), so that deliveries
    // and periods cover the same time.
    f[deliveredPerFiveMinutes] = meanOver(inPeriods, static_cast<double>(periods.size()));
    f[deliveredPerFiveMinutesPeak] = peak;
    return f;
}

// Each figure is summarised over the runs that have it, and `runs` tells how many those were. Two
// figures of the same report can therefore rest on different runs.
std::array<Spread, figureCount> summarise(const std::vector<RunFigures>& runs) {
    std::array<Spread, figureCount> out{};
    for (std::size_t i = 0; i < figureCount; ++i) {
        std::vector<double> values;
        for (const RunFigures& r : runs) {
            if (known(r[i])) {
                values.push_back(r[i]);
            }
        }
        Spread& s = out[i];
        s.runs = static_cast<int>(values.size());
        // A figure no run has keeps the Spread's initial values with `runs` at 0; min_element on
        // an empty list would give an end iterator, which must not be read.
        if (values.empty()) {
            continue;
        }
        s.min = *std::min_element(values.begin(), values.end());
        s.max = *std::max_element(values.begin(), values.end());
        MeanInterval m{};
        if (i == saturated) {
            // A share of the runs, each saturated or not: the binomial interval.
            const auto behind =
                std::count_if(values.begin(), values.end(), [](double v) { return v > 0; });
            m = proportionWithInterval(static_cast<int>(behind), s.runs);
            // Shares become percent: 1 saturated run of 4 gives 25. The binomial interval keeps a
            // width when all the runs agree, where Student's t would shrink to a point: 0 of 10
            // still reaches up to 30.8.
            m = {100 * m.mean, 100 * m.low, 100 * m.high};
        } else {
            m = meanWithInterval(values);
        }
        s.mean = m.mean;
        // A normal interval can reach past what the figure can be.
        s.low = known(m.low) ? std::max(m.low, 0.0) : none;
        // The upper bound is cut for percentages alone, the lower one at 0 for each figure. Waits
        // of 1 and 5 seconds have a mean of 3 and a half-width of about 25.4, so the low bound of
        // -22.4 becomes 0 while the high one stays at 28.4.
        s.high = known(m.high) && table[i].percent ? std::min(m.high, 100.0) : m.high;
    }
    return out;
}

// These warnings depend on the setup alone, so reports that have no single set of runs, such as
// comparisons, can give them as well.
std::vector<std::string> inputWarnings(const Setup& setup) {
    std::vector<std::string> said;
    // The clause stands in the middle of both sentences below, hence its closing comma. The end
    // includes the warm-up: 10 minutes of it and 60 counted give "70.0 min from its start".
    const std::string end = "the run's end, " +
                            durationText(setup.warmupTicks + setup.durationTicks) +
                            " from its start,";
    if (setup.arrivalsLeftOut > 0) {
        said.push_back("warning: " + std::to_string(setup.arrivalsLeftOut) +
                       (setup.arrivalsLeftOut == 1 ? " passenger of the list comes"
                                                   : " passengers of the list come") +
                       " at or after " + end + " and " +
                       (setup.arrivalsLeftOut == 1 ? "is" : "are") + " left out");
    }
    if (setup.periodsLeftOut > 0) {
        said.push_back("warning: " + std::to_string(setup.periodsLeftOut) +
                       (setup.periodsLeftOut == 1 ? " period of the profile starts"
                                                  : " periods of the profile start") +
                       " at or after " + end + " and " +
                       (setup.periodsLeftOut == 1 ? "is" : "are") + " left out");
    }
    return said;
}

// The order is fixed: inputs, deliveries, saturation, then a short run. `runs` may be empty, as
// the sweep passes it; the warnings on deliveries and saturation then stay silent.
std::vector<std::string> warnings(const Setup& setup, const std::vector<RunFigures>& runs) {
    std::vector<std::string> said = inputWarnings(setup);
    const std::string delivery = deliveryWarning(runs);
    if (!delivery.empty()) {
        said.push_back(delivery);
    }
    const auto behind = std::count_if(runs.begin(), runs.end(),
                                      [](const RunFigures& r) { return r[saturated] > 0; });
    if (behind > 0) {
        said.push_back("warning: " +
                       (runs.size() == 1 ? std::string("the run")
                                         : std::to_string(behind) + " of " +
                                               std::to_string(runs.size()) + " runs") +
                       " did not keep up (saturated): the queue grew through the run or more "
                       "than 1 % of the arrivals were refused, so the waiting times grow with the "
                       "duration");
    }
    // A warm-up of whatever length silences this one, since the counted time then no longer starts
    // with an empty building.
    if (setup.warmupTicks == 0 && setup.durationTicks < shortestFairRun) {
        said.push_back("warning: a run of " + durationText(setup.durationTicks) +
                       " from an empty building flatters its figures; run at least 15 min, or "
                       "add a --warmup");
    }
    return said;
}

std::string deliveryWarning(const std::vector<RunFigures>& runs) {
    // Passengers are summed over all runs before dividing, so a busy run weighs more than a quiet
    // one.
    double arrivals = 0;
    double deliveries = 0;
    for (const RunFigures& r : runs) {
        arrivals += r[arrived];
        deliveries += r[delivered];
    }
    // 960 delivered of 1000 pass without a word; 940 give "only 94.0 %". Runs without arrivals
    // return here too, before the division.
    if (arrivals == 0 || deliveries >= 0.95 * arrivals) {
        return "";
    }
    return "warning: only " + number(100 * deliveries / arrivals, 1) +
           " % of the arrivals were delivered; the times count only the delivered passengers";
}

namespace {

// The names of the user's files are shown as the terminal may take them,
// their control characters escaped.
std::string operatorOf(const Setup& setup) {
    // firstNameOf below names the same three cases "none", "builtin" and the script's file name,
    // for the head of a column.
    return setup.operatorOn ? (setup.script.empty() ? "on" : printable(setup.script)) : "off";
}

// What was run, in one line.
std::string headLine(const Setup& setup, const std::string& operatorText) {
    // The caller gives the operator's text, so that a comparison can add its second operator to
    // it. The line ends with a blank one, which comparisonHead has to cut off again.
    std::string traffic =
        setup.arrivals.empty()
            ? "Traffic " + setup.traffic + ", " + number(setup.rate, 1) + " passengers per 5 min"
            : "Arrivals from " + printable(setup.arrivals) + " (" + number(setup.rate, 1) +
                  " passengers per 5 min)" + (setup.runs > 1 ? ", the same in every run" : "");
    // A profile replaces the whole traffic text, whatever was put there before.
    if (!setup.profile.empty()) {
        traffic = "Profile " + printable(setup.profile) + " (" +
                  std::to_string(setup.profilePeriods) +
                  (setup.profilePeriods == 1 ? " period, " : " periods, ") + number(setup.rate, 1) +
                  " passengers per 5 min over the run)";
    }
    return traffic + ", seed " + std::to_string(setup.seed) + ", " + std::to_string(setup.runs) +
           (setup.runs == 1 ? " run" : " runs") + " of " + durationText(setup.durationTicks) +
           " after a warm-up of " + durationText(setup.warmupTicks) + ", operator " + operatorText +
           "\n\n";
}

std::string tableBody(const std::vector<RunFigures>& runs);

std::string tableText(const Setup& setup, const std::vector<RunFigures>& runs) {
    // The answer of a capacity search comes first, then the figures it rests on.
    std::string out = setup.capacity ? setup.capacity->sentence + "\n\n" : "";
    return out + headLine(setup, operatorOf(setup)) + tableBody(runs);
}

// The figures' rows, for the runs or for one period of them.
std::string tableBody(const std::vector<RunFigures>& runs) {
    std::string out;
    const auto spread = summarise(runs);
    // snprintf cuts a line that does not fit, and its line end with it, so a wider column or a
    // longer label must stay within this size.
    char line[256];
    // A single run has no spread, so it gets one column of values in place of mean, interval, min
    // and max.
    if (runs.size() == 1) {
        for (std::size_t i = 0; i < figureCount; ++i) {
            std::snprintf(line, sizeof line, "%-40s %12s\n", table[i].label,
                          runValue(i, runs[0][i], 2).c_str());
            out += line;
        }
    } else {
        std::snprintf(line, sizeof line, "%-40s %10s  %-23s %10s %10s\n", "", "mean",
                      "95 % confidence", "min", "max");
        out += line;
        for (std::size_t i = 0; i < figureCount; ++i) {
            const Spread& s = spread[i];
            // Testing the low bound is enough, because both interval functions leave the two
            // bounds missing together.
            const std::string interval =
                known(s.low) ? number(s.low) + " .. " + number(s.high) : "-";
            // Means keep two decimals even for counts; min and max are values of actual runs, so a
            // count prints whole there.
            std::snprintf(line, sizeof line, "%-40s %10s  %-23s %10s %10s%s\n", table[i].label,
                          number(s.mean).c_str(), interval.c_str(), runValue(i, s.min, 2).c_str(),
                          runValue(i, s.max, 2).c_str(), runsNote(s.runs, runs.size()).c_str());
            out += line;
        }
    }
    return out;
}

// The capacity's columns, the same in every row, after the figures'.
std::string capacityColumns(const Setup& setup) {
    // The text starts with a comma because it is added to a finished row. Its four columns must
    // match the names csvOf puts in the header, in the same order. A capacity of 0 leaves its cell
    // empty.
    if (!setup.capacity) {
        return "";
    }
    const CapacityAnswer& c = *setup.capacity;
    return "," + (c.rate > 0 ? std::to_string(c.rate) : std::string()) + "," +
           number(c.targetSeconds, 4) + "," + number(c.maxRefusedPercent, 4) + "," + c.limitedBy;
}

// One row a run, then the rows "mean", "ci95_low", "ci95_high" and "runs" under the same columns.
// A missing figure is an empty cell, and numbers have four decimals where the text table has two.
std::string csvOf(const Setup& setup, const std::vector<RunFigures>& runs) {
    std::string out = "run,seed";
    for (const FigureDescription& m : table) {
        out += std::string(",") + m.key;
    }
    if (setup.capacity) {
        out += std::string(",capacity_per_5min,") + describe(setup.capacity->criterion).targetKey +
               ",max_refused_pct,limited_by";
    }
    out += "\n";
    const std::string capacity = capacityColumns(setup);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        out += std::to_string(r + 1) + "," + std::to_string(setup.seed + r);
        for (std::size_t i = 0; i < figureCount; ++i) {
            out += "," + runValue(i, runs[r][i], 4, "");
        }
        out += capacity + "\n";
    }
    const auto spread = summarise(runs);
    const auto row = [&](const char* name, double (*field)(const Spread&)) {
        // The comma after the name leaves the seed's cell empty, and each figure brings its own
        // comma, so a row begins "mean,,". Without that empty cell the figures would all move one
        // column to the left.
        out += std::string(name) + ",";
        for (const Spread& s : spread) {
            out += "," + number(field(s), 4, "");
        }
        out += capacity + "\n";
    };
    row("mean", [](const Spread& s) { return s.mean; });
    row("ci95_low", [](const Spread& s) { return s.low; });
    row("ci95_high", [](const Spread& s) { return s.high; });
    // This row is written apart because its values are whole numbers and take no decimals.
    out += "runs,";
    for (const Spread& s : spread) {
        out += "," + std::to_string(s.runs);
    }
    out += capacity + "\n";
    return out;
}

}  // namespace

std::string format(Format form, const Setup& setup, const std::vector<RunFigures>& runs) {
    // The CSV comes without warnings and the JSON document carries its own, so the ones added
    // below are for the text alone.
    switch (form) {
        case Format::csv:
            return csvOf(setup, runs);
        case Format::json:
            return jsonReport(setup, runs);
        case Format::table:
            break;
    }
    std::string out = tableText(setup, runs);
    const std::vector<std::string> said = warnings(setup, runs);
    for (std::size_t i = 0; i < said.size(); ++i) {
        // A blank line goes before the first warning and none between them.
        out += (i == 0 ? "\n" : "") + said[i] + "\n";
    }
    return out;
}

namespace {

std::string periodLine(std::size_t index, const PeriodHead& head) {
    // Traffic that is "off" has no rate, so none is printed. The minutes are those that count for
    // the period, from fromTicks to toTicks.
    return "Period " + std::to_string(index + 1) + ", from " + head.start + " (" +
           durationText(head.toTicks - head.fromTicks) + " counted): " + head.traffic +
           (head.traffic == "off" ? "" : ", " + number(head.rate, 1) + " passengers per 5 min");
}

// Each line of `csv` after its header, with `period` before it.
std::string withPeriod(const std::string& csv, const std::string& period) {
    std::string out;
    // Starts after the header's line end and copies each row with its own. The last row must end
    // with a line end too, as csvOf's does: otherwise `end` would be npos, `from` would wrap to 0
    // and the loop would start over without end.
    for (std::size_t from = csv.find('\n') + 1; from < csv.size();) {
        const std::size_t end = csv.find('\n', from);
        out += period + "," + csv.substr(from, end - from + 1);
        from = end + 1;
    }
    return out;
}

std::string csvByPeriod(const Setup& setup, const std::vector<RunFigures>& runs,
                        const std::vector<std::vector<RunFigures>>& periods) {
    const std::string whole = csvOf(setup, runs);
    // The header is taken from the whole run's CSV with "period" put before it. This works because
    // every period's CSV is made from the same setup and so has the same columns. The whole run's
    // rows come first, marked "all".
    std::string out = "period," + whole.substr(0, whole.find('\n') + 1) + withPeriod(whole, "all");
    for (std::size_t p = 0; p < periods.size(); ++p) {
        out += withPeriod(csvOf(setup, periods[p]), std::to_string(p + 1));
    }
    return out;
}

}  // namespace

// heads[p] and periods[p] describe the same period. In the text the periods follow the complete
// report, its warnings included.
std::string formatByPeriod(Format form, const Setup& setup, const std::vector<RunFigures>& runs,
                           const std::vector<PeriodHead>& heads,
                           const std::vector<std::vector<RunFigures>>& periods) {
    if (form == Format::csv) {
        return csvByPeriod(setup, runs, periods);
    }
    if (form == Format::json) {
        return jsonByPeriod(setup, runs, heads, periods);
    }
    std::string out = format(Format::table, setup, runs);
    for (std::size_t p = 0; p < periods.size(); ++p) {
        out += "\n" + periodLine(p, heads[p]) + "\n\n" + tableBody(periods[p]);
    }
    return out;
}

// Run r of both operators must come from the same seed, as the pairing is by position alone. Runs
// that one side has beyond the other are ignored.
std::array<Paired, figureCount> pairRuns(const std::vector<RunFigures>& first,
                                         const std::vector<RunFigures>& second) {
    std::array<Paired, figureCount> out{};
    for (std::size_t i = 0; i < figureCount; ++i) {
        Paired& p = out[i];
        std::vector<double> ours;
        std::vector<double> theirs;
        std::vector<double> differences;
        int better = 0;
        int tied = 0;
        for (std::size_t r = 0; r < std::min(first.size(), second.size()); ++r) {
            const double x = first[r][i];
            const double y = second[r][i];
            if (!known(x) || !known(y)) {
                continue;  // both means and the difference over the same runs
            }
            ours.push_back(x);
            theirs.push_back(y);
            differences.push_back(x - y);
            const B way = table[i].better;
            // Which way is better depends on the figure: a shorter wait wins, and so do more
            // deliveries. A figure that is neither, such as the arrivals, counts no wins.
            better += (way == B::lower && x < y) || (way == B::higher && x > y) ? 1 : 0;
            tied += x == y ? 1 : 0;
        }
        p.runs = static_cast<int>(differences.size());
        if (differences.empty()) {
            continue;
        }
        p.firstMean = meanWithInterval(ours).mean;
        p.secondMean = meanWithInterval(theirs).mean;
        // The interval is that of the differences, not of the two means, so what a seed does to
        // both operators cancels out. With 12, 22, 32 against 10, 20, 30 each difference is 2 and
        // the interval closes on 2, although the values themselves lie far apart.
        const MeanInterval d = meanWithInterval(differences);
        p.difference = d.mean;
        p.low = d.low;
        p.high = d.high;
        if (table[i].better != B::neither) {
            const auto n = static_cast<double>(p.runs);
            p.firstBetterPercent = 100.0 * better / n;
            p.tiedPercent = 100.0 * tied / n;
            // Worse is what remains, so the three shares add up to 100: of 10 runs, 6 better and 1
            // tied leave 3 worse, or 60, 10 and 30 %.
            p.firstWorsePercent = 100.0 * (p.runs - better - tied) / n;
        }
    }
    return out;
}

namespace {

// The paired figures of two operators as a table: a row a figure, a column
// for each operator's mean named by it, the difference beside them, then the
// shares of the runs where the first did better, the same, worse.
// `period` first, for the CSV of every period, where there is one.
void addComparisonRows(Table& out, const std::array<Paired, figureCount>& paired,
                       const std::string& period) {
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Paired& p = paired[i];
        std::vector<Cell> row;
        // A period is given exactly when the columns were made with byPeriod. The cells must
        // follow the columns of comparisonColumns one for one, since they are matched by position
        // and not by name.
        if (!period.empty()) {
            row.push_back({period, "", none, none, none});
        }
        row.push_back({table[i].label, table[i].key, none, none, none});
        row.push_back({"", "", p.firstMean, none, none});
        row.push_back({"", "", p.secondMean, none, none});
        row.push_back({"", "", p.difference, p.low, p.high});
        row.push_back({"", "", p.firstBetterPercent, none, none});
        row.push_back({"", "", p.tiedPercent, none, none});
        row.push_back({"", "", p.firstWorsePercent, none, none});
        row.push_back({"", "", static_cast<double>(p.runs), none, none});
        out.rows.push_back(row);
    }
}

Table comparisonColumns(const std::string& firstName, const std::string& secondName,
                        bool byPeriod) {
    using K = Column::Kind;
    Table out;
    if (byPeriod) {
        out.columns.push_back({"period", "", K::text, 0, 0, false, false});
    }
    // addComparisonRows fills these from left to right, so a column added here needs its cell
    // there at the same place.
    const std::vector<Column> columns = {
        {"figure", "", K::text, 0, 0, true, false},
        {"first_mean", firstName, K::number, 2, 4, true, false},
        {"second_mean", secondName, K::number, 2, 4, true, false},
        {"difference", "difference", K::paired, 2, 4, true, false},
        {"first_better_pct", "better", K::number, 0, 2, true, false},
        {"tied_pct", "tied", K::number, 0, 2, true, false},
        {"first_worse_pct", "worse", K::number, 0, 2, true, false},
        {"runs", "runs", K::number, 0, 0, false, true},
    };
    out.columns.insert(out.columns.end(), columns.begin(), columns.end());
    return out;
}

// An operator as a column's head names it: a script by its file's name.
std::string playerName(const std::string& name) {
    // "a/b" becomes "b", and a name without a slash, such as "builtin", stays as it is.
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string firstNameOf(const Setup& setup) {
    return playerName(setup.operatorOn ? (setup.script.empty() ? "builtin" : setup.script)
                                       : "none");
}

Table comparisonOf(const Setup& setup, const std::string& secondName,
                   const std::array<Paired, figureCount>& paired) {
    // No period column and no period go together here. keyedJson relies on it, as it takes the
    // first cell of a row for its key.
    Table out = comparisonColumns(firstNameOf(setup), playerName(secondName), false);
    addComparisonRows(out, paired, "");
    return out;
}

// The figures some runs lack, under the table, in place of a column of the runs.
std::string runsNotes(const std::array<Paired, figureCount>& paired, int runs) {
    std::string out;
    for (std::size_t i = 0; i < figureCount; ++i) {
        // A figure that fewer seeds share gets a line, so that its mean is not taken for one over
        // all the runs. `runs` must be the number of runs asked for.
        if (paired[i].runs != runs) {
            out += std::string(table[i].label) + ": over the " + std::to_string(paired[i].runs) +
                   " of " + std::to_string(runs) + " runs where both have it\n";
        }
    }
    return out;
}

std::string comparisonBody(const Setup& setup, const std::string& secondName,
                           const std::array<Paired, figureCount>& paired) {
    return tableText(comparisonOf(setup, secondName, paired)) + runsNotes(paired, setup.runs);
}

std::string comparisonHead(const Setup& setup, const std::string& secondName) {
    std::string head = headLine(setup, operatorOf(setup) + ", compared with " +
                                           printable(secondName) + " on the same passengers");
    // Cuts the line ends that headLine closes with, so that the paragraph is wrapped as one piece.
    head.erase(head.find_last_not_of('\n') + 1);
    const std::string first = printable(firstNameOf(setup));
    const std::string second = printable(playerName(secondName));
    // The sign is explained to the user because it matters: with first minus second, a negative
    // difference in waiting time means that the first operator was quicker.
    return wrapped(head) +
           wrapped("The difference: " + first + " minus " + second +
                   " on the same seeds, with half its 95 % interval") +
           wrapped("Better, tied, worse: the share of the runs (%) in which " + first + " did so");
}

std::string tableWarnings(const std::vector<std::string>& said) {
    std::string out;
    for (std::size_t i = 0; i < said.size(); ++i) {
        out += (i == 0 ? "\n" : "") + said[i] + "\n";
    }
    return out;
}

}  // namespace

std::string comparison(Format form, const Setup& setup, const std::string& secondName,
                       const std::vector<RunFigures>& first,
                       const std::vector<RunFigures>& second) {
    // All three forms start from the same pairing, so they cannot disagree on a figure.
    const auto paired = pairRuns(first, second);
    switch (form) {
        case Format::csv:
            return tableCsv(comparisonOf(setup, secondName, paired));
        case Format::json:
            return jsonComparison(setup, secondName, comparisonOf(setup, secondName, paired));
        case Format::table:
            return comparisonHead(setup, secondName) + comparisonBody(setup, secondName, paired) +
                   tableWarnings(inputWarnings(setup));
    }
    // Reached just for a value outside the enum; the function has to return something then.
    return "";
}

// The outer index of firstPeriods and secondPeriods is the period, the inner one the run. Both
// need an entry for each head.
std::string comparisonByPeriod(Format form, const Setup& setup, const std::string& secondName,
                               const std::vector<RunFigures>& first,
                               const std::vector<RunFigures>& second,
                               const std::vector<PeriodHead>& heads,
                               const std::vector<std::vector<RunFigures>>& firstPeriods,
                               const std::vector<std::vector<RunFigures>>& secondPeriods) {
    const auto paired = pairRuns(first, second);
    std::vector<std::array<Paired, figureCount>> byPeriod;
    byPeriod.reserve(heads.size());
    for (std::size_t p = 0; p < heads.size(); ++p) {
        // Each period is paired on its own, so a run can be better in one period and worse in the
        // next.
        byPeriod.push_back(pairRuns(firstPeriods[p], secondPeriods[p]));
    }
    switch (form) {
        case Format::csv: {
            // One table holds everything, with the period as its first column: first the whole
            // run's rows as "all", then the periods from 1 on.
            Table all =
                comparisonColumns(firstNameOf(setup), playerName(secondName), /*byPeriod=*/true);
            addComparisonRows(all, paired, "all");
            for (std::size_t p = 0; p < heads.size(); ++p) {
                addComparisonRows(all, byPeriod[p], std::to_string(p + 1));
            }
            return tableCsv(all);
        }
        case Format::json: {
            // Here each period gets a table of its own without a period column, because the JSON
            // puts it into an object that already names the period.
            std::vector<Table> periods(byPeriod.size());
            std::transform(byPeriod.begin(), byPeriod.end(), periods.begin(),
                           [&](const auto& one) { return comparisonOf(setup, secondName, one); });
            return jsonComparisonByPeriod(setup, secondName,
                                          comparisonOf(setup, secondName, paired), heads, periods);
        }
        case Format::table: {
            std::string out =
                comparisonHead(setup, secondName) + comparisonBody(setup, secondName, paired);
            for (std::size_t p = 0; p < heads.size(); ++p) {
                out += "\n" + periodLine(p, heads[p]) + "\n" +
                       comparisonBody(setup, secondName, byPeriod[p]);
            }
            // The warnings concern the whole setup and so come once, after the last period.
            return out + tableWarnings(inputWarnings(setup));
        }
    }
    return "";
}

// The league's rows are grouped by these figures in this order.
const std::vector<Figure>& leagueFigures() {
    static const std::vector<Figure> shown = {waitMean, waitP95, toDestinationMean};
    return shown;
}

// The outer index is the pattern, the inner one the seed, and both sides must hold the same
// patterns in the same order. Each seed is first averaged over the patterns and then counts as one
// pair: 3 patterns with 10 seeds give 10 pairs, not 30.
std::array<Paired, figureCount> pairBySeed(const std::vector<std::vector<RunFigures>>& first,
                                           const std::vector<std::vector<RunFigures>>& second) {
    std::size_t seeds = 0;
    for (std::size_t p = 0; p < first.size(); ++p) {
        // A pattern offers the seeds both sides have, and the pattern with the most of them sets
        // the number.
        seeds = std::max(seeds, std::min(first[p].size(), second[p].size()));
    }
    std::vector<RunFigures> ours(seeds);
    std::vector<RunFigures> theirs(seeds);
    for (std::size_t r = 0; r < seeds; ++r) {
        for (std::size_t i = 0; i < figureCount; ++i) {
            std::vector<double> x;
            std::vector<double> y;
            for (std::size_t p = 0; p < first.size(); ++p) {
                // A pattern counts for a seed when both operators have the figure there, so that
                // both averages cover the same patterns.
                if (r < first[p].size() && r < second[p].size() && known(first[p][r][i]) &&
                    known(second[p][r][i])) {
                    x.push_back(first[p][r][i]);
                    y.push_back(second[p][r][i]);
                }
            }
            // With no pattern left the mean is none, and pairRuns then passes over the seed for
            // this figure.
            ours[r][i] = meanWithInterval(x).mean;
            theirs[r][i] = meanWithInterval(y).mean;
        }
    }
    return pairRuns(ours, theirs);
}

namespace {

// The league as a table: a block a figure, a row a pattern, a column for the
// script and for each other, with the difference beside each other's.
Table leagueTable(const LeagueHead& head, const std::vector<LeagueRow>& rows) {
    using K = Column::Kind;
    Table out;
    out.columns = {{"figure", "", K::text, 0, 0, true, false},
                   {"pattern", "pattern", K::text, 0, 0, true, false},
                   {"rate", "rate", K::number, 2, 2, true, false},
                   {"operator", "", K::text, 0, 0, false, false},
                   {"mean", head.names[0], K::number, 2, 4, true, false}};
    // Every other operator adds three columns: its name, its mean and the difference. They are
    // numbered from 1, so the keys read "other1", "other1_mean", "other1_difference".
    for (std::size_t o = 1; o < head.names.size(); ++o) {
        const std::string other = "other" + std::to_string(o);
        out.columns.push_back({other, "", K::text, 0, 0, false, false});
        out.columns.push_back({other + "_mean", head.names[o], K::number, 2, 4, true, false});
        out.columns.push_back({other + "_difference", "difference", K::paired, 2, 4, true, false});
    }
    out.blockBy = 0;
    for (const Figure figure : leagueFigures()) {
        for (const LeagueRow& row : rows) {
            // The measured operator's own mean is read from its pairing with the first other one,
            // so a row's `against` must not be empty.
            std::vector<Cell> cells = {{table[figure].label, table[figure].key, none, none, none},
                                       {row.pattern, "", none, none, none},
                                       {"", "", row.rate, none, none},
                                       {head.names[0], "", none, none, none},
                                       {"", "", row.against[0][figure].firstMean, none, none}};
            for (std::size_t o = 0; o < row.against.size(); ++o) {
                const Paired& p = row.against[o][figure];
                // names[0] is the measured operator, so against[o] belongs to names[o + 1]. The
                // three cells keep the order of the columns above.
                cells.push_back({head.names[o + 1], "", none, none, none});
                cells.push_back({"", "", p.secondMean, none, none});
                cells.push_back({"", "", p.difference, p.low, p.high});
            }
            out.rows.push_back(cells);
        }
    }
    return out;
}

std::string leagueText(const Setup& setup, const LeagueHead& head, const Table& rows) {
    std::vector<std::string> names(head.names.size());
    std::transform(head.names.begin(), head.names.end(), names.begin(),
                   [](const std::string& name) { return printable(name); });
    // At least one opponent is needed here. Three of them read "A, B and C": the last joins with
    // "and", those before it with a comma.
    std::string against = names[1];
    for (std::size_t o = 2; o < names.size(); ++o) {
        against += (o + 1 == names.size() ? " and " : ", ") + names[o];
    }
    std::string out =
        wrapped("League: " + names[0] + " against " + against +
                ", on every pattern at its own rate") +
        wrapped(std::to_string(setup.runs) + " runs each from seed " + std::to_string(setup.seed) +
                " (paired), " + number(secondsOf(setup.durationTicks) / 60) + " min counted" +
                (setup.warmupTicks > 0
                     ? " after a warm-up of " + number(secondsOf(setup.warmupTicks) / 60) + " min"
                     : ""));
    if (!head.leftOut.empty()) {
        out += printable(head.leftOut) + "\n";
    }
    out += wrapped("Beside each other's mean: " + names[0] +
                   " minus it on the same seeds, with half its 95 % interval");
    out += wrapped("The row all: for each of the " + std::to_string(setup.runs) +
                   " seeds, each operator's mean over the " + std::to_string(head.patterns.size()) +
                   " patterns, paired by seed");
    return out + tableText(rows);
}

}  // namespace

std::string league(Format form, const Setup& setup, const LeagueHead& head,
                   const std::vector<LeagueRow>& rows) {
    // This local `table` hides the array of figure descriptions, which cannot be reached by that
    // name in this function.
    const Table table = leagueTable(head, rows);
    switch (form) {
        case Format::csv:
            return tableCsv(table);
        case Format::json:
            return jsonLeague(setup, head, table);
        case Format::table:
            return leagueText(setup, head, table);
    }
    return "";
}

std::string seriesHeader() {
    // The names must match, in number and order, the values that series writes.
    return "run,seed,minute,delivered,wait_mean_s,to_destination_mean_s,waiting_now\n";
}

// One row for each period of each run, the run with index r standing for seed firstSeed + r.
std::string series(const std::vector<std::vector<Tally::Period>>& runs, std::uint32_t firstSeed,
                   std::int64_t warmupTicks) {
    std::string out;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t k = 0; k < runs[r].size(); ++k) {
            const Tally::Period& p = runs[r][k];
            const double n = static_cast<double>(p.delivered);
            // A period is labelled with the minute it ends at, counted from the start of the run
            // with the warm-up in it. After 10 minutes of warm-up, a first period of 5 minutes is
            // labelled 15.
            const std::int64_t ends =
                warmupTicks + static_cast<std::int64_t>(k + 1) * Tally::periodTicks;
            char minute[32];
            // %g drops trailing zeros, so whole minutes print as "15" and halves as "12.5".
            std::snprintf(minute, sizeof minute, "%g",
                          static_cast<double>(ends) / static_cast<double>(ticksPerMinute));
            out += std::to_string(r + 1) + "," + std::to_string(firstSeed + r) + "," + minute +
                   "," + std::to_string(p.delivered) + "," +
                   number(ratio(secondsOf(p.waitSum), n), 3) + "," +
                   number(ratio(secondsOf(p.toDestinationSum), n), 3) + "," +
                   std::to_string(p.waitingAtEnd) + "\n";
        }
    }
    return out;
}

// The sweep's text, CSV and JSON all go through this list, so its order is their column order. The
// size is part of the return type and has to change with the list.
const std::array<Figure, 7>& sweptFigures() {
    static const std::array<Figure, 7> main = {
        waitMean, shaftWaitMean, waitP95, worstFiveMinuteWait, deliveredPerFiveMinutes,
        refused,  saturated};
    return main;
}

namespace {

std::string sweepTable(const Setup& setup, const std::vector<SweepRow>& rows) {
    std::string out = "Load sweep, " + setup.traffic + " traffic, seed " +
                      std::to_string(setup.seed) + ", " + std::to_string(setup.runs) +
                      (setup.runs == 1 ? " run" : " runs") + " of " +
                      durationText(setup.durationTicks) + " a rate after a warm-up of " +
                      durationText(setup.warmupTicks) + ", operator " + operatorOf(setup) +
                      "; each figure the mean over the runs [95 % confidence interval]\n\n";
    char cell[96];
    std::snprintf(cell, sizeof cell, "%6s", "rate");
    out += cell;
    for (Figure f : sweptFigures()) {
        std::snprintf(cell, sizeof cell, "  %-24s", table[f].key);
        out += cell;
    }
    // The last column is padded like the others; this removes the spaces it leaves at the end of
    // the line.
    out.erase(out.find_last_not_of(' ') + 1);
    out += "\n";
    for (const SweepRow& row : rows) {
        std::snprintf(cell, sizeof cell, "%6d", row.rate);
        out += cell;
        for (Figure f : sweptFigures()) {
            const Spread& s = row.spread[f];
            const std::string text =
                number(s.mean) + (known(s.low) && setup.runs > 1
                                      ? " [" + number(s.low) + ", " + number(s.high) + "]"
                                      : "");
            std::snprintf(cell, sizeof cell, "  %-24s", text.c_str());
            out += cell;
        }
        out.erase(out.find_last_not_of(' ') + 1);
        out += "\n";
    }
    // No runs are passed, so what can appear here are the warnings on the inputs and on a short
    // run without warm-up.
    for (const std::string& said : warnings(setup, {})) {
        out += "\n" + said + "\n";
    }
    return out;
}

// Three columns a figure: the mean under the plain key, then its two bounds. Header and rows go
// through the figures in the same order, and a missing bound leaves its cell empty so that the
// columns stay in line.
std::string sweepCsv(const std::vector<SweepRow>& rows) {
    std::string out = "rate_per_5min";
    for (Figure f : sweptFigures()) {
        const std::string key = table[f].key;
        out += ",";
        out += key;
        out += ",";
        out += key;
        out += "_ci95_low,";
        out += key;
        out += "_ci95_high";
    }
    out += "\n";
    for (const SweepRow& row : rows) {
        out += std::to_string(row.rate);
        for (Figure f : sweptFigures()) {
            const Spread& s = row.spread[f];
            out += "," + number(s.mean, 4, "") + "," + number(s.low, 4, "") + "," +
                   number(s.high, 4, "");
        }
        out += "\n";
    }
    return out;
}

}  // namespace

std::string sweep(Format form, const Setup& setup, const std::vector<SweepRow>& rows) {
    switch (form) {
        case Format::csv:
            return sweepCsv(rows);
        case Format::json:
            return jsonSweep(setup, rows);
        case Format::table:
            break;
    }
    return sweepTable(setup, rows);
}

}  // namespace report
