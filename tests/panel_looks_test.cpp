/*
 * Checks which panel control shows its active look for a pointer position. Pointer and button
 * changes are entered in a Scenario by frame step, runUntil plays them up to a step, and
 * highlighted then reads arrow textures and button colours through the probe. Whole lists are
 * compared, so a second control lit by mistake fails a case just as a missing one does.
 */
#include <gtest/gtest.h>

#include "window_scenario.h"

namespace {

// call0 to call5 must stay consecutive and in button order, because highlighted turns button k
// into Control(call0 + k).
enum Control {
    none = -1,
    startUp,
    startDown,
    endUp,
    endDown,
    addButton,
    call0,
    call1,
    call2,
    call3,
    call4,
    call5
};

// Which control shows its active look after one frame step with the pointer there.
std::vector<Control> highlighted(Scenario& s) {
    std::vector<Control> lit;
    const ElevatorProbe& p = s.probe;
    // Textures are compared by address; before the first frame step the probe returns null, which
    // matches neither active texture.
    if (p.startUpArrowTexture() == &p.arrow1Active())
        lit.push_back(startUp);
    if (p.startDownArrowTexture() == &p.arrow2Active())
        lit.push_back(startDown);
    if (p.endUpArrowTexture() == &p.arrow1Active())
        lit.push_back(endUp);
    if (p.endDownArrowTexture() == &p.arrow2Active())
        lit.push_back(endDown);
    if (p.addButtonColor() == sf::Color::Yellow)
        lit.push_back(addButton);
    for (int k = 0; k < 6; ++k) {
        if (p.callButtonColor(k) == sf::Color::Yellow)
            lit.push_back(Control(call0 + k));
    }
    return lit;
}

std::vector<Control> only(Control c) {
    return c == none ? std::vector<Control>{} : std::vector{c};
}

TEST(Panel, HitBoxesAreInclusiveAndReachOnePixelPastTheShape) {
    const struct {
        sf::Vector2i pointer;
        Control lit;
    } cases[] = {
        {{610, 60}, startUp},    {{680, 100}, startUp},   {{609, 60}, none},
        {{681, 60}, none},       {{610, 59}, none},       {{610, 101}, none},
        {{640, 105}, none},      {{640, 109}, none},      {{610, 110}, startDown},
        {{680, 150}, startDown}, {{610, 151}, none},      {{610, 180}, endUp},
        {{680, 220}, endUp},     {{610, 230}, endDown},   {{680, 270}, endDown},
        {{681, 270}, none},      {{1120, 10}, addButton}, {{1190, 80}, addButton},
        {{1191, 80}, none},      {{1190, 81}, none},      {{1119, 10}, none},
        {{645, 330}, call0},     {{690, 375}, call0},     {{691, 375}, none},
        {{712, 352}, none},      {{734, 375}, none},      {{735, 330}, call1},
        {{825, 330}, call2},     {{960, 375}, call3},     {{1005, 352}, call4},
        {{1140, 375}, call5},    {{1141, 375}, none},     {{1095, 376}, none},
        {{1095, 329}, none},     {{300, 300}, none},      {{-5, 80}, none},
        {{640, -1}, none},       {{1300, 40}, none},      {{-1000, -1000}, none},
        {{1150, 700}, none},
    };
    for (const auto& c : cases) {
        // A new scenario for each pointer keeps the look of the last case out of this one. The
        // start-up arrow, for instance, lights from x 610 to 680, while 609 and 681 light nothing.
        Scenario s;
        s.point(1, c.pointer);
        s.runUntil(1);
        EXPECT_EQ(highlighted(s), only(c.lit))
            << "pointer at (" << c.pointer.x << ", " << c.pointer.y << ")";
    }
}

TEST(Panel, LookFollowsThePointerNotTheButton) {
    Scenario s;
    s.press(1, screen::addButton);
    s.press(2, screen::emptyPanel);
    s.runUntil(1);
    EXPECT_EQ(highlighted(s), only(addButton));
    s.runUntil(2);
    EXPECT_EQ(highlighted(s), only(none));
}

TEST(Panel, PressDraggedToAnotherControlDoesNotActThere) {
    Scenario s;
    s.press(1, screen::callButton(2));
    s.press(2, screen::callButton(4));
    s.release(10, screen::callButton(4));
    s.press(11, screen::callButton(4));
    // The press of step 1 was spent on button 2, so dragging it to button 4 lights that button but
    // queues nothing until the release at 10 and the new press at 11.
    s.runUntil(9);
    EXPECT_EQ(s.probe.queue(), std::vector<int>{2});
    EXPECT_EQ(highlighted(s), only(call4));
    s.runUntil(11);
    EXPECT_EQ(s.probe.queue(), (std::vector<int>{2, 4}));
}

}  // namespace
