#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/ticks.h"

// The most simulated time a duration may name: a year.
constexpr std::int64_t longestDuration = std::int64_t{365} * 24 * ticksPerHour;

// A duration's number and its unit's ticks, whatever its size; nothing when
// it is not written as one.
std::optional<std::pair<std::int64_t, std::int64_t>> durationParts(const std::string& text);

// "90m", "8h", "3600s", or a number of ticks ("54000" or "54000t"), at most
// a year; nothing for anything else.
std::optional<std::int64_t> parseDuration(const std::string& text);

// Whole seconds on a clock: m:ss, or h:mm:ss from an hour on.
std::string clockOfSeconds(std::int64_t seconds);

// A stretch of simulated time in ticks, from `from` up to but not including
// `until`: the calls a trace keeps.
struct TickStretch {
    std::int64_t from = 0;
    std::int64_t until = std::numeric_limits<std::int64_t>::max();
    bool holds(std::int64_t tick) const { return tick >= from && tick < until; }
};

// "FROM:TO", each as parseDuration takes it, FROM before TO; nothing, and
// why in `error`, for anything else.
std::optional<TickStretch> parseStretch(const std::string& text, std::string& error);
