#pragma once

#include "probe.h"
#include "scripted_input.h"

// A fresh simulator with a scripted input, and the tests' window into it.
struct Sim {
    ScriptedInput input;
    Elevator sim{input};
    ElevatorProbe probe{sim};
    void stepOnce() { sim.pollEvents(); }
    bool running() const { return sim.running(); }
};
