// A busy run of the real simulator with its window, for valgrind: passengers
// on every floor, a full car, calls all over the building, and a frame drawn
// every few steps. The frame-rate limit is lifted so that it runs at
// valgrind's pace, not at 30 frames per second.

#include <cstdio>
#include <cstdlib>

#include "probe.h"
#include "scripted_input.h"

namespace {

const sf::Vector2i startUp{640, 80};
const sf::Vector2i startDown{640, 130};
const sf::Vector2i endUp{640, 200};
const sf::Vector2i addButton{1150, 40};
sf::Vector2i callButton(int floor) {
    return {667 + 90 * floor, 352};
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int drawEvery = argc > 2 ? std::atoi(argv[2]) : 5;
    ScriptedInput input;
    // Every third step a quick click: arrows, the add button and the calls in turn.
    const sf::Vector2i cycle[] = {startUp,       endUp,         addButton,     addButton, endUp,
                                  addButton,     callButton(3), startUp,       addButton, endUp,
                                  addButton,     callButton(5), callButton(0), startDown, addButton,
                                  callButton(2), endUp,         addButton};
    int c = 0;
    for (int step = 1; step <= steps; step += 3) {
        input.from(step, {cycle[c++ % (sizeof cycle / sizeof cycle[0])], false, false});
        input.buttonReads(step, {true});
        input.from(step + 1, {{300, 300}, false, false});
    }
    {
        Elevator sim(input);
        ElevatorProbe probe{sim};
        probe.window().setFramerateLimit(0);
        int busiest = 0;
        for (int step = 1; step <= steps && sim.running(); ++step) {
            if (step % drawEvery == 0) {
                sim.draw();
            }
            sim.pollEvents();
            const int people = static_cast<int>(probe.waiting().size() + probe.riding().size() +
                                                probe.leaving().size());
            busiest = people > busiest ? people : busiest;
        }
        std::printf("%d frame steps, at most %d passengers on the scene, %d riding at the end\n",
                    steps, busiest, static_cast<int>(probe.riding().size()));
    }
    return 0;
}
