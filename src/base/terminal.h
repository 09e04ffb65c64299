#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What the program tells the user on stderr, and the statuses it ends with.
// A text that came from a file, a script or the command line may hold
// anything: every line goes out with its control characters escaped, so
// that nothing it holds reaches the terminal raw (a newline that fakes a
// second line, an escape sequence that clears the screen).

// The exit statuses, each the one meaning it has everywhere.
enum ExitStatus : std::uint8_t {
    succeeded = 0,
    failed = 1,    // the work ran and did not succeed: a script failed, a file could not be written
    refused = 2,   // what the user handed in is not usable: an option, a file
    diverged = 3,  // a replay parted from its recording
    interrupted = 130  // Ctrl-C, as the shell counts it
};

// `text` with every control character but the tab (C0, DEL and C1) and
// every byte that is not UTF-8 written as an escape: \n, \r, or \xHH.
std::string printable(std::string_view text);

// One line on stderr: "elevator: " and `line`, escaped, written whole.
void tell(std::string_view line);
// The same without the program's name, for a line that names its own
// source, such as what a script printed.
void tellAsIs(std::string_view line);
// A way out that says why: tells `line` and gives back `status`.
ExitStatus endWith(ExitStatus status, std::string_view line);

// Where the documents the batch's commands write go: stdout, unless a host
// (the Python module) hands them a stream of its own.
std::FILE* reportStream();
void setReportStream(std::FILE* stream);

// While one is alive, the lines told go to it instead of stderr, for a
// host that tells its user in its own way (Python raises them). One at a
// time; the lines of every thread are kept in order.
class ToldLines {
  public:
    ToldLines();
    ToldLines(const ToldLines&) = delete;
    ToldLines& operator=(const ToldLines&) = delete;
    ~ToldLines();
    std::vector<std::string> take();

  private:
    std::vector<std::string> lines;
};
