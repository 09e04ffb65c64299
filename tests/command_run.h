#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "commands/commands.h"

// A batch command run in the test's own process, as main() hands it on,
// with its status and what it wrote on stdout and stderr.
struct CommandRun {
    int status = 0;
    std::string out;
    std::string err;
};

// The command line `args` (after the program's name) parsed alone, as
// main() parses it: the status it ends with there, if any, and what it told.
struct Parsed {
    std::optional<int> status;
    std::string said;
};
inline Parsed parsedAlone(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"elevator"};
    argv.insert(argv.end(), args.begin(), args.end());
    cli::CommandLine line;
    testing::internal::CaptureStderr();
    Parsed parsed;
    parsed.status = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
    parsed.said = testing::internal::GetCapturedStderr();
    return parsed;
}

inline CommandRun runCommand(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"elevator"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    CommandRun ran;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cli::CommandLine line;
    if (const auto status =
            cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line)) {
        ran.status = *status;
    } else if (line.challenge == "list" || (line.batch && !line.challenge.empty())) {
        ran.status = commands::challenge(line);
    } else if (line.league) {
        ran.status = commands::league(line);
    } else {
        ran.status = commands::runBatch(line);
    }
    ran.out = testing::internal::GetCapturedStdout();
    ran.err = testing::internal::GetCapturedStderr();
    return ran;
}

// The fields of a CSV row, its quoted ones unquoted.
inline std::vector<std::string> csvFields(const std::string& row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char ch = row[i];
        if (quoted && ch == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

// The lines of `text`, without their ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A file's whole text.
inline std::string textOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
