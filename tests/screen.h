#pragma once

// The table of tests/screen.def as C++: the controls' hit boxes, the boxes of
// the captions and the asset files.

#include <SFML/System/Vector2.hpp>

namespace screen {

// Inclusive at both ends, like the program's hit tests.
struct Box {
    const char* name;
    int left, top, right, bottom;

    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
    sf::Vector2i centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool contains(sf::Vector2i p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    bool overlaps(const Box& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

// Each pass over the table takes one kind of line and skips the others.
#define SKIP(...)
#define CONTROL SKIP
#define TEXT SKIP
#define OVERLAY SKIP
#define ASSET SKIP

#undef CONTROL
#define CONTROL(name, left, top, right, bottom) constexpr Box name{#name, left, top, right, bottom};
#include "screen.def"
#undef CONTROL
#define CONTROL(name, left, top, right, bottom) name,
constexpr Box controls[] = {
#include "screen.def"
};
#undef CONTROL
#define CONTROL SKIP

#undef TEXT
#define TEXT(name, left, top, right, bottom) {#name, left, top, right, bottom},
constexpr Box texts[] = {
#include "screen.def"
};
#undef TEXT
#define TEXT SKIP

namespace overlay {
#undef OVERLAY
#define OVERLAY(name, left, top, right, bottom) constexpr Box name{#name, left, top, right, bottom};
#include "screen.def"
#undef OVERLAY
#define OVERLAY SKIP
}  // namespace overlay

#undef ASSET
#define ASSET(path) path,
constexpr const char* assets[] = {
#include "screen.def"
};

#undef CONTROL
#undef TEXT
#undef OVERLAY
#undef ASSET
#undef SKIP

constexpr const Box* floorRows[] = {&overlay::floorRow0, &overlay::floorRow1, &overlay::floorRow2,
                                    &overlay::floorRow3, &overlay::floorRow4, &overlay::floorRow5};

constexpr const Box* callButtons[] = {&call0, &call1, &call2, &call3, &call4, &call5};
constexpr const Box& callButton(int floor) {
    return *callButtons[floor];
}

// Inside the window but on no control: on the building, and on the panel's free strip.
const sf::Vector2i onTheBuilding{300, 300};
const sf::Vector2i emptyPanel{900, 550};
const sf::Vector2i outside{-50, -50};

}  // namespace screen
