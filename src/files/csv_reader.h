#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace files {

// The latest time a file may name: a run is at most a year.
constexpr double longestRunSeconds = 365.0 * 24 * 3600;

// A field that is a finite number and nothing else.
std::optional<double> csvNumber(const std::string& text);

// Reads a CSV file the user handed the program, a row at a time: a header
// that names the columns, then rows of as many fields, each trimmed of
// blanks and of a spreadsheet's double quotes; blank lines, and comment
// lines that start with #, are skipped. A
// fault (a NUL byte, a line past 4096 characters, a row of another width)
// ends it with "PATH:LINE: reason".
class CsvReader {
  public:
    // `what` is what the file should be, "a passenger list", for the messages.
    CsvReader(std::FILE* file, std::string path, std::string what)
        : file(file), path(std::move(path)), what(std::move(what)) {}

    // Reads the header: each of `names` gets its column's index, or -1. The
    // first `required` must be there; `needs` says so in the message.
    bool header(const std::vector<const char*>& names, std::size_t required,
                const std::string& needs, std::vector<int>& columns);
    // The next row's fields; false at the end or at a fault.
    bool next(std::vector<std::string>& fields);

    std::size_t line() const { return lineNumber; }
    // The header's line.
    std::size_t firstLine() const { return headerLine; }
    // Ends the reading with "PATH:LINE: why"; false.
    bool fail(std::size_t at, const std::string& why);
    bool failed() const { return !failure.empty(); }
    const std::string& error() const { return failure; }

  private:
    enum class Got : std::uint8_t { line, end, failed };
    Got nextLine(std::string& text);
    // The next line that is not a comment, nor with `skipBlank` blank.
    Got nextWanted(std::string& text, bool skipBlank);

    std::FILE* file;
    std::string path;
    std::string what;
    std::size_t lineNumber = 0;
    std::size_t headerLine = 0;
    std::size_t width = 0;  // the header's fields
    std::string failure;
};

}  // namespace files
