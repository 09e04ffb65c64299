// A busy run of the real simulator with its window, for valgrind: passengers
// on every floor, a full car, calls all over the building, and a frame drawn
// every few steps. The frame-rate limit is lifted so that it runs at
// valgrind's pace, not at 30 frames per second.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "screen.h"
#include "sim.h"

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int drawEvery = argc > 2 ? std::atoi(argv[2]) : 5;
    Sim s;
    // Every third step a quick click: arrows, the add button and the calls in turn.
    using namespace screen;
    const Box* cycle[] = {&startUp, &endUp,     &addButton, &addButton, &endUp,     &addButton,
                          &call3,   &startUp,   &addButton, &endUp,     &addButton, &call5,
                          &call0,   &startDown, &addButton, &call2,     &endUp,     &addButton};
    int c = 0;
    for (int step = 1; step <= steps; step += 3) {
        s.input.from(step, {cycle[c++ % std::size(cycle)]->centre(), false, false});
        s.input.buttonReads(step, {true});
        s.input.from(step + 1, {onTheBuilding, false, false});
    }
    s.probe.window().setFramerateLimit(0);
    int busiest = 0;
    for (int step = 1; step <= steps && s.sim.running(); ++step) {
        if (step % drawEvery == 0) {
            s.sim.draw();
        }
        s.sim.pollEvents();
        const int people = static_cast<int>(s.probe.waiting().size() + s.probe.riding().size() +
                                            s.probe.leaving().size());
        busiest = std::max(people, busiest);
    }
    std::printf("%d frame steps, at most %d passengers on the scene, %d riding at the end\n", steps,
                busiest, static_cast<int>(s.probe.riding().size()));
    return 0;
}
