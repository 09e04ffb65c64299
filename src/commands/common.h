#pragma once

#include <memory>
#include <optional>
#include <string>

#include "batch/batch.h"
#include "cli/command_line.h"
#include "files/output_file.h"

// What the batch's commands share.
namespace commands {

// Runs stopped by Ctrl-C: no report of what did not run to its end.
int failInterrupted();
// Reads the script at `path` into the plan; one that does not load fails
// before any run starts.
bool loadScript(const std::string& path, batch::Plan& plan, std::string& error);
// An operator of a host's own (a Python function), which --operator,
// --compare and the league take by `name` as they take a script's file;
// an empty `make` forgets it. The program itself has none.
void hostOperator(const std::string& name, script::DispatcherMaker make);
// The plan's operator as a report names it: "builtin", "none" or its script.
std::string nameOf(const batch::Plan& plan);

// The files a batch writes as it runs, each opened before the first tick.
struct Outputs {
    std::optional<files::OutputFile> seriesFile;
    std::optional<files::OutputFile> logFile;
    std::optional<batch::PassengerLogs> logs;
    std::unique_ptr<batch::TraceFiles> traces;
    std::optional<files::OutputFile> plotFile;
    std::optional<report::RunPicture> ours;    // the first run, drawn
    std::optional<report::RunPicture> theirs;  // and with --compare its pair

    // The files the command line names, `plan` pointed at the log and the
    // trace; `named` leads the CSV files' headers with an operator column,
    // for plans that share them. The status to end with at once when one
    // cannot be opened, or nothing.
    std::optional<int> open(const cli::CommandLine& line, batch::Plan& plan, bool named = false);
    // The passenger log put in place and the trace's last lines written:
    // the status to end with.
    int finishLog();
};

}  // namespace commands
