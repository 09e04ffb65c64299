#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "invariants.h"
#include "model_sim.h"
#include "screen.h"

// A fresh simulator driven by a script, the whole program (Sim) or the model
// alone (ModelSim). Steps are numbered from 1, as the frame loop makes them;
// runUntil(n) leaves the state after frame step n, and checks every invariant
// after every step.
template <class Driver>
class ScenarioOf : public Driver {
  public:
    using Driver::input;
    using Driver::probe;

    // A quick click: pressed when the control reads the button, released by
    // the time the latch is checked, so the next step may click again.
    void click(int step, sf::Vector2i where) {
        input.from(step, {where, false, false});
        input.buttonReads(step, {true});
    }
    void press(int step, sf::Vector2i where) { input.from(step, {where, true, false}); }
    void release(int step, sf::Vector2i where) { input.from(step, {where, false, false}); }
    void point(int step, sf::Vector2i where) { release(step, where); }
    void click(int step, const screen::Box& control) { click(step, control.centre()); }
    void press(int step, const screen::Box& control) { press(step, control.centre()); }
    void release(int step, const screen::Box& control) { release(step, control.centre()); }

    // A passenger from `start` to `destination`, added with the add button in
    // `step`; the floors are selected directly, as if by the arrows before.
    void add(int step, int start, int destination) {
        before(step, [this, start, destination] {
            probe.select(static_cast<short>(start), static_cast<short>(destination));
        });
        click(step, screen::addButton);
    }
    void call(int step, int floor) { click(step, screen::callButton(floor)); }
    // A key pressed so that frame step `step` takes its event.
    void key(int step, sf::Keyboard::Key code) {
        input.eventAt(step, {WindowEvent::keyPressed, code});
    }

    // Runs `action` just before frame step `step`.
    void before(int step, std::function<void()> action) { actions[step] = std::move(action); }

    void runUntil(int step) {
        while (stepsDone < step) {
            const auto action = actions.find(stepsDone + 1);
            if (action != actions.end()) {
                action->second();
            }
            this->stepOnce();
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

  private:
    void checkInvariants() {
        if (reported) {
            return;
        }
        const std::string fault = invariants::broken(probe, probe.ticks());
        if (!fault.empty()) {
            reported = true;
            ADD_FAILURE() << "after step " << stepsDone << ": " << fault
                          << invariants::describe(probe);
        }
    }

    int stepsDone = 0;
    bool reported = false;
    std::map<int, std::function<void()>> actions;
    std::vector<float> carTrace;
};

// The rules' scenarios run on the model alone; those of the window, its
// pixels and its frame loop on the whole program (tests/window_scenario.h).
using RulesScenario = ScenarioOf<ModelSim>;
