#pragma once

#include "input/input.h"
#include "model_probe.h"
#include "scripted_input.h"

// A fresh model alone with a scripted input: the rules without a window, so
// without an X server. A frame step reads its input as the window's does.
struct ModelSim {
    ScriptedInput input;
    Model model;
    ModelProbe probe{model};
    void stepOnce() { model.step(readFrame(input)); }
    // The window would be open: nothing asked the program to quit.
    bool running() const { return !model.quitRequested(); }
};
