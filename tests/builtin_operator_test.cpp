#include <gtest/gtest.h>

#include "scenario.h"

namespace {

// Twelve passengers on floor 0 for floors 1 to 5, the operator on: eight fill
// the car, which leaves four behind, delivers its riders and comes back.
TEST(BuiltinOperator, FullCarWithMoreWaitingDoesNotStall) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::A);
    for (int i = 0; i < 12; ++i) {
        s.add(1 + i, 0, 1 + i % 5);
    }
    bool leftFourBehind = false;
    for (int step = 1; step <= 3000; ++step) {
        s.runUntil(step);
        leftFourBehind = leftFourBehind || (s.probe.load() == 560 && s.probe.carY() < 500 &&
                                            s.probe.waiting().size() == 4);
    }
    EXPECT_TRUE(leftFourBehind);
    EXPECT_EQ(s.probe.statistics().delivered(), 12);
    EXPECT_TRUE(s.probe.waiting().empty());
    EXPECT_TRUE(s.probe.riding().empty());
}

// Passengers everywhere, going everywhere: every one is delivered.
TEST(BuiltinOperator, DeliversEveryRiderFromEveryFloor) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::A);
    int step = 1;
    for (int start = 0; start < 6; ++start) {
        for (int destination = 0; destination < 6; destination += 2) {
            if (destination != start) {
                s.add(step, start, destination);
                step += 7;
            }
        }
    }
    int created = 0;
    for (int t = 1; t <= 4000; ++t) {
        s.runUntil(t);
        created =
            std::max(created, static_cast<int>(s.probe.statistics().delivered() +
                                               s.probe.waiting().size() + s.probe.riding().size()));
    }
    EXPECT_EQ(created, 15);
    EXPECT_EQ(s.probe.statistics().delivered(), 15);
}

// A passenger who comes to a building where nothing moves is called for in
// the tick it comes: nothing else would make the operator look again.
TEST(BuiltinOperator, APassengerWhoComesToAStillBuildingIsCalledForAtOnce) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::A);
    s.add(400, 3, 0);
    s.runUntil(399);
    EXPECT_TRUE(s.probe.queue().empty());
    s.runUntil(400);
    EXPECT_EQ(s.probe.queue(), std::vector<int>{3});
    s.runUntil(2000);
    EXPECT_EQ(s.probe.statistics().delivered(), 1);
}

TEST(BuiltinOperator, SwitchedOffMidTripItLeavesTheStopListAsItWas) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::A);
    s.add(1, 3, 0);
    s.add(2, 5, 1);
    s.add(3, 1, 4);
    // On till the car travels with floors listed, more than a tick from a floor.
    int step = 3;
    s.runUntil(step);
    const auto travelling = [&s] {
        const int y = static_cast<int>(s.probe.carY()) % 100;
        return !s.probe.queue().empty() && y != 0 && y != 4 && y != 96;
    };
    while (!travelling()) {
        s.runUntil(++step);
        ASSERT_LT(step, 1000);
    }
    const std::vector<int> listed = s.probe.queue();
    s.key(step + 1, sf::Keyboard::Key::A);
    s.add(step + 1, 2, 0);
    s.runUntil(step + 1);
    EXPECT_FALSE(s.probe.operatorOn());
    EXPECT_EQ(s.probe.queue(), listed);
    for (int later = step + 2; later < step + 300; ++later) {
        s.runUntil(later);
        ASSERT_EQ(std::count(s.probe.queue().begin(), s.probe.queue().end(), 2), 0)
            << "nobody calls floor 2 for the new passenger";
    }
}

TEST(BuiltinOperator, OffTheUserAloneCallsTheCar) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::A);
    s.key(2, sf::Keyboard::Key::A);  // on and off again
    s.add(3, 3, 0);
    s.runUntil(500);
    EXPECT_TRUE(s.probe.queue().empty());
    EXPECT_FLOAT_EQ(s.probe.carY(), 500);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
}

}  // namespace
