#include "elevator.h"

namespace {

Input& systemInput() {
    static SfmlInput input;
    return input;
}

}  // namespace

Elevator::Elevator() : Elevator(systemInput()) {}

Elevator::Elevator(Input& input, const Options& options)
    : input(input), model(options), view(model) {
    view.update(model);  // what the options switched on shows from the first frame
}

bool Elevator::running() const {
    return view.window().isOpen();
}

void Elevator::draw() {
    view.drawScene(model);
    // Waits as needed to hold the frame-rate limit, which paces the whole loop.
    view.window().display();
}

// The model does not stop short when asked to quit: the rest of the step
// runs, and the loop ends at its next test, before anything more is drawn.
void Elevator::pollEvents() {
    model.step(readFrame(input, view.window()));
    if (model.quitRequested() && view.window().isOpen()) {
        view.window().close();
    }
    view.update(model);
}
