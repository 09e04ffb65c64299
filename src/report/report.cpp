#include "report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace report {

namespace {

using B = FigureDescription::Better;
const std::array<FigureDescription, figureCount> table{{
    {"arrived", "Arrived", true, false, B::neither},
    {"delivered", "Delivered", true, false, B::higher},
    {"refused", "Refused at the limit of 20", true, false, B::lower},
    {"waiting_at_end", "Still waiting at the end", true, false, B::lower},
    {"waiting_at_end_longest_s", "Still waiting, longest so far (s)", false, false, B::lower},
    {"riding_at_end", "Still riding at the end", true, false, B::neither},
    {"wait_mean_s", "Waiting time, mean (s)", false, false, B::lower},
    {"shaft_wait_mean_s", "Wait at the shaft, mean (s)", false, false, B::lower},
    {"wait_median_s", "Waiting time, median (s)", false, false, B::lower},
    {"wait_p90_s", "Waiting time, 90th percentile (s)", false, false, B::lower},
    {"wait_p95_s", "Waiting time, 95th percentile (s)", false, false, B::lower},
    {"wait_max_s", "Waiting time, maximum (s)", false, false, B::lower},
    {"wait_over_30s_pct", "Waiting longer than 30 s (%)", false, true, B::lower},
    {"wait_over_60s_pct", "Waiting longer than 60 s (%)", false, true, B::lower},
    {"transit_mean_s", "Transit time, mean (s)", false, false, B::lower},
    {"to_destination_mean_s", "Time to destination, mean (s)", false, false, B::lower},
    {"to_destination_max_s", "Time to destination, maximum (s)", false, false, B::lower},
    {"worst_5min_wait_mean_s", "Worst 5 minutes, mean waiting time (s)", false, false, B::lower},
    {"delivered_per_5min_mean", "Delivered per 5 minutes, mean", false, false, B::higher},
    {"delivered_per_5min_peak", "Delivered per 5 minutes, peak", true, false, B::higher},
    {"saturated_pct", "Saturated, did not keep up (% of runs)", false, true, B::lower},
}};

double seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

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
    if (!known(value)) {
        return missing;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One run's value: a count is a whole number.
std::string runValue(std::size_t figure, double value, int decimals, const char* missing = "-") {
    return number(value, table[figure].count ? 0 : decimals, missing);
}

std::string durationText(std::int64_t ticks) {
    return number(seconds(ticks) / 60, 1) + " min";
}

// A run keeps up unless more than 1 % of its arrivals were refused or, over
// at least four whole 5-minute periods, the queue at their ends grew: the
// second half's mean at least 5 passengers above the first half's. (The
// queue stops at 20, so a run far past its capacity shows in refusals.)
bool keptUp(const std::vector<Tally::Period>& periods, double arrivals, double refusals) {
    if (arrivals > 0 && refusals > 0.01 * arrivals) {
        return false;
    }
    if (periods.size() < 4) {
        return true;
    }
    const std::size_t half = periods.size() / 2;
    double first = 0;
    double second = 0;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        (i < half ? first : second) += static_cast<double>(periods[i].waitingAtEnd);
    }
    first /= static_cast<double>(half);
    second /= static_cast<double>(periods.size() - half);
    return second < first + 5;
}

}  // namespace

const std::array<CriterionDescription, 3>& criteria() {
    static const std::array<CriterionDescription, 3> all = {{
        {Criterion::mean, "mean", waitMean, "the mean waiting time", "target_wait_mean_s"},
        {Criterion::p95, "p95", waitP95, "the 95th percentile of the waiting time",
         "target_wait_p95_s"},
        {Criterion::worstFiveMinutes, "worst-5-min", worstFiveMinuteWait,
         "the worst 5-minute mean waiting time", "target_worst_5min_wait_mean_s"},
    }};
    return all;
}

const CriterionDescription& describe(Criterion criterion) {
    return criteria()[static_cast<std::size_t>(criterion)];
}

const std::array<FigureDescription, figureCount>& figureDescriptions() {
    return table;
}

