#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "elevator.h"
#include "probe.h"
#include "scripted_input.h"

// Points inside the panel's controls.
namespace at {
const sf::Vector2i startUp{640, 80};
const sf::Vector2i startDown{640, 130};
const sf::Vector2i endUp{640, 200};
const sf::Vector2i endDown{640, 250};
const sf::Vector2i addButton{1150, 40};
inline sf::Vector2i callButton(int floor) {
    return {667 + 90 * floor, 352};
}
const sf::Vector2i emptyPanel{900, 550};
const sf::Vector2i outside{-50, -50};
}  // namespace at

// A fresh simulator with a scripted input. Steps are numbered from 1, as the
// frame loop makes them; runUntil(n) leaves the state after frame step n, and
// checks the simulator's invariants after every step.
class Scenario {
  public:
    ScriptedInput input;
    Elevator sim{input};
    ElevatorProbe probe{sim};

    // A quick click: pressed when the control reads the button, released by
    // the time the latch is checked, so the next step may click again.
    void click(int step, sf::Vector2i where) {
        input.from(step, {where, false, false});
        input.buttonReads(step, {true});
    }
    void press(int step, sf::Vector2i where) { input.from(step, {where, true, false}); }
    void release(int step, sf::Vector2i where) { input.from(step, {where, false, false}); }
    void point(int step, sf::Vector2i where) { release(step, where); }

    // A passenger from `start` to `destination`, added with the add button in
    // `step`; the floors are selected directly, as if by the arrows before.
    void add(int step, int start, int destination) {
        before(step, [this, start, destination] {
            probe.select(static_cast<short>(start), static_cast<short>(destination));
        });
        click(step, at::addButton);
    }
    void call(int step, int floor) { click(step, at::callButton(floor)); }

    // Runs `action` just before frame step `step`.
    void before(int step, std::function<void()> action) { actions[step] = std::move(action); }

    void runUntil(int step) {
        while (stepsDone < step) {
            const auto action = actions.find(stepsDone + 1);
            if (action != actions.end()) {
                action->second();
            }
            sim.pollEvents();
            ++stepsDone;
            carTrace.push_back(probe.carY());
            checkInvariants();
        }
    }
    // The car's y after frame step `step`.
    float carYAfter(int step) const { return carTrace.at(static_cast<std::size_t>(step - 1)); }
    // How many frame steps ended with the car at `y`.
    int stepsEndedAt(float y) const {
        return static_cast<int>(std::count(carTrace.begin(), carTrace.end(), y));
    }

    std::string state();

  private:
    void checkInvariants();
    int stepsDone = 0;
    bool reported = false;
    std::map<int, std::function<void()>> actions;
    std::vector<float> carTrace;
};

inline std::string Scenario::state() {
    std::ostringstream out;
    ElevatorProbe& p = probe;
    out << "after step " << stepsDone << ": car y " << p.carY() << ", target " << p.targetY()
        << ", load " << p.load() << ", waiting " << p.waiting().size() << ", riding "
        << p.riding().size() << ", leaving " << p.leaving().size() << ", lastStop " << p.lastStop()
        << ", exitTimer " << p.exitTimer();
    return out.str();
}

inline void Scenario::checkInvariants() {
    if (reported) {
        return;
    }
    const float y = probe.carY();
    const bool carOk = y >= 0 && y <= 500 && static_cast<int>(y) % 4 == 0 &&
                       static_cast<float>(static_cast<int>(y)) == y;
    // The pace count runs 1..10 after each step, plus 100 after an alighting.
    const int pace = probe.exitTimer() % 100;
    bool ok = carOk && probe.load() == 70 * static_cast<int>(probe.riding().size()) &&
              probe.waiting().size() <= 20 && probe.riding().size() <= 8 &&
              pace == (stepsDone - 1) % 10 + 1;
    for (const human& h : probe.waiting()) {
        const float x = h.body.getPosition().x;
        ok = ok && x >= 0 && x <= 450 && static_cast<int>(x) % 10 == 0 &&
             static_cast<float>(static_cast<int>(x)) == x;
    }
    if (!ok) {
        reported = true;
        ADD_FAILURE() << "invariant broken " << state();
    }
}
