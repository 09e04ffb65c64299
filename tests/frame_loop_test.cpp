#include <gtest/gtest.h>

#include "scenario.h"

namespace {

sf::Event eventOf(sf::Event::EventType type) {
    sf::Event e{};
    e.type = type;
    return e;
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

TEST(FrameLoop, CloseRequestActsInTheFrameStepThatTakesIt) {
    for (int ahead : {0, 1, 5}) {
        Scenario s;
        for (int i = 0; i < ahead; ++i) {
            s.input.queueEvent(eventOf(i % 2 == 0 ? sf::Event::KeyPressed : sf::Event::MouseMoved));
        }
        s.input.queueEvent(eventOf(sf::Event::Closed));
        s.runUntil(ahead);
        EXPECT_TRUE(s.sim.running()) << ahead << " events ahead";
        s.runUntil(ahead + 1);
        EXPECT_FALSE(s.sim.running()) << ahead << " events ahead";
    }
}

TEST(FrameLoop, OtherEventsDoNothingButEscapeIsStillRead) {
    Scenario s;
    for (auto type : {sf::Event::KeyPressed, sf::Event::MouseButtonPressed, sf::Event::Resized,
                      sf::Event::LostFocus}) {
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
