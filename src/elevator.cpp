// The simulator's shell: construction, the window's lifetime and the order of
// work inside one frame step.

#include "elevator.h"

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
    wrapExitTimer();
    mouseX = mousePosition.x;
    mouseY = mousePosition.y;
    handleWindowEvent();
    // The rest of the step runs even when the window has just been closed.
    handlePanel();
    updateSimulation();
}

// One event per frame step, and it only ever matters as a close request.
void Elevator::handleWindowEvent() {
    sf::Event event{};
    const bool closeRequested = input.pollEvent(*window, event) && event.type == sf::Event::Closed;
    if (closeRequested || input.escapeDown()) {
        window->close();
    }
}
