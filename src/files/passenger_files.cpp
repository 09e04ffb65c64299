/*
 * Turns passengers into CSV log rows and a CSV passenger list into arrivals. On the writing side,
 * refusals, alightings and close() all end in row(), which builds a line in a fixed buffer and
 * hands it to the sink. On the reading side, readArrivals() opens the file and a parser takes the
 * header, then the rows, then checks the order of the whole list before it gives out arrivals. The
 * first problem ends the reading, and no partial list is returned.
 */
#include "files/passenger_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "base/layout.h"
#include "files/csv_reader.h"
#include "files/input_file.h"
#include "model/model.h"

namespace files {

namespace {

// A row is built in place: the log is written for every passenger of a
// long run, and must cost little beside the run.
class LogLine {
  public:
    void number(std::int64_t value) {
        at = std::to_chars(at, end(), value).ptr;
        *at++ = ',';
    }
    // Seconds to the millisecond: a tick is 1/30 s, so the thousandths are
    // never a tie, and rounding half up gives what printf's %.3f gives.
    void seconds(std::int64_t ticks) {
        // Doubles the milliseconds so that adding one and halving rounds half up in whole numbers.
        // One tick gives 2000 / 30 = 66, then 67 / 2 = 33, written 0.033; two ticks give 133, then
        // 67, written 0.067.
        const std::int64_t ms = (ticks * 2000 / ticksPerSecond + 1) / 2;
        at = std::to_chars(at, end(), ms / 1000).ptr;
        const auto thousandths = static_cast<int>(ms % 1000);
        *at++ = '.';
        *at++ = static_cast<char>('0' + thousandths / 100);
        *at++ = static_cast<char>('0' + thousandths / 10 % 10);
        *at++ = static_cast<char>('0' + thousandths % 10);
        *at++ = ',';
    }
    void empty() { *at++ = ','; }
    void flag(bool on) {
        *at++ = on ? '1' : '0';
        *at++ = ',';
    }
    // Needs at least one field written before it, since it steps back over that field's comma. The
    // line end and the terminator let row() pass the text straight to fputs.
    void finish() {
        at[-1] = '\n';  // in place of the last field's comma
        *at = '\0';
    }
    const char* text() const { return line.data(); }

  private:
    char* end() { return line.data() + line.size() - 8; }  // room for the last field
    std::array<char, 320> line{};  // eleven fields of at most 20 digits each
    char* at = line.data();
};

}  // namespace

const char* PassengerLog::header() {
    return "run,passenger,created,start,destination,boarded,alighted,waiting,transit,refused,"
           "stood\n";
}

void PassengerLog::refused(const human& passenger, std::int64_t /*now*/) {
    row(passenger, false, -1, true);
}

void PassengerLog::alighted(const human& passenger, std::int64_t now) {
    row(passenger, true, now, false);
}

// Gathers pointers, not copies, so the model must not change until the rows are written. The
// waiting and the riding are two separate lists; sorting them together by passenger number gives
// one order, whichever list each was in.
void PassengerLog::close(const Model& model) {
    struct Left {
        Left(const human* passenger, bool boarded) : passenger(passenger), boarded(boarded) {}
        const human* passenger;
        bool boarded;
    };
    std::vector<Left> left;
    std::transform(model.waiting().begin(), model.waiting().end(), std::back_inserter(left),
                   [](const human& p) { return Left(&p, false); });
    std::transform(model.riding().begin(), model.riding().end(), std::back_inserter(left),
                   [](const human& p) { return Left(&p, true); });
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
                       bool wasRefused) {
    const Journey& j = passenger.journey;
    LogLine r;
    r.number(run);
    r.number(j.number);
    r.seconds(j.createdAt);
    r.number(passenger.floor);
    r.number(passenger.destination);
    const bool out = alightedAt >= 0;
    boarded ? r.seconds(j.boardedAt) : r.empty();
    out ? r.seconds(alightedAt) : r.empty();
    // Waiting and transit are subtracted in ticks and rounded once, so they can differ by a
    // millisecond from the printed times. Created at tick 1 and boarded at tick 2 print as 0.033
    // and 0.067, yet the wait prints as 0.033.
    boarded ? r.seconds(j.boardedAt - j.createdAt) : r.empty();
    out ? r.seconds(alightedAt - j.boardedAt) : r.empty();
    r.flag(wasRefused);
    j.stoppedAt >= 0 ? r.seconds(j.stoppedAt) : r.empty();
    r.finish();
    if (!lead.empty()) {
        std::fputs(lead.c_str(), sink);
    }
    std::fputs(r.text(), sink);
}

namespace {

// One row read, with the line it came from.
struct Row {
    Arrival arrival;
    // Kept unrounded beside the tick, so that inOrder() still sees 1.01 s followed by 1.00 s as
    // going back, though both round to tick 30.
    double created = 0;
    std::int64_t passenger = 0;
    std::size_t line = 0;
};

class ArrivalsParser {
  public:
    ArrivalsParser(std::FILE* file, const std::string& path)
        : csv(file, path, "a passenger list") {}

    std::optional<std::vector<Arrival>> run(std::string& error);

  private:
    // The order must be that of the names run() gives to csv.header(), as each value indexes the
    // columns found there. A negative column means the list does not have it.
    enum Column : std::uint8_t { created, start, destination, passenger, run_ };
    bool row(const std::vector<std::string>& fields);
    bool inOrder();
    int at(Column c) const { return columns[c]; }

