#pragma once

#include <cstdint>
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
