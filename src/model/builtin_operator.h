#pragma once

#include <array>
#include <vector>

#include "base/layout.h"
#include "model/frame_input.h"

struct human;

// The automatic operator: presses the call buttons a user would press for the
// passengers, through the same call a click makes. The rules of the stop list,
// the floor tests and the full car stay as they are.
class BuiltinOperator {
  public:
    // A switches it on and off; other keys are not its.
    void press(Key key);
    void setOn(bool enabled) { active = enabled; }
    bool on() const { return active; }

    // The calls of one tick, to be made floor by floor from floor 0: every
    // rider's destination and, while the car has room, every floor where
    // somebody waits. It leaves out the floor the car is serving now
    // (`servingFloor`, or -1), which the rules hold the car at anyway: called
    // again there, the car would first head for floor 0. None while it is off.
    using Calls = std::array<bool, layout::floorCount>;
    Calls tick(const std::vector<human>& waiting, const std::vector<human>& riders, bool full,
               int servingFloor) const;

  private:
    bool active = false;
};
