#pragma once

#include <iterator>
#include <random>

#include "input/input.h"
#include "screen.h"

// The one random person of the tests, for the soaks and the recordings.
// Pointer and button change at random moments; the pointer lands inside a
// control most of the time, else between controls or outside the window.
// Now and then a key is pressed: the program's own keys, and others; now and
// then the window loses the focus for a while, and pointer motion piles up in
// the queue.
class RandomInput final : public Input {
  public:
    explicit RandomInput(unsigned seed) : random(seed) {}

    sf::Vector2i pointer() override {
        if (chance(0.2)) {
            position = randomPoint();
        }
        if (chance(0.3)) {
            down = chance(0.5);
        }
        quick = !down && chance(0.05);  // pressed and released within the step
        if (chance(focused ? 0.002 : 0.02)) {
            focused = !focused;
        }
        if (chance(0.01)) {
            motions = between(1, 300);
        }
        return position;
    }
    // A quick click reads down once, at the step's first read, and up after.
    bool leftButtonDown() override {
        const bool read = down || quick;
        quick = false;
        return read;
    }
    bool escapeDown() override { return false; }
    bool hasFocus() override { return focused; }
    bool pollEvent(WindowEvent& event) override {
        if (motions > 0) {
            --motions;
            event = {WindowEvent::mouseMoved, sf::Keyboard::Key::Unknown};
            return true;
        }
        if (!chance(0.004)) {
            return false;
        }
        static const sf::Keyboard::Key keys[] = {
            sf::Keyboard::Key::Num1,    sf::Keyboard::Key::Num2,  sf::Keyboard::Key::Num3,
            sf::Keyboard::Key::Num4,    sf::Keyboard::Key::Num1,  sf::Keyboard::Key::Numpad1,
            sf::Keyboard::Key::Numpad4, sf::Keyboard::Key::Space, sf::Keyboard::Key::N,
            sf::Keyboard::Key::N,       sf::Keyboard::Key::H,     sf::Keyboard::Key::F1,
            sf::Keyboard::Key::S,       sf::Keyboard::Key::T,     sf::Keyboard::Key::A,
            sf::Keyboard::Key::Escape,  sf::Keyboard::Key::B,     sf::Keyboard::Key::Num7,
            sf::Keyboard::Key::Unknown, sf::Keyboard::Key::F12};
        event.type = chance(0.9) ? WindowEvent::keyPressed : WindowEvent::mouseMoved;
        event.code = keys[between(0, static_cast<int>(std::size(keys)) - 1)];
        return true;
    }

    sf::Vector2i position{-50, -50};
    bool down = false;
    bool quick = false;
    bool focused = true;
    int motions = 0;  // pointer motions waiting in the queue

  private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    sf::Vector2i randomPoint() {
        const int pick = between(0, 99);
        screen::Box box = screen::addButton;
        if (pick < 35) {
            box = screen::addButton;
        } else if (pick < 65) {
            box = screen::callButton(between(0, 5));
        } else if (pick < 80) {
            box = screen::controls[between(0, 3)];  // an arrow
        } else if (pick < 92) {
            box = {"anywhere, gaps between controls included", 0, 0, 1199, 599};
        } else {
            return {between(-3000, 4000), chance(0.5) ? between(-3000, -1) : between(600, 4000)};
        }
        return {between(box.left, box.right), between(box.top, box.bottom)};
    }

    std::mt19937 random;
};