    CsvReader csv;
    std::vector<int> columns;
    std::string firstRun;
    std::vector<Row> rows;
};

// The whole text must be a floor: from_chars takes no leading space or plus sign, and the check of
// where it stopped refuses 3x and 3.0. A number too large for an int comes back as a problem, not
// a wrapped value.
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

bool ArrivalsParser::row(const std::vector<std::string>& fields) {
    const std::size_t lineNumber = csv.line();
    if (rows.size() >= mostArrivals) {
        return csv.fail(lineNumber, "more than 2000000 passengers");
    }
    Row r;
    r.line = lineNumber;
    const std::string& time = fields[static_cast<std::size_t>(at(created))];
    const std::optional<double> seconds = csvNumber(time);
    if (!seconds || *seconds < 0 || *seconds > longestRunSeconds) {
        return csv.fail(lineNumber, "created: " + (time.empty() ? "an empty field" : time) +
                                        " is not a time from 0 to a year, in seconds");
    }
    r.created = *seconds;
    r.arrival.tick = std::llround(*seconds * ticksPerSecond);
    for (const auto& [column, floor] :
         {std::pair<int, int*>{at(start), &r.arrival.start},
          std::pair<int, int*>{at(destination), &r.arrival.destination}}) {
        const std::string& text = fields[static_cast<std::size_t>(column)];
        const std::optional<int> value = floorOf(text);
        if (!value) {
            return csv.fail(lineNumber, std::string(column == at(start) ? "start" : "destination") +
                                            ": " + (text.empty() ? "an empty field" : text) +
                                            " is not a floor 0-5");
        }
        *floor = *value;
    }
    if (at(passenger) >= 0) {
        const std::string& text = fields[static_cast<std::size_t>(at(passenger))];
        const std::optional<double> number = csvNumber(text);
        // The bound of 1e15 is under 2^53, where a double still holds each whole number exactly,
        // so the cast loses nothing.
        if (!number || *number < 1 || *number != std::floor(*number) || *number > 1e15) {
            return csv.fail(lineNumber, "passenger: " + (text.empty() ? "an empty field" : text) +
                                            " is not a passenger's number");
        }
        r.passenger = static_cast<std::int64_t>(*number);
    }
    if (at(run_) >= 0) {
        const std::string& text = fields[static_cast<std::size_t>(at(run_))];
        // No row is stored until its fields have passed, so an empty list marks the first row,
        // which sets the run. Later ones are compared as text: 1 and 01 are different runs.
        if (rows.empty()) {
            firstRun = text;
        } else if (text != firstRun) {
            return csv.fail(lineNumber, "run " + text + " after run " + firstRun +
                                            "; a passenger list holds one run's passengers");
        }
    }
    rows.push_back(r);
    return true;
}

// In the order of their numbers, if they have them, else of the file; the
// times must not go back in that order.
bool ArrivalsParser::inOrder() {
    // The sort brings equal numbers together, so comparing neighbours finds every duplicate. Being
    // stable, it keeps them in file order, and the message names the later line as the repeat.
    if (at(passenger) >= 0) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.passenger < b.passenger; });
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& before = rows[i - 1];
        const Row& now = rows[i];
        if (at(passenger) >= 0 && now.passenger == before.passenger) {
            return csv.fail(now.line, "passenger " + std::to_string(now.passenger) +
                                          " again, first on line " + std::to_string(before.line));
        }
        if (now.created < before.created) {
            char why[160];
            std::snprintf(why, sizeof why, "created %g s is before %g s on line %zu; ", now.created,
                          before.created, before.line);
            return csv.fail(
                now.line, why + std::string(at(passenger) >= 0
                                                ? "the times must rise with the passengers' numbers"
                                                : "the rows must be in the order of their times"));
        }
    }
    return true;
}

std::optional<std::vector<Arrival>> ArrivalsParser::run(std::string& error) {
    bool good = csv.header({"created", "start", "destination", "passenger", "run"}, 3,
                           "a passenger list names created, start and destination", columns);
    std::vector<std::string> fields;
    while (good && csv.next(fields)) {
        good = row(fields);
    }
    // The loop also ends when next() returns false, so failed() has to tell a bad line from the
    // end of the list before the rows are used.
    good = good && !csv.failed();
    if (good && rows.empty()) {
        good = csv.fail(csv.firstLine(), "no passengers under the header");
    }
    good = good && inOrder();
    if (!good) {
        error = csv.error();
        return std::nullopt;
    }
    std::vector<Arrival> arrivals(rows.size());
    std::transform(rows.begin(), rows.end(), arrivals.begin(),
                   [](const Row& r) { return r.arrival; });
    return arrivals;
}

}  // namespace

std::optional<std::vector<Arrival>> readArrivals(const std::string& path, std::string& error) {
    const File file(openRegularFile(path, "a passenger list", error));
    if (!file) {
        return std::nullopt;
    }
    std::optional<std::vector<Arrival>> arrivals = ArrivalsParser(file.get(), path).run(error);
    // A read error can look like the end of the file to the parser, so a list that parsed well is
    // still refused here when the stream reports one.
    if (arrivals && std::ferror(file.get())) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    return arrivals;
}

}  // namespace files
