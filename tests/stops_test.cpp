/*
 * Places the car, the stop list, the direction and the passengers by hand through the probe, then
 * calls one rule at a time, so a result depends only on the values set before it. Heights grow
 * downwards: a floor lies at y 500 - 100 * floor, so floor 0 is at 500 and floor 5 at 0. Each test
 * gets a new fixture, but the cases of a table share it, so each case first overwrites what it
 * depends on.
 */
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

// A simulator whose state the tests set by hand; no frame step runs.
class StopList : public ::testing::Test, protected ModelSim {
  protected:
    human passenger(int floor, int destination) {
        human h;
        h.floor = floor;
        h.destination = destination;
        return h;
    }
};

TEST_F(StopList, AddKeepsTheFirstRequestAndDropsRepeats) {
    const struct {
        std::vector<int> presses;
        std::vector<int> list;
    } cases[] = {
        {{3, 3}, {3}},
        {{5, 1, 5}, {5, 1}},
        {{0, 1, 2, 3, 4, 5, 0, 5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        probe.setQueue({});
        for (int floor : c.presses) {
            probe.add_to_queue(floor);
        }
        EXPECT_EQ(probe.queue(), c.list);
    }
}

TEST_F(StopList, RemoveKeepsOrderAndRecordsTheLastStop) {
    probe.setQueue({5, 2, 0});
    probe.remove_from_queue(2);
    EXPECT_EQ(probe.queue(), (std::vector<int>{5, 0}));
    EXPECT_EQ(probe.lastStop(), 2);

    // Removing a floor that is not listed must change nothing, the last stop included, or the car
    // would seem to have served floor 4.
    probe.remove_from_queue(4);  // not listed
    EXPECT_EQ(probe.queue(), (std::vector<int>{5, 0}));
    EXPECT_EQ(probe.lastStop(), 2);
}

TEST_F(StopList, PositioningHeadsForTheFarthestStopOnTheOldestRequestsSide) {
    const struct {
        float carY;
        std::vector<int> list;
        float target;
    } cases[] = {
        {300, {4, 1, 5}, 0},                   // oldest above: the highest stop
        {300, {1, 4}, 400},                    // oldest below: the lowest stop
        {0, {3, 0}, 500},    {300, {2}, 500},  // only the floor it stands at: floor 0, not 300
        {296, {2}, 300},                       // just above floor 2, which lies below
        {296, {2, 0}, 500},  {500, {5}, 0},
    };
    for (const auto& c : cases) {
        probe.setCarY(c.carY);
        probe.setQueue(c.list);
        // The call below leaves the direction at 2, so without this reset a later case could pass
        // on the value left by the one before.
        probe.setDirection(Model::Direction::standing);
        // No floor lies at -1, so a target that was never written fails the comparison.
        float target = -1;
        probe.positioning(target);
        EXPECT_FLOAT_EQ(target, c.target) << "car at " << c.carY;
        EXPECT_EQ(probe.direction(), 2) << "car at " << c.carY;
    }
}

// The list is never filled here: the test relies on a new fixture starting with an empty one. Two
// different targets show that the value is kept and not replaced by a fixed one.
TEST_F(StopList, PositioningWithAnEmptyListKeepsTheTarget) {
    for (float kept : {500.0f, 300.0f}) {
        probe.setDirection(Model::Direction::standing);
        float target = kept;
        probe.positioning(target);
        EXPECT_FLOAT_EQ(target, kept);
        EXPECT_EQ(probe.direction(), 4);
    }
}

TEST_F(StopList, FloorTestsHoldOnlyExactlyLevelWithTheFloor) {
    // The rider is bound for floor 3, at y 200, so being 4 pixels off on either side already means
    // not level. Nobody waits yet, which makes canMove the plain opposite of outers.
    probe.editRiding() = {passenger(0, 3)};
    const struct {
        float carY;
        bool riderOut;
    } cases[] = {{200, true}, {204, false}, {196, false}, {500, false}};
    for (const auto& c : cases) {
        probe.setCarY(c.carY);
        EXPECT_EQ(probe.outers(), c.riderOut) << c.carY;
        EXPECT_EQ(probe.canMove(), !c.riderOut) << c.carY;
    }

    probe.editRiding().clear();
    probe.editWaiting() = {passenger(2, 5)};  // still walking in counts too
    probe.setCarY(300);
    // A waiting passenger on the car's floor holds the car, while outers looks at riders only and
    // stays false. At y 400, floor 1, nobody has business and the car may go.
    EXPECT_FALSE(probe.canMove());
    EXPECT_FALSE(probe.outers());
    probe.setCarY(400);
    EXPECT_TRUE(probe.canMove());
}

TEST_F(StopList, LastServedFloorHoldsTheCar) {
    const struct {
        float carY;
        int lastStop;
        bool holds;
    } cases[] = {
        {500, -1, true},                    // the start counts as served floor 0
        {300, -1, false}, {500, 3, false},  // back at floor 0 after serving 3
        {200, 3, true},   {204, 3, false}, {500, 0, true},
    };
    for (const auto& c : cases) {
        probe.setCarY(c.carY);
        // The last stop is written straight through the returned reference, without a removal from
        // the list. With 3 stored, only y 200 holds the car; 204 does not.
        probe.lastStop() = c.lastStop;
        EXPECT_EQ(probe.q_condition(), c.holds) << c.carY << ", lastStop " << c.lastStop;
    }
}

}  // namespace
