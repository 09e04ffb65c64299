#pragma once

#include "input.h"
#include "model.h"
#include "view.h"

// The program in its window: the input, the model and the view. Each frame
// the loop calls draw() and then pollEvents(), one frame step: the input is
// read once, the model steps, and the view takes over what it shows.
class Elevator {
  public:
    Elevator();  // reads the real mouse and keyboard
    explicit Elevator(Input& input, const Options& options = {});
    Elevator(const Elevator&) = delete;
    Elevator& operator=(const Elevator&) = delete;

    bool running() const;
    void draw();
    void pollEvents();

  private:
    friend struct ElevatorProbe;  // the tests' window into the state

    Input& input;
    Model model;
    View view;
};
