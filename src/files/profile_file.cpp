/*
 * Reads a traffic profile from CSV into periods that start at ticks, and turns a tick back into
 * text. readProfile() opens the file and hands it to ProfileParser, whose run() finds the columns
 * and passes each line's fields to row(). There startOf() turns the start into seconds, which are
 * rounded to a tick and compared with the last period kept, so rows must be handled in file order.
 * The first failure ends the parse and no periods are returned.
 */
#include "files/profile_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/ticks.h"
#include "files/csv_reader.h"
#include "files/input_file.h"

namespace files {

namespace {

// 08:00 or 08:00:30, a time of day counted from the run's start at
// midnight; or a number with its unit, 2h, 90m, 3600s, counted from the
// run's start. Seconds, or nothing.
std::optional<double> startOf(const std::string& text) {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    char tail = 0;
    const bool clock = text.find(':') != std::string::npos;
    if (clock) {
        const int read =
            std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &hours, &minutes, &seconds, &tail);
        const bool shape = text.size() == 5 || text.size() == 8;
        if (!shape || (read != 2 && read != 3) || hours > 23 || minutes > 59 || seconds > 59 ||
            hours < 0 || minutes < 0 || seconds < 0) {
            return std::nullopt;
        }
        // 08:00:30 gives 28800 + 0 + 30 = 28830; without seconds, the 0 set above stays. Hours end
        // at 23 in this form, so a start on a later day needs a unit, such as 26h.
        return hours * 3600.0 + minutes * 60.0 + seconds;
    }
    // At least one character and a unit; this also keeps back() and substr() below off an empty
    // string.
    if (text.size() < 2) {
        return std::nullopt;
    }
    const char unit = text.back();
    // 0 marks an unknown unit, refused below. The limit is tested after scaling, so it is the same
    // length of time in any unit.
    const double scale = unit == 'h' ? 3600 : unit == 'm' ? 60 : unit == 's' ? 1 : 0;
    const std::optional<double> value = csvNumber(text.substr(0, text.size() - 1));
    if (scale == 0 || !value || *value < 0 || *value * scale > longestRunSeconds) {
        return std::nullopt;
    }
    return *value * scale;
}

class ProfileParser {
  public:
    ProfileParser(std::FILE* file, const std::string& path) : csv(file, path, "a profile") {}
    std::optional<std::vector<TrafficPeriod>> run(std::string& error);

  private:
    bool row(const std::vector<std::string>& fields);

    CsvReader csv;
    std::vector<int> columns;  // from, pattern, rate
    std::vector<TrafficPeriod> periods;
};

bool ProfileParser::row(const std::vector<std::string>& fields) {
    const std::size_t line = csv.line();
    if (periods.size() >= 10000) {
        return csv.fail(line, "more than 10000 periods");
    }
    const std::string& from = fields[static_cast<std::size_t>(columns[0])];
    const std::optional<double> seconds = startOf(from);
    if (!seconds) {
        return csv.fail(line, "from: " + (from.empty() ? "an empty field" : from) +
                                  " is not a time of day (08:00) or of the run (2h, 90m, 3600s)");
    }
    TrafficPeriod period;
    period.tick = std::llround(*seconds * ticksPerSecond);
    // Compared in ticks, so two starts that round to the same tick are refused too. The two ways
    // of writing a start may be mixed: 2h after 01:30 is in order, 7200 s against 5400 s.
    if (!periods.empty() && period.tick <= periods.back().tick) {
        return csv.fail(line, "from " + from +
                                  " does not come after the period above; the rows must be in "
                                  "the order they start");
    }
    const std::string& pattern = fields[static_cast<std::size_t>(columns[1])];
    const std::optional<Traffic::Level> level = Traffic::named(pattern);
    if (!level) {
        return csv.fail(line, "pattern: " + (pattern.empty() ? "an empty field" : pattern) +
                                  " is not one of " + Traffic::keywords(", "));
    }
    period.level = *level;
    // The rate may be missing as a column or empty in one row; either way period.rate keeps the
    // value it was made with. The column test comes first, since a negative index must not reach
    // `fields`.
    if (columns[2] >= 0 && !fields[static_cast<std::size_t>(columns[2])].empty()) {
        const std::string& text = fields[static_cast<std::size_t>(columns[2])];
        const std::optional<double> rate = csvNumber(text);
        if (!rate || *rate <= 0 || *rate > 100000) {
            return csv.fail(line, "rate: " + text +
                                      " is not a number of passengers per 5 minutes, above 0 "
                                      "and at most 100000");
        }
        period.rate = *rate;
    }
    periods.push_back(period);
    return true;
}

std::optional<std::vector<TrafficPeriod>> ProfileParser::run(std::string& error) {
    bool good =
        csv.header({"from", "pattern", "rate"}, 2, "a profile names from and pattern", columns);
    std::vector<std::string> fields;
    while (good && csv.next(fields)) {
        good = row(fields);
    }
    // The loop also ends when the reader fails, so without this the periods read up to then would
    // be returned as the whole profile.
    good = good && !csv.failed();
    if (good && periods.empty()) {
        good = csv.fail(csv.firstLine(), "no periods under the header");
    }
    if (!good) {
        error = csv.error();
        return std::nullopt;
    }
    return periods;
}

}  // namespace

std::optional<std::vector<TrafficPeriod>> readProfile(const std::string& path, std::string& error) {
    const File file(openRegularFile(path, "a profile", error));
    if (!file) {
        return std::nullopt;
    }
    return ProfileParser(file.get(), path).run(error);
}

// Minutes are cut, not rounded, and seconds dropped: 08:00:30 shows as 08:00. A start written 2h
// shows as 02:00. From 24 hours on the hours just keep counting, so 95400 s shows as 26h 30m.
std::string periodStart(std::int64_t tick) {
    const std::int64_t seconds = tick / ticksPerSecond;
    char text[32];
    if (seconds < std::int64_t{24} * 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    } else {
        std::snprintf(text, sizeof text, "%lldh %02lldm", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    }
    return text;
}

}  // namespace files
