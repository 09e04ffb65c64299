// A busy run of the real simulator with its window, for valgrind: passengers
// on every floor, a full car, calls all over the building, every key of the
// clock, the traffic, the operator and the overlays, and a frame drawn every
// few steps. The frame-rate limit is lifted so that it runs at valgrind's
// pace, not at 30 frames per second.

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
    // The keys, each at a step of its own: faster, the statistics, busy
    // traffic with the operator, the key guide, a pause with one tick, and back.
    const struct {
        int step;
        sf::Keyboard::Key key;
    } keys[] = {{100, sf::Keyboard::Key::Num2},   {400, sf::Keyboard::Key::S},
                {700, sf::Keyboard::Key::T},      {701, sf::Keyboard::Key::T},
                {900, sf::Keyboard::Key::A},      {1200, sf::Keyboard::Key::H},
                {1500, sf::Keyboard::Key::Space}, {1510, sf::Keyboard::Key::N},
                {1600, sf::Keyboard::Key::Space}, {1800, sf::Keyboard::Key::Num3},
                {2200, sf::Keyboard::Key::Num1},  {2400, sf::Keyboard::Key::H},
                {2600, sf::Keyboard::Key::A},     {2601, sf::Keyboard::Key::T},
                {2700, sf::Keyboard::Key::S}};
    for (const auto& k : keys) {
        s.input.eventAt(k.step, {WindowEvent::keyPressed, k.key});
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
    std::printf("%d frame steps, %ld ticks, at most %d passengers on the scene, %ld delivered\n",
                steps, s.probe.ticks(), busiest,
                static_cast<long>(s.probe.statistics().delivered()));
    return 0;
}
