#pragma once

#include <SFML/Graphics.hpp>

// Everything the frame step reads from the outside world. SFML's real-time
// queries read the X server's global state, which a test cannot steer, so the
// simulator asks this interface instead and tests hand it a script.
class Input {
  public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input() = default;

    // Pointer position relative to the window's drawing area.
    virtual sf::Vector2i pointer(const sf::Window& window) = 0;
    virtual bool leftButtonDown() = 0;
    virtual bool escapeDown() = 0;
    // Whether the window has the keyboard focus: the button and Escape count
    // only while it has.
    virtual bool hasFocus(const sf::Window& window) = 0;
    // Takes the next pending event; false when none was pending.
    virtual bool pollEvent(sf::Window& window, sf::Event& event) = 0;
};

class SfmlInput final : public Input {
  public:
    sf::Vector2i pointer(const sf::Window& window) override;
    bool leftButtonDown() override;
    bool escapeDown() override;
    bool hasFocus(const sf::Window& window) override;
    bool pollEvent(sf::Window& window, sf::Event& event) override;
};
