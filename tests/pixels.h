/*
 * Counts the pixels of an image that pass a colour test, and supplies such tests along with the
 * colours to expect.
 */
#pragma once

#include "base/sfml.h"

#include <functional>

const sf::Color panelBlue{137, 196, 244};
const sf::Color buttonGreen{0, 148, 0};
const sf::Color arrowRim{30, 30, 30};
const sf::Color arrowRimTinted{30, 30, 0};
const sf::Color arrowCore{255, 255, 255};

// Number of pixels in [left, right] x [top, bottom] that satisfy `test`.
inline int countPixels(const sf::Image& image, int left, int top, int right, int bottom,
                       const std::function<bool(sf::Color)>& test) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            n += test(sfml::pixel(image, static_cast<unsigned>(x), static_cast<unsigned>(y))) ? 1
                                                                                              : 0;
        }
    }
    return n;
}

// The sum is an int, so it cannot wrap: arrowRim gives 90 and counts as dark, while a sum of 100
// does not.
inline bool isDark(sf::Color c) {
    return c.r + c.g + c.b < 100;
}
inline bool isWhite(sf::Color c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
inline std::function<bool(sf::Color)> is(sf::Color wanted) {
    // The colour is captured by value, so the test may outlive the call; alpha takes part in the
    // comparison.
    return [wanted](sf::Color c) { return c == wanted; };
}
