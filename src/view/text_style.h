#pragma once

#include <cstdint>
#include <string>

#include "base/sfml.h"

// How a text is written; every text uses the program's one font, which the
// text was made with.
struct TextStyle {
    unsigned size = 0;
    std::uint32_t style = sf::Text::Regular;
    sf::Color colour = sf::Color::Black;
};

// Gives a text its string, look and place: the one way the view writes one.
inline void placeText(sf::Text& text, const std::string& string, const TextStyle& look,
                      sf::Vector2f position) {
    text.setString(string);
    text.setCharacterSize(look.size);
    text.setStyle(look.style);
    text.setFillColor(look.colour);
    text.setPosition(position);
}
