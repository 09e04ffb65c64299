/*
 * Plays scripted clicks, presses and drags against the panel's rules and reads floors, captions,
 * queue and waiting passengers through the probe. Input is entered by frame step, and runUntil
 * advances to the step where a check is due. Several tests turn on one rule: a press acts once,
 * and the button must come up before the next press counts.
 */
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

TEST(Panel, HeldPressActsOnceAndANewPressActsAgain) {
    RulesScenario s;
    s.click(1, screen::startUp);
    s.click(2, screen::endUp);
    s.click(3, screen::endUp);
    // Held from step 4 to 39, the press adds one passenger; the release at 40 lets the press at 41
    // add the second.
    s.press(4, screen::addButton);
    s.release(40, screen::addButton);
    s.press(41, screen::addButton);
    s.runUntil(39);
    ASSERT_EQ(s.probe.waiting().size(), 1u);
    s.runUntil(41);
    ASSERT_EQ(s.probe.waiting().size(), 2u);
    for (const human& h : s.probe.waiting()) {
        EXPECT_EQ(h.floor, 1);
        EXPECT_EQ(h.destination, 2);
    }
    EXPECT_EQ(s.probe.startFloor(), 1) << "adding leaves the selection alone";
    EXPECT_EQ(s.probe.endFloor(), 2);
}

TEST(Panel, PressBegunOnEmptySpaceActsWhereItIsDraggedTo) {
    RulesScenario s;
    s.press(1, screen::emptyPanel);
    s.press(5, screen::callButton(3));
    // Button 3 takes the press at step 5, so moving on to button 4 with the mouse button still
    // down queues nothing more.
    s.press(6, screen::callButton(4));
    s.runUntil(4);
    EXPECT_TRUE(s.probe.queue().empty());
    EXPECT_FALSE(s.probe.clicked());
    s.runUntil(5);
    EXPECT_EQ(s.probe.queue(), std::vector<int>{3});
    s.runUntil(10);
    EXPECT_EQ(s.probe.queue(), std::vector<int>{3});
}

TEST(Panel, LatchOpensInTheSameStepWhenTheButtonIsUpByThen) {
    RulesScenario s;
    s.click(1, screen::callButton(1));
    s.click(2, screen::callButton(5));
    s.runUntil(1);
    // Were the latch still closed after step 1, the click of step 2 would count as the same press
    // and 5 would be missing.
    EXPECT_FALSE(s.probe.clicked());
    s.runUntil(2);
    EXPECT_EQ(s.probe.queue(), (std::vector<int>{1, 5}));
}

TEST(Panel, ArrowsStayWithinTheFloorsAndRewriteTheCaption) {
    RulesScenario s;
    // Five clicks lead from 0 to 5 and the sixth changes nothing; of the seven down clicks below,
    // the last two have no effect.
    for (int i = 1; i <= 6; ++i) {
        s.click(i, screen::endUp);
    }
    s.runUntil(5);
    EXPECT_EQ(s.probe.endFloor(), 5);
    EXPECT_EQ(s.probe.endFloorText(), "Pietro docelowe: 5");
    s.runUntil(6);
    EXPECT_EQ(s.probe.endFloor(), 5);
    EXPECT_EQ(s.probe.endFloorText(), "Pietro docelowe: 5");

    for (int i = 7; i <= 13; ++i) {
        s.click(i, screen::endDown);
    }
    s.runUntil(13);
    EXPECT_EQ(s.probe.endFloor(), 0);
    EXPECT_EQ(s.probe.endFloorText(), "Pietro docelowe: 0");

    s.click(14, screen::startUp);
    s.click(15, screen::startUp);
    s.click(16, screen::startDown);
    s.runUntil(16);
    EXPECT_EQ(s.probe.startFloor(), 1);
    EXPECT_EQ(s.probe.startFloorText(), "Pietro poczatkowe: 1");
}

TEST(Panel, FloorCaptionsIgnoreValuesOutsideTheBuilding) {
    RulesScenario s;
    const struct {
        short floor;
        const char* caption;
    } cases[] = {{3, "Pietro poczatkowe: 3"},
                 {-1, "Pietro poczatkowe: 3"},
                 {6, "Pietro poczatkowe: 3"},
                 {0, "Pietro poczatkowe: 0"},
                 {5, "Pietro poczatkowe: 5"}};
    // One scenario serves all rows, so -1 and 6 must leave the caption at the 3 set before them.
    for (const auto& c : cases) {
        s.probe.switchstartfloor(c.floor);
        EXPECT_EQ(s.probe.startFloorText(), c.caption) << c.floor;
    }
}

TEST(Panel, ClicksThatChangeNothingAreStillTaken) {
    RulesScenario s;
    for (int i = 0; i < 20; ++i) {
        s.probe.spawnHuman(0, 1);
    }
    // Twenty already wait, so this click adds nobody, yet the next one still reaches button 4; the
    // second click there does not queue floor 4 twice.
    s.click(1, screen::addButton);
    s.click(2, screen::callButton(4));
    s.click(3, screen::callButton(4));
    s.runUntil(3);
    EXPECT_EQ(s.probe.waiting().size(), 20u);
    EXPECT_EQ(s.probe.queue(), std::vector<int>{4});
}

}  // namespace
