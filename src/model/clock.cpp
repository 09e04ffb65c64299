/*
 * Turns key presses into a tick count per frame step, from the pause, the one-tick request and the
 * speed.
 */
#include "model/clock.h"

namespace {

// The speed a key chooses, or 0 for a key that chooses none.
int speedOf(Key key) {
    switch (key) {
        case Key::speed1:
            return 1;
        case Key::speed2:
            return 2;
        case Key::speed3:
            return 4;
        case Key::speed4:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

void Clock::press(Key key) {
    if (key == Key::space) {
        halted = !halted;
        // A request not yet taken up ends here, so it cannot run a tick in a later pause.
        oneTick = false;
    } else if (key == Key::n) {
        oneTick = halted;
    } else if (const int chosen = speedOf(key)) {
        ticksPerStep = chosen;
    }
}

int Clock::ticksThisStep() {
    if (!halted) {
        return ticksPerStep;
    }
    // The speed plays no part while paused: after N at speed 8, this step gives 1 and the next 0.
    const int ticks = oneTick ? 1 : 0;
    oneTick = false;
    return ticks;
}

void Clock::setSpeed(int ticks) {
    if (ticks == 1 || ticks == 2 || ticks == 4 || ticks == 8) {
        ticksPerStep = ticks;
    }
}
