/*
 * Reads shipped scripts and runs a script inside a model without a window: building the fixture
 * attaches the operator, then run() steps the model.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/model.h"
#include "script/script_operator.h"

// The shipped script `name`, from operators/.
inline std::string shipped(const std::string& name) {
    std::ifstream in(std::string(ELEVATOR_SOURCE_DIR) + "/operators/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that fails to open also leaves the text empty, so this reports it by name.
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// A fixture: a model with the script as its operator, stepped by ticks.
struct Scripted {
    Model model;
    script::Operator script;
    explicit Scripted(const std::string& text, script::Budget budget = {},
                      const Options& options = optionsOf(Traffic::Level::busy))
        : model(options), script("test.lua", text, 7, budget) {
        // The model is handed a pointer to this object's own member, so a copied fixture's model
        // would still refer to the original's script.
        model.useOperator(&script);
    }
    static Options optionsOf(Traffic::Level level) {
        Options options;
        options.traffic = level;
        options.operatorOn = true;
        return options;
    }
    void run(int ticks) {
        // Ends early once the script has failed; otherwise successive calls continue from the tick
        // reached.
        for (int t = 0; t < ticks && !model.userOperatorFailed(); ++t) {
            model.step(FrameInput{});
        }
    }
};
