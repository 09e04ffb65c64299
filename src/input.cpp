/*
 * Answers the Input interface from SFML: button and Escape are read as they are now, while focus
 * and events come from the window passed in.
 */
#include "input.h"

sf::Vector2i SfmlInput::pointer(const sf::Window& window) {
    return sf::Mouse::getPosition(window);
}

bool SfmlInput::leftButtonDown() {
    return sf::Mouse::isButtonPressed(sf::Mouse::Left);
}

bool SfmlInput::escapeDown() {
    return sf::Keyboard::isKeyPressed(sf::Keyboard::Escape);
}

bool SfmlInput::hasFocus(const sf::Window& window) {
    return window.hasFocus();
}

bool SfmlInput::pollEvent(sf::Window& window, sf::Event& event) {
    return window.pollEvent(event);
}
