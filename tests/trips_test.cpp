/*
 * Plays scripted passengers and calls through the simulation and checks the car, the passengers
 * and the on-screen texts at exact steps. Each test schedules its adds and calls for steps not yet
 * run, then advances with runUntil. The probe shows the state after the last step run, while
 * carYAfter also looks back at earlier steps, so the order of the runUntil calls matters and their
 * step numbers only rise. The expected steps follow from two speeds: the car moves 4 per step
 * between floors 100 apart, floor 0 being at y 500 and floor 5 at y 0, and passengers walk 10 per
 * step.
 */
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

// The label with nobody aboard; a rider adds the destination and a comma, as in "4, ".
const std::string noRiders = "Pasazerowie windy: ";
std::string loadOf(int kg) {
    return "Obciazenie windy wynosi: " + std::to_string(kg) + " kg";
}

// One passenger from floor 2 to floor 4, followed from the click that creates
// it to the car's return to floor 0.
TEST(Trips, TypicalTrip) {
    // The second call comes only at step 120, long after the boarding, so the car's stand at floor
    // 2 and its ride to floor 4 can be checked apart.
    RulesScenario s;
    s.add(1, 2, 4);
    s.call(2, 2);
    s.call(120, 4);

    s.runUntil(1);
    ASSERT_EQ(s.probe.waiting().size(), 1u);
    // A waiting figure stands 40 below the car's y for its floor: 340 against 300 on floor 2.
    EXPECT_EQ(s.probe.waiting()[0].body.getPosition(), sf::Vector2f(10, 340));
    s.runUntil(2);
    EXPECT_FLOAT_EQ(s.carYAfter(2), 496);
    EXPECT_EQ(s.probe.direction(), 3);
    s.runUntil(44);
    EXPECT_FLOAT_EQ(s.probe.waiting()[0].body.getPosition().x, 440);
    s.runUntil(45);
    EXPECT_FLOAT_EQ(s.probe.waiting()[0].body.getPosition().x, 450);

    // Floor 2 is 200 above the start, which takes 50 steps of 4: the call at step 2 moves the car
    // in that same step, so it arrives in step 51.
    s.runUntil(51);
    EXPECT_FLOAT_EQ(s.carYAfter(50), 304);
    EXPECT_FLOAT_EQ(s.carYAfter(51), 300);
    EXPECT_EQ(s.probe.lastStop(), 2);
    EXPECT_TRUE(s.probe.queue().empty());
    EXPECT_EQ(s.probe.waiting().size(), 1u) << "boards only in the next tick";

    s.runUntil(52);
    EXPECT_TRUE(s.probe.waiting().empty());
    EXPECT_EQ(s.probe.riding().size(), 1u);
    // Each passenger counts for 70 kg.
    EXPECT_EQ(s.probe.load(), 70);
    EXPECT_EQ(s.probe.loadText(), loadOf(70));
    EXPECT_EQ(s.probe.passengersText(), "Pasazerowie windy: 4, ");
    EXPECT_EQ(s.probe.direction(), 2);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 300);

    s.runUntil(119);
    EXPECT_FLOAT_EQ(s.carYAfter(119), 300);
    s.runUntil(169);
    EXPECT_FLOAT_EQ(s.carYAfter(120), 296);
    EXPECT_FLOAT_EQ(s.carYAfter(168), 104);
    EXPECT_FLOAT_EQ(s.carYAfter(169), 100);
    EXPECT_EQ(s.probe.lastStop(), 4);

    s.runUntil(170);
    EXPECT_EQ(s.probe.riding().size(), 1u) << "waits for the pace step";
    // Riders alight only in a pace step, one in every ten: here those one past a multiple of ten,
    // such as 111, 121 and 171. The car arrived in step 169, so the rider waits two steps.
    s.runUntil(171);
    ASSERT_EQ(s.probe.leaving().size(), 1u);
    EXPECT_EQ(s.probe.leaving()[0].body.getPosition(), sf::Vector2f(440, 100));
    EXPECT_EQ(fillOf(s.probe.leaving()[0].body), sf::Color::Blue);
    EXPECT_EQ(s.probe.load(), 0);
    EXPECT_EQ(s.probe.loadText(), loadOf(0));
    EXPECT_EQ(s.probe.passengersText(), "Pasazerowie windy: 4, ") << "catches up a tick later";
    s.runUntil(172);
    EXPECT_EQ(s.probe.passengersText(), noRiders);
    EXPECT_FLOAT_EQ(s.probe.leaving()[0].body.getPosition().x, 430);
    EXPECT_EQ(s.probe.idleFrames(), 1);

    // From x 440 in step 171 the figure walks back 10 a step: it is at 10 in step 214 and is
    // removed in step 215, where it would reach 0.
    s.runUntil(214);
    EXPECT_EQ(s.probe.leaving().size(), 1u);
    s.runUntil(215);
    EXPECT_TRUE(s.probe.leaving().empty());

    s.runUntil(320);
    EXPECT_EQ(s.probe.idleFrames(), 149);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 100);
    // Idle frames count from 1 in step 172, so step 321 would be the 150th: the count starts again
    // at 0 and the target becomes floor 0. The car itself first moves in step 322.
    s.runUntil(321);
    EXPECT_EQ(s.probe.idleFrames(), 0);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 500);
    EXPECT_FLOAT_EQ(s.carYAfter(321), 100);
    s.runUntil(421);
    EXPECT_FLOAT_EQ(s.carYAfter(322), 104);
    EXPECT_FLOAT_EQ(s.carYAfter(420), 496);
    EXPECT_FLOAT_EQ(s.carYAfter(421), 500);
    EXPECT_EQ(s.probe.lastStop(), 4) << "the idle return serves no stop";
}

