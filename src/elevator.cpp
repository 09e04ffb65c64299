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
    focused = input.hasFocus(*window);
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

// One event that matters per frame step: a close request, or a key for the
// clock, the traffic, the operator or the overlays. The events before it
// (pointer motion, focus, text, key release, ...) are dropped, so that
// however much the pointer moved, a key or the close button acts in the step
// that takes it. Escape is read as it is held.
void Elevator::handleWindowEvent() {
    sf::Event event{};
    bool taken = input.pollEvent(*window, event);
    while (taken && event.type != sf::Event::Closed && event.type != sf::Event::KeyPressed) {
        taken = input.pollEvent(*window, event);
    }
    if (taken && event.type == sf::Event::KeyPressed) {
        handleKey(event.key.code);
    }
    if ((taken && event.type == sf::Event::Closed) || escapeDown()) {
        window->close();
    }
}

// The left button and Escape are the user's only while the window has the
// focus: pressed in another window, they are not meant for this one.
bool Elevator::leftButtonDown() const {
    return focused && input.leftButtonDown();
}

bool Elevator::escapeDown() const {
    return focused && input.escapeDown();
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
