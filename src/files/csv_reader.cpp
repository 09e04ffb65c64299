/*
 * Turns an open stream into rows of trimmed fields. header() has to come first: it finds the
 * columns and sets the width that next() holds each row to. Both take their lines from
 * nextWanted(), which drops comments from what nextLine() reads, and split them with fieldsOf().
 * The first fault is kept in `failure`, and since next() returns false at the end as well as at a
 * fault, failed() tells the two apart.
 */
#include "files/csv_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace files {

namespace {

// The line end is not counted, but a carriage return before it is. The message in nextLine()
// spells the number out and has to change with it.
constexpr std::size_t longestLine = 4096;

// Commas split first, then blanks come off, then one pair of quotes: `7, "up" ,` gives "7", "up"
// and an empty field. An empty line gives one empty field, never none.
std::vector<std::string> fieldsOf(const std::string& line) {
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

}  // namespace

std::optional<double> csvNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    // The whole text has to be used up, so "12s" is refused, as is " 12", since from_chars skips
    // no blanks. It does read "inf" and "nan", which the last test turns away.
    if (text.empty() || problem != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool CsvReader::fail(std::size_t at, const std::string& why) {
    // A later fault does not replace the first, which is the one the user has to mend.
    if (failure.empty()) {
        failure = path + ":" + std::to_string(at) + ": " + why;
    }
    return false;
}

CsvReader::Got CsvReader::nextLine(std::string& text) {
    text.clear();
    int c = 0;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        if (c == 0) {
            // The line is counted once it is complete, so the one being read is lineNumber + 1.
            fail(lineNumber + 1, "not text, not " + what);
            return Got::failed;
        }
        if (text.size() >= longestLine) {
            fail(lineNumber + 1, "a line longer than 4096 characters, not " + what);
            return Got::failed;
        }
        text.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(file)) {
        // A file that says it is regular but cannot be read (/proc/self/mem)
        // is not an empty one.
        if (failure.empty()) {
            failure = path + ": cannot be read: " + std::strerror(errno);
        }
        return Got::failed;
    }
    // A last line without a line end still counts as a line; the end is reported when nothing was
    // read before it.
    if (c == EOF && text.empty()) {
        return Got::end;
    }
    ++lineNumber;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (lineNumber == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) {  // an editor's byte order mark
        // Left in, the mark would become part of the first column's name, which would then match
        // none.
        text.erase(0, 3);
    }
    return Got::line;
}

CsvReader::Got CsvReader::nextWanted(std::string& text, bool skipBlank) {
    while (true) {
        const Got got = nextLine(text);
        // Commas count as blank, so a row of empty cells such as ",,," is skipped too. An empty
        // line is safe to test below, as text[0] is then the terminating NUL.
        const bool blank = text.find_first_not_of(" \t,") == std::string::npos;
        if (got != Got::line || (text[0] != '#' && !(skipBlank && blank))) {
            return got;
        }
    }
}

bool CsvReader::header(const std::vector<const char*>& names, std::size_t required,
                       const std::string& needs, std::vector<int>& columns) {
    std::string text;
    const Got got = nextWanted(text, false);
    if (got != Got::line) {
        // A failed read has already said why; an end has not.
        return got == Got::end ? fail(lineNumber + 1, "empty, not " + what) : false;
    }
    const std::vector<std::string> fields = fieldsOf(text);
    headerLine = lineNumber;
    width = fields.size();
    columns.assign(names.size(), -1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (fields[i] != names[n]) {
                continue;
            }
            if (columns[n] >= 0) {
                return fail(lineNumber, "the column " + fields[i] + " twice in the header");
            }
            columns[n] = static_cast<int>(i);
        }
    }
    // The required names come first in `names`: with 2 required, just columns[0] and columns[1]
    // are searched for a -1.
    const auto end = columns.begin() + static_cast<std::ptrdiff_t>(required);
    const auto missing = std::find(columns.begin(), end, -1);
    if (missing != end) {
        const std::string name = names[static_cast<std::size_t>(missing - columns.begin())];
        return fail(lineNumber, "no column " + name + " in the header; " + needs);
    }
    return true;
}

bool CsvReader::next(std::vector<std::string>& fields) {
    std::string text;
    if (nextWanted(text, true) != Got::line) {
        return false;
    }
    fields = fieldsOf(text);
    if (fields.size() != width) {
        return fail(lineNumber, std::to_string(fields.size()) + " fields where the header has " +
                                    std::to_string(width));
    }
    return true;
}

}  // namespace files