// The passenger is at the shaft from step 45, well before the car goes by in step 99, so only the
// missing call for floor 2 keeps it from boarding.
TEST(Trips, CarPassesAFloorThatIsNotListed) {
    RulesScenario s;
    s.add(1, 2, 5);
    s.call(50, 4);
    s.runUntil(149);
    EXPECT_FLOAT_EQ(s.carYAfter(99), 300);
    EXPECT_FLOAT_EQ(s.carYAfter(100), 296);
    EXPECT_FLOAT_EQ(s.carYAfter(149), 100);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
    EXPECT_TRUE(s.probe.riding().empty());
}

TEST(Trips, PassengerOnFloorZeroBoardsAtTheStartWithoutACall) {
    RulesScenario s;
    s.add(1, 0, 3);
    s.call(2, 3);
    s.runUntil(1);
    EXPECT_EQ(s.probe.idleFrames(), 1);
    s.runUntil(2);
    EXPECT_EQ(s.probe.idleFrames(), 0) << "a held car is not idle";
    s.runUntil(43);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
    // Added in step 1 at x 10, the figure gets to x 440 after 43 more steps and boards there, in
    // step 44, as the car is already at its floor.
    s.runUntil(44);
    EXPECT_EQ(s.probe.riding().size(), 1u);
    EXPECT_FLOAT_EQ(s.carYAfter(44), 500) << "held at floor 0 until the boarding";
    s.runUntil(45);
    EXPECT_FLOAT_EQ(s.carYAfter(45), 496);
}

