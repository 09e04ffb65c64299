#pragma once

#include "model/frame_input.h"

// The user's hold on simulated time: pause, one tick at a time, and 1, 2, 4 or
// 8 ticks per frame step. A key acts in the frame step that takes it, before
// that step's ticks.
class Clock {
  public:
    // Space pauses and resumes, N asks for one tick while paused, 1 to 4 (main
    // row or keypad) choose the speed; other keys are not the clock's.
    void press(Key key);
    // 1, 2, 4 or 8 ticks per frame step; other values are refused.
    void setSpeed(int ticks);

    // How many ticks this frame step runs; takes up a request for one tick.
    int ticksThisStep();

    bool paused() const { return halted; }
    int speed() const { return ticksPerStep; }
    bool tickRequested() const { return oneTick; }

  private:
    bool halted = false;
    bool oneTick = false;
    int ticksPerStep = 1;
};
