#include "report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace report {

namespace {

constexpr double ticksPerSecond = 30;

const std::array<Metric, figureCount> table{{
    {"arrived", "Arrived", true},
    {"delivered", "Delivered", true},
    {"refused", "Refused at the limit of 20", true},
    {"waiting_at_end", "Still waiting at the end", true},
    {"riding_at_end", "Still riding at the end", true},
    {"wait_mean_s", "Waiting time, mean (s)", false},
    {"wait_median_s", "Waiting time, median (s)", false},
    {"wait_p90_s", "Waiting time, 90th percentile (s)", false},
    {"wait_p95_s", "Waiting time, 95th percentile (s)", false},
    {"wait_max_s", "Waiting time, maximum (s)", false},
    {"wait_over_30s_pct", "Waiting longer than 30 s (%)", false},
    {"wait_over_60s_pct", "Waiting longer than 60 s (%)", false},
    {"transit_mean_s", "Transit time, mean (s)", false},
    {"to_destination_mean_s", "Time to destination, mean (s)", false},
    {"to_destination_max_s", "Time to destination, maximum (s)", false},
    {"worst_5min_wait_mean_s", "Worst 5 minutes, mean waiting time (s)", false},
    {"delivered_per_5min_mean", "Delivered per 5 minutes, mean", false},
    {"delivered_per_5min_peak", "Delivered per 5 minutes, peak", true},
}};

double seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / ticksPerSecond;
}

double ratio(double part, double whole) {
    return whole > 0 ? part / whole : 0;
}

// Fixed decimals, so that the same figures always print the same bytes.
std::string number(double value, int decimals = 2) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string durationText(std::int64_t ticks) {
    return number(seconds(ticks) / 60, 1) + " min";
}

}  // namespace

const std::array<Metric, figureCount>& metrics() {
    return table;
}