// Nine passengers on floor 0, eight of them bound for 5 and one for 3, two more
// waiting on each of floors 2 and 3.
TEST(Trips, FullCarLeavesPassengersBehind) {
    // The order of the adds decides who boards: the rider for 3 comes first and seven for 5 fill
    // the other places, 8 x 70 = 560 kg, so the last one bound for 5 stays behind.
    RulesScenario s;
    int step = 1;
    s.add(step++, 0, 3);
    for (int i = 0; i < 8; ++i) {
        s.add(step++, 0, 5);
    }
    for (int i = 0; i < 2; ++i) {
        s.add(step++, 2, 0);
        s.add(step++, 3, 0);
    }
    s.runUntil(150);
    EXPECT_EQ(s.probe.load(), 560);
    EXPECT_EQ(s.probe.riding().size(), 8u);
    EXPECT_EQ(s.probe.waiting().size(), 5u);
    EXPECT_EQ(s.probe.waiting()[0].body.getPosition(), sf::Vector2f(450, 540))
        << "the ninth waits at the shaft";

    s.call(151, 2);
    s.call(152, 3);
    s.call(153, 5);
    // The car leaves in step 151, is level with floor 2 in step 200 and with floor 3 in step 225.
    // By step 240 the pace step 231 has let the rider for 3 out and the car has gone on.
    s.runUntil(240);
    EXPECT_EQ(s.stepsEndedAt(300), 1) << "the full car passes listed floor 2";
    EXPECT_GT(s.stepsEndedAt(200), 1) << "it halts for the rider bound for 3";
    EXPECT_LT(s.probe.carY(), 200);
    EXPECT_EQ(s.probe.lastStop(), 3);
    EXPECT_EQ(s.probe.load(), 560) << "one waiting on floor 3 took the freed place";
    EXPECT_EQ(s.probe.riding().size(), 8u);
    EXPECT_EQ(s.probe.leaving().size(), 1u);
    int waitingAt[6] = {};
    for (const human& h : s.probe.waiting()) {
        ++waitingAt[h.floor];
    }
    EXPECT_EQ(waitingAt[0], 1);
    EXPECT_EQ(waitingAt[2], 2);
    EXPECT_EQ(waitingAt[3], 1);
    s.runUntil(400);
    EXPECT_FLOAT_EQ(s.probe.carY(), 0);
    EXPECT_TRUE(s.probe.queue().empty());
}

// Both are aboard before the call at step 60, and the car arrives in step 109. The pace steps 111
// and 121 let out one rider each; by step 121 the first has walked ten steps, from x 440 to 340.
TEST(Trips, RidersForOneFloorAlightTenTicksApart) {
    RulesScenario s;
    s.add(1, 0, 2);
    s.add(2, 0, 2);
    s.call(60, 2);
    s.runUntil(50);
    EXPECT_EQ(s.probe.riding().size(), 2u);
    s.runUntil(109);
    EXPECT_FLOAT_EQ(s.carYAfter(109), 300);
    s.runUntil(110);
    EXPECT_EQ(s.probe.loadText(), loadOf(140));
    s.runUntil(111);
    EXPECT_EQ(s.probe.loadText(), loadOf(70));
    s.runUntil(120);
    EXPECT_EQ(s.probe.leaving().size(), 1u);
    EXPECT_EQ(s.probe.loadText(), loadOf(70));
    s.runUntil(121);
    EXPECT_EQ(s.probe.loadText(), loadOf(0));
    ASSERT_EQ(s.probe.leaving().size(), 2u);
    EXPECT_FLOAT_EQ(s.probe.leaving()[0].body.getPosition().x, 340);
    EXPECT_FLOAT_EQ(s.probe.leaving()[1].body.getPosition().x, 440);
}

// The rider for floor 3 gets out while the car passes only if the car is level
// with floor 3 in a pace step.
TEST(Trips, RiderAlightsInPassingOnlyInAPaceStep) {
    const struct {
        int sentIn;
        int levelWithThree;
        bool alights;
    } cases[] = {{67, 141, true}, {66, 140, false}};
    for (const auto& c : cases) {
        RulesScenario s;
        s.add(1, 0, 3);
        s.call(c.sentIn, 5);
        s.runUntil(c.levelWithThree + 1);
        EXPECT_FLOAT_EQ(s.carYAfter(c.levelWithThree), 200) << c.sentIn;
        EXPECT_FLOAT_EQ(s.carYAfter(c.levelWithThree + 1), 196) << "never halts, " << c.sentIn;
        EXPECT_EQ(s.probe.leaving().size(), c.alights ? 1u : 0u) << c.sentIn;
        s.runUntil(300);
        EXPECT_FLOAT_EQ(s.probe.carY(), 0) << "went on to floor 5, " << c.sentIn;
        EXPECT_EQ(s.probe.riding().size(), c.alights ? 0u : 1u) << c.sentIn;
    }
}

