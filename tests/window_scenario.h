#pragma once

#include "scenario.h"
#include "sim.h"

// A scenario of the whole program, in its window.
using Scenario = ScenarioOf<Sim>;
