#pragma once

#include <cstdint>
#include <map>
#include <random>

#include "input/input.h"
#include "screen.h"

using KeyCode = sf::Keyboard::Key;

// A seeded person at the panel for the golden table: every frame step's
// pointer, button and key come from the seed alone, drawn in a fixed order
// when the step starts, so the same seed gives the same steps whatever asks
// for them. Keys may also be set at given steps.
class GoldenInput final : public Input {
  public:
    GoldenInput(unsigned seed, bool panel) : random(seed), panel(panel) {}

    void keyAt(int step, KeyCode key) { keys[step] = key; }

    sf::Vector2i pointer() override {
        ++step;
        pending = false;
        if (panel) {
            if (below(5) == 0) {
                position = randomPoint();
            }
            if (below(10) < 3) {
                down = below(2) == 0;
            }
            if (below(150) == 0) {
                static const KeyCode some[] = {KeyCode::Num1, KeyCode::Num2,  KeyCode::Num3,
                                               KeyCode::Num4, KeyCode::Space, KeyCode::N,
                                               KeyCode::N,    KeyCode::H,     KeyCode::S,
                                               KeyCode::T,    KeyCode::A,     KeyCode::B};
                pending = true;
                key = some[below(static_cast<std::uint32_t>(std::size(some)))];
            }
        }
        const auto scheduled = keys.find(step);
        if (scheduled != keys.end()) {
            pending = true;
            key = scheduled->second;
        }
        return position;
    }
    bool leftButtonDown() override { return down; }
    bool escapeDown() override { return false; }
    bool hasFocus() override { return true; }
    bool pollEvent(WindowEvent& event) override {
        if (!pending) {
            return false;
        }
        pending = false;
        event = {WindowEvent::keyPressed, key};
        return true;
    }

  private:
    std::uint32_t below(std::uint32_t bound) { return random() % bound; }

    sf::Vector2i randomPoint() {
        const std::uint32_t pick = below(10);
        if (pick < 8) {
            const screen::Box& box = screen::controls[below(std::size(screen::controls))];
            return {box.left + static_cast<int>(below(static_cast<std::uint32_t>(box.width()))),
                    box.top + static_cast<int>(below(static_cast<std::uint32_t>(box.height())))};
        }
        return {static_cast<int>(below(1300)) - 50, static_cast<int>(below(700)) - 50};
    }

    std::mt19937 random;
    bool panel;
    std::map<int, KeyCode> keys;
    int step = 0;
    sf::Vector2i position{-50, -50};
    bool down = false;
    bool pending = false;
    KeyCode key = KeyCode::Unknown;
};
