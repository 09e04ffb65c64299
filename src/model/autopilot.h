#pragma once

#include "frame_input.h"

#include <functional>
#include <vector>

struct human;

// The automatic operator: presses the call buttons a user would press for the
// passengers, through the same call a click makes. The rules of the stop list,
// the floor tests and the full car stay as they are.
class Autopilot {
  public:
    // A switches it on and off; other keys are not its.
    void press(Key key);
    void setOn(bool enabled) { active = enabled; }
    bool on() const { return active; }

    // The calls of one tick: `call(floor)` for every rider's destination and,
    // while the car has room, for every floor where somebody waits. It leaves
    // out the floor the car is serving now (`servingFloor`, or -1), which the
    // rules hold the car at anyway: called again there, the car would first
    // head for floor 0.
    void tick(const std::vector<human>& waiting, const std::vector<human>& riders, bool full,
              int servingFloor, const std::function<void(int)>& call) const;

  private:
    bool active = false;
};
