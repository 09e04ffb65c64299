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

Key keyOf(sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Space:
            return Key::space;
        case sf::Keyboard::N:
            return Key::n;
        case sf::Keyboard::Num1:
        case sf::Keyboard::Numpad1:
            return Key::speed1;
        case sf::Keyboard::Num2:
        case sf::Keyboard::Numpad2:
            return Key::speed2;
        case sf::Keyboard::Num3:
        case sf::Keyboard::Numpad3:
            return Key::speed3;
        case sf::Keyboard::Num4:
        case sf::Keyboard::Numpad4:
            return Key::speed4;
        case sf::Keyboard::T:
            return Key::t;
        case sf::Keyboard::A:
            return Key::a;
        case sf::Keyboard::S:
            return Key::s;
        case sf::Keyboard::H:
            return Key::h;
        case sf::Keyboard::F1:
            return Key::f1;
        default:
            return Key::other;
    }
}

FrameInput readFrame(Input& input, sf::Window& window) {
    FrameInput frame;
    frame.pointer = input.pointer(window);
    frame.focus = input.hasFocus(window);
    frame.leftFirst = input.leftButtonDown();
    frame.leftLater = input.leftButtonDown();
    frame.escape = input.escapeDown();
    sf::Event event{};
    while (input.pollEvent(window, event)) {
        if (event.type == sf::Event::Closed) {
            frame.event = FrameInput::Event::closed;
            break;
        }
        if (event.type == sf::Event::KeyPressed) {
            frame.event = FrameInput::Event::key;
            frame.key = keyOf(event.key.code);
            break;
        }
    }
    return frame;
}