RunFigures measureRun(const Tally& tally, std::int64_t waitingAtEnd, std::int64_t ridingAtEnd,
                      std::int64_t durationTicks, std::optional<std::int64_t> longestWaitingTicks) {
    static_cast<void>(durationTicks);  // the 5-minute figures count whole periods
    RunFigures f{};
    const auto n = static_cast<double>(tally.delivered());
    f[arrived] = static_cast<double>(tally.arrived());
    f[delivered] = n;
    f[refused] = static_cast<double>(tally.refusedCount());
    f[Figure::waitingAtEnd] = static_cast<double>(waitingAtEnd);
    f[longestWaitingAtEnd] = longestWaitingTicks ? seconds(*longestWaitingTicks) : none;
    f[Figure::ridingAtEnd] = static_cast<double>(ridingAtEnd);
    const bool any = n > 0;
    f[waitMean] = meanOver(seconds(tally.waitSum()), n);
    f[shaftWaitMean] = meanOver(seconds(tally.shaftWaitSum()), n);
    f[waitMedian] = any ? seconds(tally.waitPercentile(0.5)) : none;
    f[waitP90] = any ? seconds(tally.waitPercentile(0.9)) : none;
    f[waitP95] = any ? seconds(tally.waitPercentile(0.95)) : none;
    f[waitMax] = any ? seconds(tally.longestWait()) : none;
    f[waitOver30] = meanOver(
        100 * static_cast<double>(tally.waitedLongerThan(std::int64_t{30} * ticksPerSecond)), n);
    f[waitOver60] = meanOver(
        100 * static_cast<double>(tally.waitedLongerThan(std::int64_t{60} * ticksPerSecond)), n);
    f[transitMean] = meanOver(seconds(tally.transitSum()), n);
    f[toDestinationMean] = meanOver(seconds(tally.waitSum() + tally.transitSum()), n);
    f[toDestinationMax] = any ? seconds(tally.longestToDestination()) : none;
    const std::vector<Tally::Period>& periods = tally.periods();
    double worst = none;
    double peak = none;
    double inPeriods = 0;
    for (const Tally::Period& p : periods) {
        const double mean = meanOver(seconds(p.waitSum), static_cast<double>(p.delivered));
        if (known(mean) && (!known(worst) || mean > worst)) {
            worst = mean;
        }
        peak = known(peak) ? std::max(peak, static_cast<double>(p.delivered))
                           : static_cast<double>(p.delivered);
        inPeriods += static_cast<double>(p.delivered);
    }
    f[worstFiveMinuteWait] = worst;
    f[saturated] = keptUp(periods, f[arrived], f[refused]) ? 0 : 100;
    f[deliveredPerFiveMinutes] = meanOver(inPeriods, static_cast<double>(periods.size()));
    f[deliveredPerFiveMinutesPeak] = peak;
    return f;
}

RunFigures measureRun(const Tally& tally, const Model& model, std::int64_t durationTicks) {
    std::optional<std::int64_t> longest;
    for (const human& h : model.waiting()) {
        const std::int64_t waited = model.ticks() - h.journey.createdAt;
        longest = std::max(longest.value_or(waited), waited);
    }
    return measureRun(tally, static_cast<std::int64_t>(model.waiting().size()),
                      static_cast<std::int64_t>(model.riding().size()), durationTicks, longest);
}

double studentT95(int df) {
    static const double small[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                   2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                   2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                   2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
    if (df < 1) {
        return 0;
    }
    if (df <= 30) {
        return small[df - 1];
    }
    // Beyond the table, the Cornish-Fisher expansion around the normal quantile.
    const double z = 1.959964;
    const double d = df;
    return z + (z * z * z + z) / (4 * d) +
           (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * d * d);
}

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
        if (values.empty()) {
            continue;
        }
        const auto n = static_cast<double>(values.size());
        s.min = *std::min_element(values.begin(), values.end());
        s.max = *std::max_element(values.begin(), values.end());
        s.mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
        const double squares = std::accumulate(
            values.begin(), values.end(), 0.0,
            [&](double sum, double v) { return sum + (v - s.mean) * (v - s.mean); });
        const double half =
            values.size() > 1 ? studentT95(s.runs - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(n)
                              : 0;
        // A normal interval can reach past what the figure can be.
        s.low = std::max(s.mean - half, 0.0);
        s.high = table[i].percent ? std::min(s.mean + half, 100.0) : s.mean + half;
    }
    return out;
}

