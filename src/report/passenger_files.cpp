/*
 * Writes passengers as CSV rows and reads a passenger list back as arrivals. On the way out, a
 * passenger gets a row on being refused or alighting, and close adds those still in the model at
 * the end. On the way in, readArrivals opens the file and ArrivalsParser takes it line by line:
 * the header fixes where the columns are, each row is checked and stored, and the order is checked
 * once all rows are there. The first failure stops the reading and becomes the error text, with
 * path and line.
 */
#include "passenger_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "input_file.h"
#include "layout.h"
#include "model.h"

namespace {

// Three decimals always, so 2 seconds is "2.000" and the columns have one form in every row.
std::string secondsOf(std::int64_t ticks) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ticks) / ticksPerSecond);
    return text;
}

}  // namespace

// The order here must match the order in which row appends its fields. The header has all five
// names that ArrivalsParser looks for, and the parser passes over the other columns.
const char* PassengerLog::header() {
    return "run,passenger,created,start,destination,boarded,alighted,waiting,transit,refused\n";
}

// A refused passenger never boarded, so the row leaves boarded, alighted, waiting and transit
// empty and ends in 1.
void PassengerLog::refused(const human& passenger, std::int64_t /*now*/) {
    row(passenger, false, -1, true);
}

void PassengerLog::alighted(const human& passenger, std::int64_t now) {
    row(passenger, true, now, false);
}

// Call it once, when the run is over: it writes a row for everyone still waiting or riding, and a
// second call would write them again. It holds pointers into the model's lists, so the model must
// not change until the rows are written.
void PassengerLog::close(const Model& model) {
    struct Left {
        const human* passenger;
        bool boarded;
    };
    std::vector<Left> left;
    std::transform(model.waiting().begin(), model.waiting().end(), std::back_inserter(left),
                   [](const human& p) {
                       return Left{&p, false};
                   });
    std::transform(model.riding().begin(), model.riding().end(), std::back_inserter(left),
                   [](const human& p) {
                       return Left{&p, true};
                   });
    // The waiting and the riding were gathered one group after the other; sorting merges them by
    // passenger number, so that the rows do not depend on how the model keeps its lists.
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) {
        return a.passenger->journey.number < b.passenger->journey.number;
    });
    for (const Left& l : left) {
        row(*l.passenger, l.boarded, -1, false);
    }
}

// Times in seconds to the millisecond, which names every tick exactly; a
// time not reached yet is an empty field.
void PassengerLog::row(const human& passenger, bool boarded, std::int64_t alightedAt,
                       bool refused) {
    // An alightedAt of -1 means not yet, and tick 0 is a real time, hence the tests for >= 0. A
    // passenger created at 2 s, boarding at 5.5 s and alighting at 12 s gets
    // 5.500,12.000,3.500,6.500,0 for the last five fields. Transit is counted from boarding, so
    // whoever has an alighting time must have boarded.
    const Journey& j = passenger.journey;
    std::string line = std::to_string(run) + "," + std::to_string(j.number) + "," +
                       secondsOf(j.createdAt) + "," + std::to_string(passenger.floor) + "," +
                       std::to_string(passenger.destination) + ",";
    line += boarded ? secondsOf(j.boardedAt) : "";
    line += ",";
    line += alightedAt >= 0 ? secondsOf(alightedAt) : "";
    line += ",";
    line += boarded ? secondsOf(j.boardedAt - j.createdAt) : "";
    line += ",";
    line += alightedAt >= 0 ? secondsOf(alightedAt - j.boardedAt) : "";
    line += refused ? ",1\n" : ",0\n";
    std::fputs(line.c_str(), sink);
}

namespace {

// Bounds the memory one line can take in a file that is not a list at all. The message in next
// spells the number out, so change both together.
constexpr std::size_t longestLine = 4096;
// 365 days, 31,536,000 seconds. The limit also keeps the product with ticksPerSecond in row within
// what llround can return, for any sensible tick rate.
constexpr double longestRunSeconds = 365.0 * 24 * 3600;

// unique_ptr does not call its deleter for a null pointer, so fclose is never given one.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The fields of one CSV line, trimmed of blanks and of the double quotes a
// spreadsheet puts around a field.
std::vector<std::string> fieldsOf(const std::string& line) {
    // The line is split before quotes are looked at, so every comma separates two fields, even one
    // between quotes. Blanks go first and then one pair of quotes, so blanks inside the quotes
    // stay. A comma at the end gives a last empty field: "1,2," has three, and an empty line has
    // one.
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = std::min(line.find(',', from), line.size());
        std::string field = line.substr(from, comma - from);
        const std::size_t first = field.find_first_not_of(" \t");
        const std::size_t last = field.find_last_not_of(" \t");
        field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = field.substr(1, field.size() - 2);
        }
        fields.push_back(field);
        if (comma == line.size()) {
            return fields;
        }
        from = comma + 1;
    }
}

