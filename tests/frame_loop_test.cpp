#include <gtest/gtest.h>

#include "window_scenario.h"

namespace {

WindowEvent eventOf(WindowEvent::Type type) {
    return {type, sf::Keyboard::Key::Unknown};
}

TEST(FrameLoop, NothingPendingAndEscapeUpKeepsTheWindowOpen) {
    Scenario s;
    s.runUntil(20);
    EXPECT_TRUE(s.sim.running());
}

TEST(FrameLoop, EscapeHeldClosesInThatFrameStep) {
    Scenario s;
    s.input.from(4, {screen::outside, false, true});
    s.runUntil(3);
    EXPECT_TRUE(s.sim.running());
    s.runUntil(4);
    EXPECT_FALSE(s.sim.running());
}

// Each frame step takes the first close request or key press waiting and
// drops what lies before it, so only key presses ahead delay a close request:
// one frame step each, as two keys pressed together act in two steps.
TEST(FrameLoop, CloseRequestActsInTheFrameStepThatTakesIt) {
    using Type = WindowEvent::Type;
    const auto motions = [](int n) { return std::vector<Type>(n, WindowEvent::mouseMoved); };
    const auto join = [](std::vector<std::vector<Type>> parts) {
        std::vector<Type> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const Type key = WindowEvent::keyPressed;
    const struct {
        const char* what;
        std::vector<Type> ahead;
        int closesIn;
    } cases[] = {
        {"nothing ahead", {}, 1},
        {"a key press", {key}, 2},
        {"300 pointer motions", motions(300), 1},
        {"focus, text, key release, wheel, resize", std::vector<Type>(6, WindowEvent::other), 1},
        {"keys among motions",
         {key, WindowEvent::mouseMoved, key, WindowEvent::mouseMoved, key},
         4},
        {"motions, a key, motions", join({motions(300), {key}, motions(300)}), 2},
    };
    for (const auto& c : cases) {
        Scenario s;
        for (Type type : c.ahead) {
            s.input.queueEvent(eventOf(type));
        }
        s.input.queueEvent(eventOf(WindowEvent::closed));
        s.runUntil(c.closesIn - 1);
        EXPECT_TRUE(s.sim.running()) << c.what;
        s.runUntil(c.closesIn);
        EXPECT_FALSE(s.sim.running()) << c.what;
    }
}

TEST(FrameLoop, AKeyActsInTheStepThatTakesItHoweverMuchThePointerMoved) {
    Scenario s;
    s.runUntil(4);
    for (int i = 0; i < 300; ++i) {
        s.input.queueEvent(eventOf(WindowEvent::mouseMoved));
    }
    s.input.queueEvent({WindowEvent::keyPressed, sf::Keyboard::Key::Space});
    s.runUntil(5);
    EXPECT_TRUE(s.probe.clock().paused());
    EXPECT_EQ(s.probe.ticks(), 4);
}

// Without the focus the button and Escape belong to another window: nothing
// is added and the program runs on; with the focus back, both count again.
TEST(FrameLoop, ButtonAndEscapeCountOnlyWithTheFocus) {
    Scenario s;
    const sf::Vector2i add = screen::addButton.centre();
    s.input.from(12, {screen::outside, false, true, false});  // Escape held elsewhere
    s.input.from(20, {add, true, true, false});
    s.input.from(21, {add, false, false, false});
    s.runUntil(30);
    EXPECT_TRUE(s.sim.running());
    EXPECT_TRUE(s.probe.waiting().empty());

    s.click(31, screen::addButton);  // the focus is back
    s.runUntil(31);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
    s.input.from(40, {screen::outside, false, true});
    s.runUntil(39);
    EXPECT_TRUE(s.sim.running());
    s.runUntil(40);
    EXPECT_FALSE(s.sim.running());
}

// A press of the left button among the events a step reads counts as the
// button down at its first read: a click pressed and released between two
// frames adds its passenger once, and a press that goes on counts once too.
TEST(FrameLoop, AClickShorterThanAFrameCountsOnce) {
    const sf::Vector2i add = screen::addButton.centre();
    const struct {
        const char* what;
        bool pressEvent;  // a left-button press queued before step 1
        bool keyAhead;    // behind a key press, so that step 1 does not read it
        bool held;        // the button still down through step 5
        std::size_t afterStep1, afterStep6;
    } cases[] = {
        {"nothing pressed", false, false, false, 0, 0},
        {"pressed and released between frames", true, false, false, 1, 1},
        {"pressed and held", true, false, true, 1, 1},
        {"behind a key, so read a step later", true, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.input.from(1, {add, c.held, false});
        s.input.from(6, {add, false, false});
        if (c.keyAhead) {
            s.input.queueEvent({WindowEvent::keyPressed, sf::Keyboard::Key::Z});
        }
        if (c.pressEvent) {
            s.input.queueEvent(eventOf(WindowEvent::leftPressed));
        }
        s.runUntil(1);
        EXPECT_EQ(s.probe.waiting().size(), c.afterStep1) << c.what;
        s.runUntil(6);
        EXPECT_EQ(s.probe.waiting().size(), c.afterStep6) << c.what;
    }
}

// The focus leaving with the button held opens the latch as a release would,
// so the next press after the focus returns acts.
TEST(FrameLoop, LosingTheFocusWithTheButtonHeldReleasesTheLatch) {
    Scenario s;
    const sf::Vector2i add = screen::addButton.centre();
    s.press(1, add);
    s.input.from(3, {add, true, false, false});
    s.input.from(5, {add, true});
    s.runUntil(2);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
    EXPECT_TRUE(s.probe.clicked());
    s.runUntil(4);
    EXPECT_FALSE(s.probe.clicked());
    s.runUntil(5);
    EXPECT_EQ(s.probe.waiting().size(), 2u) << "the held button counts again with the focus";
}

TEST(FrameLoop, OtherEventsDoNothingButEscapeIsStillRead) {
    Scenario s;
    // A key press, and a button press, a resize and the focus lost, which
    // the frame step sees as other events.
    for (auto type :
         {WindowEvent::keyPressed, WindowEvent::other, WindowEvent::other, WindowEvent::other}) {
        s.input.queueEvent(eventOf(type));
    }
    s.runUntil(3);
    EXPECT_TRUE(s.sim.running());
    s.input.from(4, {screen::outside, false, true});
    s.runUntil(4);
    EXPECT_FALSE(s.sim.running()) << "Escape read in a step that took a key press event";
}

TEST(FrameLoop, ClosingFrameStepStillHandlesThePanelAndTicks) {
    Scenario s;
    s.runUntil(1);
    s.input.from(2, {screen::call3.centre(), true, true});
    s.runUntil(2);
    EXPECT_FALSE(s.sim.running());
    EXPECT_EQ(s.probe.queue(), std::vector<int>{3});
    EXPECT_FLOAT_EQ(s.probe.carY(), 496);
}

}  // namespace