std::vector<std::string> warnings(const Setup& setup, const std::vector<RunFigures>& runs) {
    std::vector<std::string> said;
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
    if (setup.warmupTicks == 0 && setup.durationTicks < shortestFairRun) {
        said.push_back("warning: a run of " + durationText(setup.durationTicks) +
                       " from an empty building flatters its figures; run at least 15 min, or "
                       "add a --warmup");
    }
    return said;
}

std::string deliveryWarning(const std::vector<RunFigures>& runs) {
    double arrivals = 0;
    double deliveries = 0;
    for (const RunFigures& r : runs) {
        arrivals += r[arrived];
        deliveries += r[delivered];
    }
    if (arrivals == 0 || deliveries >= 0.95 * arrivals) {
        return "";
    }
    return "warning: only " + number(100 * deliveries / arrivals, 1) +
           " % of the arrivals were delivered; the times count only the delivered passengers";
}

namespace {

std::string operatorOf(const Setup& setup) {
    return setup.autopilot ? (setup.script.empty() ? "on" : setup.script) : "off";
}

// What was run, in one line.
std::string headLine(const Setup& setup, const std::string& operatorText) {
    std::string traffic =
        setup.arrivals.empty()
            ? "Traffic " + setup.traffic + ", " + number(setup.rate, 1) + " passengers per 5 min"
            : "Arrivals from " + setup.arrivals + " (" + number(setup.rate, 1) +
                  " passengers per 5 min)" + (setup.runs > 1 ? ", the same in every run" : "");
    if (!setup.profile.empty()) {
        traffic = "Profile " + setup.profile + " (" + std::to_string(setup.profilePeriods) +
                  (setup.profilePeriods == 1 ? " period, " : " periods, ") + number(setup.rate, 1) +
                  " passengers per 5 min over the run)";
    }
    return traffic + ", seed " + std::to_string(setup.seed) + ", " + std::to_string(setup.runs) +
           (setup.runs == 1 ? " run" : " runs") + " of " + durationText(setup.durationTicks) +
           " after a warm-up of " + durationText(setup.warmupTicks) + ", operator " + operatorText +
           "\n\n";
}

std::string tableBody(const std::vector<RunFigures>& runs);

std::string tableOf(const Setup& setup, const std::vector<RunFigures>& runs) {
    std::string out = setup.capacity ? setup.capacity->sentence + "\n\n" : "";
    return out + headLine(setup, operatorOf(setup)) + tableBody(runs);
}

// The figures' rows, for the runs or for one period of them.
std::string tableBody(const std::vector<RunFigures>& runs) {
    std::string out;
    const auto spread = summarise(runs);
    char line[256];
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
            const std::string interval =
                known(s.low) ? number(s.low) + " .. " + number(s.high) : "-";
            std::snprintf(line, sizeof line, "%-40s %10s  %-23s %10s %10s\n", table[i].label,
                          number(s.mean).c_str(), interval.c_str(), runValue(i, s.min, 2).c_str(),
                          runValue(i, s.max, 2).c_str());
            out += line;
        }
    }
    return out;
}

// The capacity's columns, the same in every row, after the figures'.
std::string capacityColumns(const Setup& setup) {
    if (!setup.capacity) {
        return "";
    }
    const CapacityAnswer& c = *setup.capacity;
    return "," + (c.rate > 0 ? std::to_string(c.rate) : std::string()) + "," +
           number(c.targetSeconds, 4) + "," + number(c.maxRefusedPercent, 4) + "," + c.limitedBy;
}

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
        out += std::string(name) + ",";
        for (const Spread& s : spread) {
            out += "," + number(field(s), 4, "");
        }
        out += capacity + "\n";
    };
    row("mean", [](const Spread& s) { return s.mean; });
    row("ci95_low", [](const Spread& s) { return s.low; });
    row("ci95_high", [](const Spread& s) { return s.high; });
    return out;
}

