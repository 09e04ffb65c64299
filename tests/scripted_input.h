#pragma once

#include <deque>
#include <map>
#include <vector>

#include "input/input.h"

// What the pointer, the left button and Escape do, from one frame step on.
struct InputState {
    sf::Vector2i pointer{-50, -50};  // outside the window
    bool left = false;
    bool escape = false;
    bool focus = true;  // the window has the keyboard focus
};

// Plays a script frame step by frame step. The frame step samples the pointer
// first, so that call starts a new step; the first frame step is step 1.
class ScriptedInput final : public Input {
  public:
    void from(int step, InputState state) { states[step] = state; }

    // In this step only, successive reads of the left button give these values
    // before falling back to the step's state: {true} is a click that is
    // released before the latch is checked at the end of the panel.
    void buttonReads(int step, std::vector<bool> reads) { readScript[step] = std::move(reads); }

    void queueEvent(const WindowEvent& event) { events.push_back(event); }
    // An event taken in that step, ahead of the queue.
    void eventAt(int step, const WindowEvent& event) { timed[step] = event; }

    const InputState& state() const { return stateAt(current); }

    sf::Vector2i pointer() override {
        ++current;
        reads = 0;
        return state().pointer;
    }

    bool leftButtonDown() override {
        const auto script = readScript.find(current);
        if (script != readScript.end() && reads < script->second.size()) {
            return script->second[reads++];
        }
        return state().left;
    }

    bool escapeDown() override { return state().escape; }
    bool hasFocus() override { return state().focus; }

    bool pollEvent(WindowEvent& event) override {
        const auto now = timed.find(current);
        if (now != timed.end()) {
            event = now->second;
            timed.erase(now);
            return true;
        }
        if (events.empty()) {
            return false;
        }
        event = events.front();
        events.pop_front();
        return true;
    }

  private:
    const InputState& stateAt(int step) const {
        auto it = states.upper_bound(step);
        if (it == states.begin()) {
            return idle;
        }
        return (--it)->second;
    }

    InputState idle;
    std::map<int, InputState> states;
    std::map<int, std::vector<bool>> readScript;
    std::deque<WindowEvent> events;
    std::map<int, WindowEvent> timed;
    int current = 0;
    std::size_t reads = 0;
};