// One row read, with the line it came from.
struct Row {
    // Besides the arrival itself, a row keeps what inOrder needs: the time before rounding to a
    // tick, the number to sort by and the line to name in an error.
    Arrival arrival;
    double created = 0;
    std::int64_t passenger = 0;
    std::size_t line = 0;
};

// Reads one file once, from its first line to its end; run drives the other methods. The file
// stays the caller's to close. A column index of -1 means that the header lacks that column, and
// after header has succeeded, created, start and destination are not -1.
class ArrivalsParser {
  public:
    ArrivalsParser(std::FILE* file, std::string path) : file(file), path(std::move(path)) {}

    std::optional<std::vector<Arrival>> run(std::string& error);

  private:
    enum class Got : std::uint8_t { line, end, failed };
    Got next(std::string& line);
    bool header(const std::string& line);
    bool row(const std::string& line);
    bool inOrder();
    bool fail(std::size_t at, const std::string& why);

    std::FILE* file;
    std::string path;
    std::size_t lineNumber = 0;
    std::string failure;
    std::size_t fieldCount = 0;
    int created = -1, start = -1, destination = -1, passenger = -1, run_ = -1;
    std::string firstRun;
    std::vector<Row> rows;
};

// Returns false so that a check can record its reason and give up in one statement.
bool ArrivalsParser::fail(std::size_t at, const std::string& why) {
    failure = path + ":" + std::to_string(at) + ": " + why;
    return false;
}

// Reads by character, so that a zero byte or an endless line is refused before more of it is
// stored. A last line without a line end still counts as a line; the call after it gives end.
// Before failing, lineNumber is raised so that the message names the line being read, not the one
// before.
ArrivalsParser::Got ArrivalsParser::next(std::string& line) {
    line.clear();
    int c = 0;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        if (c == 0) {
            ++lineNumber;
            fail(lineNumber, "not text, not a passenger list");
            return Got::failed;
        }
        if (line.size() >= longestLine) {
            ++lineNumber;
            fail(lineNumber, "a line longer than 4096 characters, not a passenger list");
            return Got::failed;
        }
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) {
        return Got::end;
    }
    ++lineNumber;
    // Files with CR LF line ends keep the CR up to here; left in, it would become part of the last
    // field and spoil its name or number.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return Got::line;
}

