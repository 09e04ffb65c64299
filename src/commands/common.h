#pragma once

#include <string>

#include "batch/batch.h"

// What the batch's commands share.
namespace commands {

// Runs stopped by Ctrl-C: no report of what did not run to its end.
int failInterrupted();
// Reads the script at `path` into the plan; one that does not load fails
// before any run starts.
bool loadScript(const std::string& path, batch::Plan& plan, std::string& error);
// The plan's operator as a report names it: "builtin", "none" or its script.
std::string nameOf(const batch::Plan& plan);

}  // namespace commands
