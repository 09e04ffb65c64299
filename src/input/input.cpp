#include "input/input.h"

sf::Vector2i SfmlInput::pointer() {
    return sf::Mouse::getPosition(*window);
}

bool SfmlInput::leftButtonDown() {
    return sf::Mouse::isButtonPressed(sf::Mouse::Button::Left);
}

bool SfmlInput::escapeDown() {
    return sf::Keyboard::isKeyPressed(sf::Keyboard::Key::Escape);
}

bool SfmlInput::hasFocus() {
    return window->hasFocus();
}

bool SfmlInput::pollEvent(WindowEvent& event) {
    return sfml::pollEvent(*window, event);
}

Key keyOf(sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Key::Space:
            return Key::space;
        case sf::Keyboard::Key::N:
            return Key::n;
        case sf::Keyboard::Key::Num1:
        case sf::Keyboard::Key::Numpad1:
            return Key::speed1;
        case sf::Keyboard::Key::Num2:
        case sf::Keyboard::Key::Numpad2:
            return Key::speed2;
        case sf::Keyboard::Key::Num3:
        case sf::Keyboard::Key::Numpad3:
            return Key::speed3;
        case sf::Keyboard::Key::Num4:
        case sf::Keyboard::Key::Numpad4:
            return Key::speed4;
        case sf::Keyboard::Key::T:
            return Key::t;
        case sf::Keyboard::Key::A:
            return Key::a;
        case sf::Keyboard::Key::S:
            return Key::s;
        case sf::Keyboard::Key::H:
            return Key::h;
        case sf::Keyboard::Key::F1:
            return Key::f1;
        case sf::Keyboard::Key::R:
            return Key::r;
        case sf::Keyboard::Key::D:
            return Key::d;
        case sf::Keyboard::Key::G:
            return Key::g;
        default:
            return Key::other;
    }
}

FrameInput readFrame(Input& input) {
    FrameInput frame;
    frame.pointer = input.pointer();
    frame.focus = input.hasFocus();
    frame.leftFirst = input.leftButtonDown();
    frame.leftLater = input.leftButtonDown();
    frame.escape = input.escapeDown();
    WindowEvent event;
    bool pressed = false;
    while (input.pollEvent(event)) {
        if (event.type == WindowEvent::closed) {
            frame.event = FrameInput::Event::closed;
            break;
        }
        if (event.type == WindowEvent::keyPressed) {
            frame.event = FrameInput::Event::key;
            frame.key = keyOf(event.code);
            break;
        }
        pressed = pressed || event.type == WindowEvent::leftPressed;
    }
    // A click shorter than a frame (a touchpad's tap) is over before the
    // button is read: its press counts as the button down at the first read,
    // and the button as it is now stands for the later reads, so that a
    // press that goes on is not counted twice.
    if (pressed && !frame.leftFirst) {
        frame.leftFirst = true;
        frame.leftLater = input.leftButtonDown();
    }
    return frame;
}