bool ArrivalsParser::header(const std::string& line) {
    std::string text = line;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {  // a spreadsheet's byte order mark
        text.erase(0, 3);
    }
    const std::vector<std::string> names = fieldsOf(text);
    // Columns of other names are ignored, but they count here, since each row must have as many
    // fields as the header.
    fieldCount = names.size();
    // Pairs each name with the member that takes its position. The three required columns must
    // stay first, because the check below looks at entries 0 to 2 only.
    const std::array<std::pair<const char*, int*>, 5> columns = {{{"created", &created},
                                                                  {"start", &start},
                                                                  {"destination", &destination},
                                                                  {"passenger", &passenger},
                                                                  {"run", &run_}}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (const auto& [name, index] : columns) {
            if (names[i] == name && *index >= 0) {
                return fail(1, "the column " + names[i] + " twice in the header");
            }
            if (names[i] == name) {
                *index = static_cast<int>(i);
            }
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (*columns[i].second < 0) {
            return fail(1, std::string("no column ") + columns[i].first +
                               " in the header; a passenger list names created, start and "
                               "destination");
        }
    }
    return true;
}

// The whole text must be the number: "12s" stops early and is refused. from_chars does not depend
// on the locale, but it does accept "inf" and "nan", so the result must also be finite.
std::optional<double> numberOf(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whole floors only: "3.5" stops at the point and is refused, as are a negative floor and one at
// or above floorCount.
std::optional<int> floorOf(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || stop != end || value < 0 ||
        value >= layout::floorCount) {
        return std::nullopt;
    }
    return value;
}

bool ArrivalsParser::row(const std::string& line) {
    const std::vector<std::string> fields = fieldsOf(line);
    // This check comes before any field is taken by its column index, which is only within range
    // when the row is as wide as the header.
    if (fields.size() != fieldCount) {
        return fail(lineNumber, std::to_string(fields.size()) + " fields where the header has " +
                                    std::to_string(fieldCount));
    }
    if (rows.size() >= mostArrivals) {
        return fail(lineNumber, "more than 2000000 passengers");
    }
    Row r;
    r.line = lineNumber;
    const std::string& time = fields[static_cast<std::size_t>(created)];
    const std::optional<double> seconds = numberOf(time);
    if (!seconds || *seconds < 0 || *seconds > longestRunSeconds) {
        return fail(lineNumber, "created: " + (time.empty() ? "an empty field" : time) +
                                    " is not a time from 0 to a year, in seconds");
    }
    r.created = *seconds;
    // Rounds to the nearest tick, since a product of decimals can fall just short of a whole
    // number, as 0.29 * 100 does in doubles; truncating would then give the tick before.
    r.arrival.tick = std::llround(*seconds * ticksPerSecond);
    for (const auto& [column, floor] :
         {std::pair<int, int*>{start, &r.arrival.start},
          std::pair<int, int*>{destination, &r.arrival.destination}}) {
        const std::string& text = fields[static_cast<std::size_t>(column)];
        const std::optional<int> value = floorOf(text);
        if (!value) {
            return fail(lineNumber, std::string(column == start ? "start" : "destination") + ": " +
                                        (text.empty() ? "an empty field" : text) +
                                        " is not a floor 0-5");
        }
        *floor = *value;
    }
    if (r.arrival.start == r.arrival.destination) {
        return fail(lineNumber, "start and destination are both " +
                                    std::to_string(r.arrival.start) +
                                    "; nobody rides to where they are");
    }
    if (passenger >= 0) {
        const std::string& text = fields[static_cast<std::size_t>(passenger)];
        const std::optional<double> number = numberOf(text);
        // Up to 1e15 a double holds every whole number exactly, so the cast below loses nothing
        // and two different numbers cannot become equal.
        if (!number || *number < 1 || *number != std::floor(*number) || *number > 1e15) {
            return fail(lineNumber, "passenger: " + (text.empty() ? "an empty field" : text) +
                                        " is not a passenger's number");
        }
        r.passenger = static_cast<std::int64_t>(*number);
    }
    if (run_ >= 0) {
        const std::string& text = fields[static_cast<std::size_t>(run_)];
        // The first stored row sets the run. Runs are compared as text, so "1" and "01" count as
        // two.
        if (rows.empty()) {
            firstRun = text;
        } else if (text != firstRun) {
            return fail(lineNumber, "run " + text + " after run " + firstRun +
                                        "; a passenger list holds one run's passengers");
        }
    }
    rows.push_back(r);
    return true;
}

// In the order of their numbers, if they have them, else of the file; the
// times must not go back in that order.
bool ArrivalsParser::inOrder() {
    if (passenger >= 0) {
        // After sorting, equal numbers are neighbours, so the loop need only compare each row with
        // the one before. The sort is stable, so of two equal ones the earlier in the file comes
        // first and is the one named as first.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.passenger < b.passenger; });
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& before = rows[i - 1];
        const Row& now = rows[i];
        if (passenger >= 0 && now.passenger == before.passenger) {
            return fail(now.line, "passenger " + std::to_string(now.passenger) +
                                      " again, first on line " + std::to_string(before.line));
        }
        // Equal times pass, since several passengers can arrive together. The seconds as read are
        // compared, not the ticks, so a step back smaller than a tick is found too.
        if (now.created < before.created) {
            char why[160];
            std::snprintf(why, sizeof why, "created %g s is before %g s on line %zu; ", now.created,
                          before.created, before.line);
            return fail(now.line,
                        why + std::string(passenger >= 0
                                              ? "the times must rise with the passengers' numbers"
                                              : "the rows must be in the order of their times"));
        }
    }
    return true;
}

std::optional<std::vector<Arrival>> ArrivalsParser::run(std::string& error) {
    std::string line;
    Got got = next(line);
    // When next has failed, both tests are false and its own reason stays in `failure`; only a
    // file with no content gets the text about an empty one.
    bool good =
        got == Got::line ? header(line) : got == Got::end && fail(1, "empty, not a passenger list");
    while (good && (got = next(line)) == Got::line) {
        if (line.find_first_not_of(" \t,") == std::string::npos) {
            continue;  // a blank line, as at the end of a file
        }
        good = row(line);
    }
    // The loop ends alike at the end of the file and on a line that next refused; this tells the
    // two apart.
    good = good && got != Got::failed;
    if (good && rows.empty()) {
        good = fail(lineNumber + 1, "no passengers under the header");
    }
    good = good && inOrder();
    if (!good) {
        error = failure;
        return std::nullopt;
    }
    std::vector<Arrival> arrivals(rows.size());
    std::transform(rows.begin(), rows.end(), arrivals.begin(),
                   [](const Row& r) { return r.arrival; });
    return arrivals;
}

}  // namespace

std::optional<std::vector<Arrival>> readArrivals(const std::string& path, std::string& error) {
    const std::unique_ptr<std::FILE, FileCloser> file(
        openRegularFile(path, "a passenger list", error));
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::vector<Arrival>> arrivals = ArrivalsParser(file.get(), path).run(error);
    // getc returns EOF for a read error too, so a list cut short by one could look complete to the
    // parser. The stream's error flag decides it.
    if (arrivals && std::ferror(file.get())) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    return arrivals;
}
