#pragma once

#include <SFML/System/Vector2.hpp>

#include <cstdint>

#include "model/journey.h"

// Where a passenger is and how it looks: red while it walks in and waits,
// blue while it walks away. A record made by default has no look, and is not
// drawn.
struct Body {
    enum class Look : std::uint8_t { none, walkingIn, walkingOut };

    sf::Vector2f position;
    Look look = Look::none;

    sf::Vector2f getPosition() const { return position; }
    void setPosition(float x, float y) { position = {x, y}; }
    void move(float dx, float dy) { position += sf::Vector2f(dx, dy); }
};

// One passenger. `floor` is where it appeared, `destination` where it goes.
struct human {
    int floor = 0;
    int destination = 0;
    Body body;
    Journey journey;  // for the statistics only
};
