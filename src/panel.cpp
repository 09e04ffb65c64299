// The control panel: pointer input, hover looks, the click latch and the
// actions of the arrows, the add button and the call buttons.

#include <string>

#include "elevator.h"
#include "layout.h"

using namespace layout;

namespace {

// Hit boxes are inclusive at both ends, so they reach one pixel past the
// drawn shape: `reach` is the box's width and height minus one.
sf::IntRect hitBox(sf::Vector2f position, sf::Vector2i reach) {
    return {static_cast<int>(position.x), static_cast<int>(position.y), reach.x, reach.y};
}

sf::IntRect hitBox(sf::Vector2f position, sf::Vector2f size) {
    return hitBox(position, sf::Vector2i(size));
}

const sf::IntRect startUpBox = hitBox(startUpArrowPosition, arrowReach);
const sf::IntRect startDownBox = hitBox(startDownArrowPosition, arrowReach);
const sf::IntRect endUpBox = hitBox(endUpArrowPosition, arrowReach);
const sf::IntRect endDownBox = hitBox(endDownArrowPosition, arrowReach);
const sf::IntRect addBox = hitBox(addButtonPosition, addButtonSize);

sf::IntRect callBox(int floor) {
    return hitBox({callButtonX + callButtonPitch * static_cast<float>(floor), callButtonY},
                  callButtonSize);
}

}  // namespace

void Elevator::handlePanel() {
    if (arrowClicked(startUpArrow, arrow1Texture, arrow1ActiveTexture, startUpBox)) {
        if (startfloor < topFloor) {
            ++startfloor;
        }
        switchstartfloor(startfloor, startFloorText);
    }
    if (arrowClicked(startDownArrow, arrow2Texture, arrow2ActiveTexture, startDownBox)) {
        if (startfloor > 0) {
            --startfloor;
        }
        switchstartfloor(startfloor, startFloorText);
    }
    if (arrowClicked(endUpArrow, arrow1Texture, arrow1ActiveTexture, endUpBox)) {
        if (endfloor < topFloor) {
            ++endfloor;
        }
        switchendfloor(endfloor, endFloorText);
    }
    if (arrowClicked(endDownArrow, arrow2Texture, arrow2ActiveTexture, endDownBox)) {
        if (endfloor > 0) {
            --endfloor;
        }
        switchendfloor(endfloor, endFloorText);
    }
    if (buttonClicked(addButton, addBox)) {
        spawnHuman(startfloor, endfloor);
    }
    for (int k = 0; k < floorCount; ++k) {
        if (buttonClicked(floorButtons[k], callBox(k))) {
            add_to_queue(k);
        }
    }
    // A press acts once: the latch opens only when the button is seen up.
    if (!input.leftButtonDown()) {
        clicked = false;
    }
}

bool Elevator::pointerInside(const sf::IntRect& box) const {
    return mouseX >= box.left && mouseX <= box.left + box.width && mouseY >= box.top &&
           mouseY <= box.top + box.height;
}

bool Elevator::clickAccepted() {
    if (input.leftButtonDown() && !clicked) {
        clicked = true;
        return true;
    }
    return false;
}

// Keeping the texture rectangle lets the plain and the active image swap freely.
bool Elevator::arrowClicked(sf::Sprite& arrow, const sf::Texture& plain, const sf::Texture& active,
                            const sf::IntRect& box) {
    if (!pointerInside(box)) {
        arrow.setTexture(plain, false);
        return false;
    }
    arrow.setTexture(active, false);
    return clickAccepted();
}

bool Elevator::buttonClicked(sf::RectangleShape& button, const sf::IntRect& box) {
    if (!pointerInside(box)) {
        button.setFillColor(buttonColor);
        return false;
    }
    button.setFillColor(sf::Color::Yellow);
    return clickAccepted();
}

void Elevator::switchstartfloor(short floor, sf::Text& text) {
    if (floor >= 0 && floor < floorCount) {
        text.setString("Pietro poczatkowe: " + std::to_string(floor));
    }
}

void Elevator::switchendfloor(short floor, sf::Text& text) {
    if (floor >= 0 && floor < floorCount) {
        text.setString("Pietro docelowe: " + std::to_string(floor));
    }
}