// A figure in JSON: null when the run lacks it, a whole number for a count
// of one run.
nlohmann::ordered_json jsonValue(double value, bool whole) {
    if (!known(value)) {
        return nullptr;
    }
    if (whole) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

nlohmann::ordered_json headOf(const Setup& setup) {
    nlohmann::ordered_json doc;
    doc["traffic"] = setup.traffic;
    if (!setup.profile.empty()) {
        doc["profile_file"] = setup.profile;
    }
    if (!setup.arrivals.empty()) {
        doc["arrivals_file"] = setup.arrivals;  // the same passengers in every run
    }
    doc["rate_per_5min"] = setup.rate;
    doc["seed"] = setup.seed;
    doc["runs"] = setup.runs;
    doc["operator"] = setup.autopilot;
    if (setup.autopilot && !setup.script.empty()) {
        doc["operator_script"] = setup.script;
    }
    doc["warmup_s"] = seconds(setup.warmupTicks);
    doc["duration_s"] = seconds(setup.durationTicks);
    return doc;
}

void figuresInto(nlohmann::ordered_json& doc, const Setup& setup,
                 const std::vector<RunFigures>& runs);

nlohmann::ordered_json jsonDocument(const Setup& setup, const std::vector<RunFigures>& runs) {
    nlohmann::ordered_json doc = headOf(setup);
    if (setup.capacity) {
        const CapacityAnswer& c = *setup.capacity;
        doc["capacity"] = {
            {"rate_per_5min", c.rate > 0 ? nlohmann::ordered_json(c.rate) : nullptr},
            {describe(c.criterion).targetKey, c.targetSeconds},
            {"max_refused_pct", c.maxRefusedPercent},
            {"limited_by", c.limitedBy},
            {"next_rate_per_5min", c.nextRate > 0 ? nlohmann::ordered_json(c.nextRate) : nullptr},
            {"answer", c.sentence}};
    }
    figuresInto(doc, setup, runs);
    const std::string warning = deliveryWarning(runs);
    if (!warning.empty()) {
        doc["warning"] = warning;  // as before, beside the list of them all
    }
    doc["warnings"] = warnings(setup, runs);
    return doc;
}

std::string jsonOf(const Setup& setup, const std::vector<RunFigures>& runs) {
    return jsonDocument(setup, runs).dump(2) + "\n";
}

void figuresInto(nlohmann::ordered_json& doc, const Setup& setup,
                 const std::vector<RunFigures>& runs) {
    nlohmann::ordered_json perRun = nlohmann::ordered_json::array();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        nlohmann::ordered_json one;
        one["seed"] = setup.seed + r;
        for (std::size_t i = 0; i < figureCount; ++i) {
            one[table[i].key] = jsonValue(runs[r][i], table[i].count);
        }
        perRun.push_back(one);
    }
    doc["per_run"] = perRun;
    const auto spread = summarise(runs);
    nlohmann::ordered_json summary;
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Spread& s = spread[i];
        summary[table[i].key] = {{"mean", jsonValue(s.mean, false)},
                                 {"ci95", {jsonValue(s.low, false), jsonValue(s.high, false)}},
                                 {"min", jsonValue(s.min, table[i].count)},
                                 {"max", jsonValue(s.max, table[i].count)}};
    }
    doc["summary"] = summary;
}

}  // namespace

std::string format(Format form, const Setup& setup, const std::vector<RunFigures>& runs) {
    switch (form) {
        case Format::csv:
            return csvOf(setup, runs);
        case Format::json:
            return jsonOf(setup, runs);
        case Format::table:
            break;
    }
    std::string out = tableOf(setup, runs);
    const std::vector<std::string> said = warnings(setup, runs);
    for (std::size_t i = 0; i < said.size(); ++i) {
        out += (i == 0 ? "\n" : "") + said[i] + "\n";
    }
    return out;
}

namespace {

std::string periodLine(std::size_t index, const PeriodHead& head) {
    return "Period " + std::to_string(index + 1) + ", from " + head.start + " (" +
           durationText(head.toTicks - head.fromTicks) + " counted): " + head.traffic +
           (head.traffic == "off" ? "" : ", " + number(head.rate, 1) + " passengers per 5 min");
}

// Each line of `csv` after its header, with `period` before it.
std::string withPeriod(const std::string& csv, const std::string& period) {
    std::string out;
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
    std::string out = "period," + whole.substr(0, whole.find('\n') + 1) + withPeriod(whole, "all");
    for (std::size_t p = 0; p < periods.size(); ++p) {
        out += withPeriod(csvOf(setup, periods[p]), std::to_string(p + 1));
    }
    return out;
}

}  // namespace

