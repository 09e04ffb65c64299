#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tally.h"

// The batch's figures: one set per run, and over the runs the mean with a
// 95 % confidence interval (Student's t). Times are simulated seconds.
namespace report {

struct Metric {
    const char* key;    // in CSV and JSON
    const char* label;  // in the table
    bool count;         // a number of passengers, not a time or a share
};

enum Figure : std::uint8_t {
    arrived,
    delivered,
    refused,
    waitingAtEnd,
    ridingAtEnd,
    waitMean,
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
    figureCount
};

const std::array<Metric, figureCount>& metrics();

using Figures = std::array<double, figureCount>;

// One run's figures from its tally, the state it ended in and how long it counted.
Figures figuresOf(const Tally& tally, std::int64_t waitingAtEnd, std::int64_t ridingAtEnd,
                  std::int64_t durationTicks);

struct Spread {
    double mean = 0;
    double low = 0;  // of the 95 % confidence interval; the mean itself for one run
    double high = 0;
    double min = 0;
    double max = 0;
};
std::array<Spread, figureCount> summarise(const std::vector<Figures>& runs);

// Student's t for a two-sided 95 % interval with `df` degrees of freedom.
double studentT95(int df);

// What the run was asked, for the report's head.
struct Setup {
    std::string traffic;
    double rate = 0;  // passengers per 5 minutes
    std::uint32_t seed = 0;
    int runs = 1;
    bool autopilot = true;
    std::int64_t warmupTicks = 0;
    std::int64_t durationTicks = 0;
};

enum class Format : std::uint8_t { table, csv, json };

std::string format(Format form, const Setup& setup, const std::vector<Figures>& runs);
// A warning line when fewer than 95 % of the arrivals were delivered, else "".
std::string deliveryWarning(const std::vector<Figures>& runs);
// The series' header row, and under it one CSV row per run and 5 simulated minutes.
std::string seriesHeader();
std::string series(const std::vector<std::vector<Tally::Period>>& runs, std::uint32_t firstSeed);

}  // namespace report
