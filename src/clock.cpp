/*
 * Turns key presses into a pace: press keeps the speed and halt state, and ticksThisStep, called
 * once per step, answers how many ticks to run.
 */
#include "clock.h"

namespace {

// The speed a key chooses, or 0 for a key that chooses none.
int speedOf(sf::Keyboard::Key key) {
    switch (key) {
        case sf::Keyboard::Num1:
        case sf::Keyboard::Numpad1:
            return 1;
        case sf::Keyboard::Num2:
        case sf::Keyboard::Numpad2:
            return 2;
        case sf::Keyboard::Num3:
        case sf::Keyboard::Numpad3:
            return 4;
        case sf::Keyboard::Num4:
        case sf::Keyboard::Numpad4:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

void Clock::press(sf::Keyboard::Key key) {
    if (key == sf::Keyboard::Space) {
        halted = !halted;
        oneTick = false;
    } else if (key == sf::Keyboard::N) {
        // Only counts while halted; pressing twice before the next step still gives one tick.
        oneTick = halted;
    } else if (const int chosen = speedOf(key)) {
        ticksPerStep = chosen;
    }
}

int Clock::ticksThisStep() {
    if (!halted) {
        return ticksPerStep;
    }
    // Spent on reading, so the following halted step gives 0.
    const int ticks = oneTick ? 1 : 0;
    oneTick = false;
    return ticks;
}
