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

const sf::IntRect addBox = hitBox(addButtonPosition, addButtonSize);

sf::IntRect callBox(int floor) {
    return hitBox(callButtonPosition(floor), callButtonSize);
}

// Out-of-range values leave the caption as it was.
void showFloorCaption(sf::Text& text, const std::string& label, short floor) {
    if (floor >= 0 && floor < floorCount) {
        text.setString(label + std::to_string(floor));
    }
}

}  // namespace

std::array<Elevator::Arrow, 4> Elevator::arrows() {
    return {{
        {startUpArrow, arrow1Texture, arrow1ActiveTexture, startUpArrowPosition, startfloor, 1,
         &Elevator::switchstartfloor, startFloorText},
        {startDownArrow, arrow2Texture, arrow2ActiveTexture, startDownArrowPosition, startfloor, -1,
         &Elevator::switchstartfloor, startFloorText},
        {endUpArrow, arrow1Texture, arrow1ActiveTexture, endUpArrowPosition, endfloor, 1,
         &Elevator::switchendfloor, endFloorText},
        {endDownArrow, arrow2Texture, arrow2ActiveTexture, endDownArrowPosition, endfloor, -1,
         &Elevator::switchendfloor, endFloorText},
    }};
}

void Elevator::handlePanel() {
    // The caption is rewritten on every accepted click, also at the top or
    // bottom floor, where the selection stays.
    for (const Arrow& arrow : arrows()) {
        if (arrowClicked(arrow)) {
            const int next = arrow.floor + arrow.step;
            if (next >= 0 && next <= topFloor) {
                arrow.floor = static_cast<short>(next);
            }
            (this->*arrow.showFloor)(arrow.floor, arrow.caption);
        }
    }
    if (buttonClicked(addButton, addBox)) {
        spawnHuman(startfloor, endfloor);
    }
    for (int k = 0; k < floorCount; ++k) {
        if (buttonClicked(floorButtons[k], callBox(k))) {
            add_to_queue(k);
        }
    }
    // A press acts once: the latch opens only when the button is seen up,
    // as it is once the focus has gone.
    if (!leftButtonDown()) {
        clicked = false;
    }
}

bool Elevator::pointerInside(const sf::IntRect& box) const {
    return mouseX >= box.left && mouseX <= box.left + box.width && mouseY >= box.top &&
           mouseY <= box.top + box.height;
}

bool Elevator::clickAccepted() {
    if (leftButtonDown() && !clicked) {
        clicked = true;
        return true;
    }
    return false;
}

// Keeping the texture rectangle lets the plain and the active image swap freely.
bool Elevator::arrowClicked(const Arrow& arrow) {
    const sf::IntRect box = hitBox(arrow.position, arrowReach);
    if (!pointerInside(box)) {
        arrow.sprite.setTexture(arrow.plain, false);
        return false;
    }
    arrow.sprite.setTexture(arrow.active, false);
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
    showFloorCaption(text, "Pietro poczatkowe: ", floor);
}

void Elevator::switchendfloor(short floor, sf::Text& text) {
    showFloorCaption(text, "Pietro docelowe: ", floor);
}