std::string formatByPeriod(Format form, const Setup& setup, const std::vector<RunFigures>& runs,
                           const std::vector<PeriodHead>& heads,
                           const std::vector<std::vector<RunFigures>>& periods) {
    if (form == Format::csv) {
        return csvByPeriod(setup, runs, periods);
    }
    if (form == Format::json) {
        nlohmann::ordered_json doc = jsonDocument(setup, runs);
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (std::size_t p = 0; p < periods.size(); ++p) {
            const PeriodHead& head = heads[p];
            nlohmann::ordered_json one;
            one["period"] = p + 1;
            one["from"] = head.start;
            one["counted_from_s"] = seconds(head.fromTicks);
            one["counted_to_s"] = seconds(head.toTicks);
            one["traffic"] = head.traffic;
            one["rate_per_5min"] = head.rate;
            figuresInto(one, setup, periods[p]);
            all.push_back(one);
        }
        doc["periods"] = all;
        return doc.dump(2) + "\n";
    }
    std::string out = format(Format::table, setup, runs);
    for (std::size_t p = 0; p < periods.size(); ++p) {
        out += "\n" + periodLine(p, heads[p]) + "\n\n" + tableBody(periods[p]);
    }
    return out;
}

std::array<Paired, figureCount> pair(const std::vector<RunFigures>& first,
                                     const std::vector<RunFigures>& second) {
    const auto a = summarise(first);
    const auto b = summarise(second);
    std::array<Paired, figureCount> out{};
    for (std::size_t i = 0; i < figureCount; ++i) {
        Paired& p = out[i];
        p.firstMean = a[i].mean;
        p.secondMean = b[i].mean;
        std::vector<double> differences;
        int better = 0;
        for (std::size_t r = 0; r < std::min(first.size(), second.size()); ++r) {
            const double x = first[r][i];
            const double y = second[r][i];
            if (known(x) && known(y)) {
                differences.push_back(x - y);
                const B way = table[i].better;
                better += (way == B::lower && x < y) || (way == B::higher && x > y) ? 1 : 0;
            }
        }
        p.runs = static_cast<int>(differences.size());
        if (differences.empty()) {
            continue;
        }
        const auto n = static_cast<double>(differences.size());
        p.difference = std::accumulate(differences.begin(), differences.end(), 0.0) / n;
        const double squares = std::accumulate(
            differences.begin(), differences.end(), 0.0,
            [&](double sum, double d) { return sum + (d - p.difference) * (d - p.difference); });
        const double half =
            p.runs > 1 ? studentT95(p.runs - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(n) : 0;
        p.low = p.difference - half;
        p.high = p.difference + half;
        if (table[i].better != B::neither) {
            p.firstBetterPercent = 100.0 * better / n;
        }
    }
    return out;
}

namespace {

std::string comparisonTable(const Setup& setup, const std::string& secondName,
                            const std::array<Paired, figureCount>& paired) {
    std::string out = headLine(
        setup, operatorOf(setup) + ", compared with " + secondName + " on the same passengers");
    char line[256];
    std::snprintf(line, sizeof line, "%-40s %10s %10s %11s  %-23s %8s\n", "", "first", "second",
                  "difference", "95 % confidence", "first");
    out += line;
    std::snprintf(line, sizeof line, "%-40s %10s %10s %11s  %-23s %8s\n", "", "mean", "mean",
                  "mean", "of the difference", "better");
    out += line;
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Paired& p = paired[i];
        const std::string interval = known(p.low) ? number(p.low) + " .. " + number(p.high) : "-";
        const std::string better =
            known(p.firstBetterPercent) ? number(p.firstBetterPercent, 0) + " %" : "-";
        std::snprintf(line, sizeof line, "%-40s %10s %10s %11s  %-23s %8s\n", table[i].label,
                      number(p.firstMean).c_str(), number(p.secondMean).c_str(),
                      number(p.difference).c_str(), interval.c_str(), better.c_str());
        out += line;
    }
    return out;
}

std::string comparisonCsv(const std::array<Paired, figureCount>& paired) {
    std::string out =
        "figure,first_mean,second_mean,difference_mean,difference_ci95_low,difference_ci95_high,"
        "first_better_pct,runs\n";
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Paired& p = paired[i];
        out += std::string(table[i].key) + "," + number(p.firstMean, 4, "") + "," +
               number(p.secondMean, 4, "") + "," + number(p.difference, 4, "") + "," +
               number(p.low, 4, "") + "," + number(p.high, 4, "") + "," +
               number(p.firstBetterPercent, 2, "") + "," + std::to_string(p.runs) + "\n";
    }
    return out;
}

