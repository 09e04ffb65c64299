// The simulator's shell: construction, the window's lifetime and the order of
// work inside one frame step.

#include "elevator.h"
#include "layout.h"

namespace {

Input& systemInput() {
    static SfmlInput input;
    return input;
}

}  // namespace

Elevator::Elevator() : Elevator(systemInput()) {}

Elevator::Elevator(Input& input) : input(input) {
    setup();
}

// The window goes first, before the resources its drawables refer to.
Elevator::~Elevator() {
    window.reset();
}

bool Elevator::running() const {
    return window && window->isOpen();
}

void Elevator::pollEvents() {
    mousePosition = input.pointer(*window);
    mouseX = mousePosition.x;
    mouseY = mousePosition.y;
    handleWindowEvent();
    // The rest of the step runs even when the window has just been closed.
    handlePanel();
    for (int n = clock.ticksThisStep(); n > 0; --n) {
        tick();
    }
    overlay.refresh(clock, traffic, autopilot, statistics, waitingHumans.size(), ticks);
}

// One event per frame step: a close request, or a key for the clock, the
// traffic, the operator or the overlays. Escape is read as it is held.
void Elevator::handleWindowEvent() {
    sf::Event event{};
    const bool taken = input.pollEvent(*window, event);
    if (taken && event.type == sf::Event::KeyPressed) {
        handleKey(event.key.code);
    }
    if ((taken && event.type == sf::Event::Closed) || input.escapeDown()) {
        window->close();
    }
}

// Each unit ignores the keys that are not its own.
void Elevator::handleKey(sf::Keyboard::Key key) {
    clock.press(key);
    traffic.press(key);
    autopilot.press(key);
    overlay.press(key);
}

// One tick of simulated time, as many per frame step as the clock says. The
// pace counter's wrap belongs to each tick, so that a paused step leaves the
// counter alone and a fast one wraps it as often as it ticks. At x1 it runs
// after the panel rather than before the window-event phase, which changes
// nothing: neither of them reads or writes the counter. Traffic and the
// operator act first, as a click on the panel would.
void Elevator::tick() {
    wrapExitTimer();
    traffic.tick([this](int start, int destination) { spawnHuman(start, destination); });
    autopilot.tick(waitingHumans, cabinHumans, load >= layout::fullLoad, servingFloor(),
                   [this](int floor) { add_to_queue(floor); });
    updateSimulation();
    ++ticks;
}