// A passenger on floor 0 boards without a call only while floor 0 is the last stop. After the idle
// return from floor 3 the last stop is still 3, so the car standing at floor 0 takes nobody until
// floor 0 is called.
TEST(Trips, IdleReturnKeepsTheLastStop) {
    RulesScenario s;
    s.call(1, 3);
    s.add(310, 0, 2);
    s.call(400, 0);
    s.runUntil(75);
    EXPECT_FLOAT_EQ(s.carYAfter(75), 200);
    EXPECT_EQ(s.probe.idleFrames(), 0) << "a travelling car is not idle";
    s.runUntil(76);
    EXPECT_EQ(s.probe.idleFrames(), 1);
    s.runUntil(224);
    EXPECT_EQ(s.probe.idleFrames(), 149);
    s.runUntil(225);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 500);
    s.runUntil(300);
    EXPECT_FLOAT_EQ(s.carYAfter(300), 500);
    EXPECT_EQ(s.probe.lastStop(), 3);
    s.runUntil(399);
    ASSERT_EQ(s.probe.waiting().size(), 1u);
    EXPECT_FLOAT_EQ(s.probe.waiting()[0].body.getPosition().x, 450) << "waits at the shaft";
    s.runUntil(400);
    EXPECT_EQ(s.probe.lastStop(), 0);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
    s.runUntil(401);
    EXPECT_EQ(s.probe.riding().size(), 1u);
}

TEST(Trips, IdleReturnWaitsForAPassengerWalkingInOnTheLastStop) {
    RulesScenario s;
    s.call(1, 2);
    // The passenger appears while the car still stands at floor 2 and gets to x 440 in step 233,
    // 43 steps later. The idle return is due from step 200 but the car starts down only in step
    // 234.
    s.add(190, 2, 5);
    s.runUntil(200);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 500);
    s.runUntil(233);
    EXPECT_FLOAT_EQ(s.carYAfter(233), 300) << "held while the passenger walks in";
    EXPECT_EQ(s.probe.riding().size(), 1u);
    s.runUntil(283);
    EXPECT_FLOAT_EQ(s.carYAfter(234), 304);
    EXPECT_FLOAT_EQ(s.carYAfter(283), 500);
    EXPECT_EQ(s.probe.riding().size(), 1u) << "carried down, still bound for 5";
}

TEST(Trips, CallingTheFloorWhereTheEmptyCarStands) {
    RulesScenario s;
    s.call(1, 2);
    // The car has stood at floor 2 since step 50, and step 60 is too early for the idle return, so
    // the one step down and back comes from the call alone.
    s.call(60, 2);
    s.runUntil(59);
    EXPECT_FLOAT_EQ(s.carYAfter(59), 300);
    s.runUntil(61);
    EXPECT_FLOAT_EQ(s.carYAfter(60), 304) << "the target was floor 0 for a tick";
    EXPECT_FLOAT_EQ(s.carYAfter(61), 300);
    EXPECT_TRUE(s.probe.queue().empty());

    RulesScenario ground;
    ground.call(1, 0);
    ground.runUntil(2);
    // With the car already at floor 0, the call is served with no movement: both steps end at y
    // 500.
    EXPECT_EQ(ground.stepsEndedAt(500), 2);
    EXPECT_EQ(ground.probe.lastStop(), 0);
    EXPECT_TRUE(ground.probe.queue().empty());
}

TEST(Trips, TheTargetFollowsNewStopsOnTheSameSide) {
    RulesScenario s;
    s.call(1, 1);
    s.call(2, 4);
    s.call(3, 0);  // below the car: served after 4
    s.runUntil(3);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 100);
    // Floor 1 is served on the way to 4 without costing a step when nobody boards or alights: 25
    // steps to floor 1, then 75 more to floor 4, which is reached in step 100.
    s.runUntil(25);
    EXPECT_FLOAT_EQ(s.carYAfter(25), 400);
    EXPECT_EQ(s.probe.lastStop(), 1);
    s.runUntil(100);
    EXPECT_FLOAT_EQ(s.carYAfter(100), 100);
    // Only the stop below is left, and the car turns at once: 400 down at 4 a step ends in step
    // 200.
    EXPECT_EQ(s.probe.queue(), std::vector<int>{0});
    s.runUntil(200);
    EXPECT_FLOAT_EQ(s.carYAfter(200), 500);
    EXPECT_EQ(s.probe.lastStop(), 0);
}

}  // namespace
