#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"

namespace files {

// Reads a day's profile: a CSV file whose header names from (a time of day,
// 08:00, or of the run, 2h, 90m, 3600s), pattern (a --traffic keyword) and
// rate (passengers per 5 minutes, empty for the pattern's own), a period a
// row, in the order they start. Nothing, and "FILE:LINE: reason" in
// `error`, for a bad file.
std::optional<std::vector<TrafficPeriod>> readProfile(const std::string& path, std::string& error);

// A period's start as the profile wrote it: 08:00, or 2h 30m into the run.
std::string periodStart(std::int64_t tick);

}  // namespace files