nlohmann::ordered_json orNull(double value) {
    return known(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

std::string comparisonJson(const Setup& setup, const std::string& secondName,
                           const std::array<Paired, figureCount>& paired) {
    nlohmann::ordered_json doc = headOf(setup);
    doc["compared_with"] = secondName;
    nlohmann::ordered_json figures = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Paired& p = paired[i];
        figures[table[i].key] = {{"first_mean", orNull(p.firstMean)},
                                 {"second_mean", orNull(p.secondMean)},
                                 {"difference_mean", orNull(p.difference)},
                                 {"difference_ci95_low", orNull(p.low)},
                                 {"difference_ci95_high", orNull(p.high)},
                                 {"first_better_pct", orNull(p.firstBetterPercent)},
                                 {"runs", p.runs}};
    }
    doc["comparison"] = figures;
    return doc.dump(2) + "\n";
}

}  // namespace

std::string comparison(Format form, const Setup& setup, const std::string& secondName,
                       const std::vector<RunFigures>& first,
                       const std::vector<RunFigures>& second) {
    const auto paired = pair(first, second);
    switch (form) {
        case Format::csv:
            return comparisonCsv(paired);
        case Format::json:
            return comparisonJson(setup, secondName, paired);
        case Format::table:
            break;
    }
    return comparisonTable(setup, secondName, paired);
}

std::string seriesHeader() {
    return "run,seed,minute,delivered,wait_mean_s,to_destination_mean_s,waiting_now\n";
}

std::string series(const std::vector<std::vector<Tally::Period>>& runs, std::uint32_t firstSeed) {
    std::string out;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t k = 0; k < runs[r].size(); ++k) {
            const Tally::Period& p = runs[r][k];
            const double n = static_cast<double>(p.delivered);
            out += std::to_string(r + 1) + "," + std::to_string(firstSeed + r) + "," +
                   std::to_string(5 * (k + 1)) + "," + std::to_string(p.delivered) + "," +
                   number(ratio(seconds(p.waitSum), n), 3) + "," +
                   number(ratio(seconds(p.toDestinationSum), n), 3) + "," +
                   std::to_string(p.waitingAtEnd) + "\n";
        }
    }
    return out;
}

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
    for (const std::string& said : warnings(setup, {})) {
        out += "\n" + said + "\n";
    }
    return out;
}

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

std::string sweepJson(const Setup& setup, const std::vector<SweepRow>& rows) {
    nlohmann::ordered_json doc = headOf(setup);
    doc.erase("rate_per_5min");
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const SweepRow& row : rows) {
        nlohmann::ordered_json one;
        one["rate_per_5min"] = row.rate;
        for (Figure f : sweptFigures()) {
            const Spread& s = row.spread[f];
            one[table[f].key] = {{"mean", jsonValue(s.mean, false)},
                                 {"ci95", {jsonValue(s.low, false), jsonValue(s.high, false)}}};
        }
        all.push_back(one);
    }
    doc["sweep"] = all;
    return doc.dump(2) + "\n";
}

}  // namespace

std::string sweep(Format form, const Setup& setup, const std::vector<SweepRow>& rows) {
    switch (form) {
        case Format::csv:
            return sweepCsv(rows);
        case Format::json:
            return sweepJson(setup, rows);
        case Format::table:
            break;
    }
    return sweepTable(setup, rows);
}

}  // namespace report
