// The control panel's rules: hover looks, the click latch and the actions of
// the arrows, the add button and the call buttons.

#include <string>

#include "base/enum_table.h"
#include "base/layout.h"
#include "model/model.h"

using namespace layout;

namespace {

// Hit boxes are inclusive at both ends, so they reach one pixel past the
// drawn shape: `reach` is the box's width and height minus one.
sf::Vector2i corner(sf::Vector2f position) {
    return {static_cast<int>(position.x), static_cast<int>(position.y)};
}

const sf::Vector2i buttonReach(addButtonSize);
const sf::Vector2i callReach(callButtonSize);

// Out-of-range values leave the caption as it was.
void showFloor(short& shown, short floor) {
    if (floor >= 0 && floor < floorCount) {
        shown = floor;
    }
}

}  // namespace

const std::array<Model::Arrow, Model::arrowCount> Model::arrows = tableOf<arrowCount, Arrow>({
    {startUp, startUpArrowPosition, true, 1},
    {startDown, startDownArrowPosition, true, -1},
    {endUp, endUpArrowPosition, false, 1},
    {endDown, endDownArrowPosition, false, -1},
});

void Model::handlePanel() {
    // With the button up at every read and the pointer where it was, no
    // click can be taken and every look stays: a batch, or a user who only
    // watches, steps past the hit tests.
    const bool buttonUp = !frame.focus || (!frame.leftFirst && !frame.leftLater);
    if (buttonUp && panelSeenAt && *panelSeenAt == mousePosition) {
        clicked = false;
        return;
    }
    panelSeenAt = mousePosition;
    // The caption is rewritten on every accepted click, also at the top or
    // bottom floor, where the selection stays.
    for (const Arrow& arrow : arrows) {
        if (arrowClicked(arrow)) {
            short& floor = arrow.movesStart ? startfloor : endfloor;
            const int next = floor + arrow.step;
            if (next >= 0 && next <= topFloor) {
                floor = static_cast<short>(next);
            }
            if (arrow.movesStart) {
                switchstartfloor(floor);
            } else {
                switchendfloor(floor);
            }
        }
    }
    if (buttonClicked(addLit, corner(addButtonPosition), buttonReach)) {
        spawnHuman(startfloor, endfloor);
    }
    for (int k = 0; k < floorCount; ++k) {
        if (buttonClicked(callLit[static_cast<std::size_t>(k)], corner(callButtonPosition(k)),
                          callReach)) {
            add_to_queue(k);
        }
    }
    // A press acts once: the latch opens only when the button is seen up,
    // as it is once the focus has gone.
    if (!leftButtonDown()) {
        clicked = false;
    }
}

bool Model::pointerInside(const sf::Vector2i& corner, const sf::Vector2i& reach) const {
    return mouseX >= corner.x && mouseX <= corner.x + reach.x && mouseY >= corner.y &&
           mouseY <= corner.y + reach.y;
}

bool Model::clickAccepted() {
    if (leftButtonDown() && !clicked) {
        clicked = true;
        return true;
    }
    return false;
}

bool Model::arrowClicked(const Arrow& arrow) {
    ArrowLook& look = arrowLooks[arrow.which];
    if (!pointerInside(corner(arrow.position), arrowReach)) {
        look = ArrowLook::plain;
        return false;
    }
    look = ArrowLook::active;
    return clickAccepted();
}

bool Model::buttonClicked(bool& lit, const sf::Vector2i& corner, const sf::Vector2i& reach) {
    lit = pointerInside(corner, reach);
    return lit && clickAccepted();
}

// The panel's caption operations are members of the simulation by their given names.
// cppcheck-suppress functionStatic
void Model::switchstartfloor(short floor) {
    showFloor(shown.startFloor, floor);
}

void Model::switchendfloor(short floor) {
    showFloor(shown.endFloor, floor);
}