Figures figuresOf(const Tally& tally, std::int64_t waitingAtEnd, std::int64_t ridingAtEnd,
                  std::int64_t durationTicks) {
    Figures f{};
    const auto n = static_cast<double>(tally.delivered());
    f[arrived] = static_cast<double>(tally.arrived());
    f[delivered] = n;
    f[refused] = static_cast<double>(tally.refusedCount());
    f[Figure::waitingAtEnd] = static_cast<double>(waitingAtEnd);
    f[Figure::ridingAtEnd] = static_cast<double>(ridingAtEnd);
    f[waitMean] = ratio(seconds(tally.waitSum()), n);
    f[waitMedian] = seconds(tally.waitPercentile(0.5));
    f[waitP90] = seconds(tally.waitPercentile(0.9));
    f[waitP95] = seconds(tally.waitPercentile(0.95));
    f[waitMax] = seconds(tally.longestWait());
    f[waitOver30] =
        100 * ratio(static_cast<double>(tally.waitedLongerThan(std::int64_t{30} * 30)), n);
    f[waitOver60] =
        100 * ratio(static_cast<double>(tally.waitedLongerThan(std::int64_t{60} * 30)), n);
    f[transitMean] = ratio(seconds(tally.transitSum()), n);
    f[toDestinationMean] = ratio(seconds(tally.waitSum() + tally.transitSum()), n);
    f[toDestinationMax] = seconds(tally.longestToDestination());
    double worst = 0;
    double peak = 0;
    for (const Tally::Period& p : tally.periods()) {
        if (p.delivered > 0) {
            worst = std::max(worst, seconds(p.waitSum) / static_cast<double>(p.delivered));
        }
        peak = std::max(peak, static_cast<double>(p.delivered));
    }
    f[worstFiveMinuteWait] = worst;
    f[deliveredPerFiveMinutes] =
        ratio(n, static_cast<double>(durationTicks) / static_cast<double>(Tally::periodTicks));
    f[deliveredPerFiveMinutesPeak] = peak;
    return f;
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

std::array<Spread, figureCount> summarise(const std::vector<Figures>& runs) {
    std::array<Spread, figureCount> out{};
    const auto n = static_cast<double>(runs.size());
    if (runs.empty()) {
        return out;
    }
    for (std::size_t i = 0; i < figureCount; ++i) {
        Spread& s = out[i];
        double sum = 0;
        s.min = s.max = runs.front()[i];
        for (const Figures& r : runs) {
            sum += r[i];
            s.min = std::min(s.min, r[i]);
            s.max = std::max(s.max, r[i]);
        }
        s.mean = sum / n;
        const double squares = std::accumulate(
            runs.begin(), runs.end(), 0.0,
            [&](double sum, const Figures& r) { return sum + (r[i] - s.mean) * (r[i] - s.mean); });
        const double half = runs.size() > 1 ? studentT95(static_cast<int>(runs.size()) - 1) *
                                                  std::sqrt(squares / (n - 1)) / std::sqrt(n)
                                            : 0;
        s.low = s.mean - half;
        s.high = s.mean + half;
    }
    return out;
}

std::string deliveryWarning(const std::vector<Figures>& runs) {
    double arrivals = 0;
    double deliveries = 0;
    for (const Figures& r : runs) {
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

std::string tableOf(const Setup& setup, const std::vector<Figures>& runs) {
    std::string out = "Traffic " + setup.traffic + ", " + number(setup.rate, 1) +
                      " passengers per 5 min, seed " + std::to_string(setup.seed) + ", " +
                      std::to_string(setup.runs) + (setup.runs == 1 ? " run" : " runs") + " of " +
                      durationText(setup.durationTicks) + " after a warm-up of " +
                      durationText(setup.warmupTicks) + ", operator " +
                      (setup.autopilot ? "on" : "off") + "\n\n";
    const auto spread = summarise(runs);
    char line[256];
    if (runs.size() == 1) {
        for (std::size_t i = 0; i < figureCount; ++i) {
            std::snprintf(line, sizeof line, "%-40s %12s\n", table[i].label,
                          number(runs[0][i], table[i].count ? 0 : 2).c_str());
            out += line;
        }
    } else {
        std::snprintf(line, sizeof line, "%-40s %10s  %-23s %10s %10s\n", "", "mean",
                      "95 % confidence", "min", "max");
        out += line;
        for (std::size_t i = 0; i < figureCount; ++i) {
            const Spread& s = spread[i];
            const std::string interval = number(s.low) + " .. " + number(s.high);
            std::snprintf(line, sizeof line, "%-40s %10s  %-23s %10s %10s\n", table[i].label,
                          number(s.mean).c_str(), interval.c_str(), number(s.min).c_str(),
                          number(s.max).c_str());
            out += line;
        }
    }
    return out;
}

std::string csvOf(const Setup& setup, const std::vector<Figures>& runs) {
    std::string out = "run,seed";
    for (const Metric& m : table) {
        out += std::string(",") + m.key;
    }
    out += "\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        out += std::to_string(r + 1) + "," + std::to_string(setup.seed + r);
        for (double v : runs[r]) {
            out += "," + number(v, 4);
        }
        out += "\n";
    }
    const auto spread = summarise(runs);
    const auto row = [&out, &spread](const char* name, double (*field)(const Spread&)) {
        out += std::string(name) + ",";
        for (const Spread& s : spread) {
            out += "," + number(field(s), 4);
        }
        out += "\n";
    };
    row("mean", [](const Spread& s) { return s.mean; });
    row("ci95_low", [](const Spread& s) { return s.low; });
    row("ci95_high", [](const Spread& s) { return s.high; });
    return out;
}

std::string jsonOf(const Setup& setup, const std::vector<Figures>& runs) {
    nlohmann::ordered_json doc;
    doc["traffic"] = setup.traffic;
    doc["rate_per_5min"] = setup.rate;
    doc["seed"] = setup.seed;
    doc["runs"] = setup.runs;
    doc["operator"] = setup.autopilot;
    doc["warmup_s"] = seconds(setup.warmupTicks);
    doc["duration_s"] = seconds(setup.durationTicks);
    nlohmann::ordered_json perRun = nlohmann::ordered_json::array();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        nlohmann::ordered_json one;
        one["seed"] = setup.seed + r;
        for (std::size_t i = 0; i < figureCount; ++i) {
            one[table[i].key] = runs[r][i];
        }
        perRun.push_back(one);
    }
    doc["per_run"] = perRun;
    const auto spread = summarise(runs);
    nlohmann::ordered_json summary;
    for (std::size_t i = 0; i < figureCount; ++i) {
        const Spread& s = spread[i];
        summary[table[i].key] = {
            {"mean", s.mean}, {"ci95", {s.low, s.high}}, {"min", s.min}, {"max", s.max}};
    }
    doc["summary"] = summary;
    const std::string warning = deliveryWarning(runs);
    if (!warning.empty()) {
        doc["warning"] = warning;
    }
    return doc.dump(2) + "\n";
}

}  // namespace

std::string format(Format form, const Setup& setup, const std::vector<Figures>& runs) {
    switch (form) {
        case Format::csv:
            return csvOf(setup, runs);
        case Format::json:
            return jsonOf(setup, runs);
        case Format::table:
            break;
    }
    std::string out = tableOf(setup, runs);
    const std::string warning = deliveryWarning(runs);
    return warning.empty() ? out : out + "\n" + warning + "\n";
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

}  // namespace report
