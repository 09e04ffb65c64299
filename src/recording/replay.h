#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/recording.h"
#include "script/script_operator.h"

namespace recording {

// A recording played into a model step by step and checked against its
// checksums: the one replay that the window, the batch and the tests use.
class Replay {
  public:
    // `name` is the file's, for what the user is told.
    Replay(const Recording& recording, std::string name)
        : recording(recording), name(std::move(name)), player(recording) {}

    // Every recorded step played, or stopped where it diverged.
    bool done() const { return stopped || player.done(); }
    bool diverged() const { return stopped; }
    // Frame steps played so far.
    std::int64_t step() const { return player.step(); }
    // The next step's input.
    FrameInput next() { return player.next(); }
    // After the model took the step next() gave: the line to tell the user,
    // if any: that it diverged there (and then it stops), or that the file
    // ends there without its end line.
    std::optional<std::string> check(const Model& model);
    // Before the first step and after each check: hands the model the
    // operator script the recording loaded there, as the session did; the
    // line to tell the user when it does not load, or when the script in
    // charge failed in the step just played, if any.
    std::optional<std::string> operate(Model& model);
    // A script of the session failed, at its load or in a step.
    bool scriptFailed() const { return failures > 0; }
    // The script in charge, and what it printed since the last time.
    std::string scriptName() const { return script ? script->name() : ""; }
    std::vector<std::string> takePrinted() {
        return script ? script->takePrinted() : std::vector<std::string>{};
    }

  private:
    const Recording& recording;
    std::string name;
    Player player;
    bool stopped = false;
    std::unique_ptr<script::Operator> script;
    bool failureTold = false;  // of the script in charge
    int failures = 0;
};

}  // namespace recording
