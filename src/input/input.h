#pragma once

#include "base/sfml.h"
#include "model/frame_input.h"

using sfml::WindowEvent;

// Where the frame step's input comes from. SFML's real-time queries read the
// X server's global state, which a test cannot steer, so the program asks
// this interface instead and tests hand it a script.
class Input {
  public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input() = default;

    // The window it reads, once it is open; a script needs none.
    virtual void attach(sf::Window& /*window*/) {}
    // Pointer position relative to the window's drawing area.
    virtual sf::Vector2i pointer() = 0;
    virtual bool leftButtonDown() = 0;
    virtual bool escapeDown() = 0;
    // Whether the window has the keyboard focus.
    virtual bool hasFocus() = 0;
    // Takes the next pending event; false when none was pending.
    virtual bool pollEvent(WindowEvent& event) = 0;
};

class SfmlInput final : public Input {
  public:
    void attach(sf::Window& to) override { window = &to; }
    sf::Vector2i pointer() override;
    bool leftButtonDown() override;
    bool escapeDown() override;
    bool hasFocus() override;
    bool pollEvent(WindowEvent& event) override;

  private:
    sf::Window* window = nullptr;
};

// The program's name for a key, `Key::other` for one it does not use.
Key keyOf(sf::Keyboard::Key code);

// One frame step's input value, read when the step starts: the pointer, the
// focus, the left button twice (the step's first read and the later ones),
// Escape, and of the waiting events the first close request or key press.
// The events before it (pointer motion, focus, text, key release, ...) are
// dropped, so that however much the pointer moved, a key or the close button
// acts in the step that takes it; a left-button press among them counts as
// the button down, so that a click shorter than a frame is not lost.
FrameInput readFrame(Input& input);
