/*
 * Moves passengers through the model's three lists, waiting, riding and leaving, by calling its
 * steps directly, without scripted input. Boarding and alighting depend on the car standing
 * exactly level with a floor, at y = 500 - 100 * floor, so 300 is floor 2 and 100 is floor 4.
 * Moves between the lists must keep the load, its caption and the order of the lists in agreement.
 */
#include <gtest/gtest.h>

#include "scenario.h"

namespace {

class Passengers : public ::testing::Test, protected ModelSim {};

TEST_F(Passengers, CreatedRedAtTheLeftEdgeOfTheirFloor) {
    for (int floor = 0; floor < 6; ++floor) {
        probe.spawnHuman(floor, 5 - floor);
        const human& h = probe.waiting().back();
        EXPECT_EQ(h.floor, floor);
        EXPECT_EQ(h.destination, 5 - floor);
        // Passengers are placed 40 below the car's level: floor 2 gives 340, where the car is
        // level at 300.
        EXPECT_EQ(h.body.getPosition(), sf::Vector2f(0, 540 - 100 * floor)) << floor;
        EXPECT_EQ(fillOf(h.body), sf::Color::Red);
    }
}

TEST_F(Passengers, AtMostTwentyWaitOverAllFloors) {
    for (int i = 0; i < 19; ++i) {
        probe.spawnHuman(i % 6, 0);
    }
    probe.editRiding().resize(3);  // riders do not count
    // The twentieth passenger gets in although start and destination are the same; the
    // twenty-first, for floor 3, is dropped, so the last one still has floor 2.
    probe.spawnHuman(2, 2);
    EXPECT_EQ(probe.waiting().size(), 20u);
    probe.spawnHuman(3, 1);
    EXPECT_EQ(probe.waiting().size(), 20u);
    EXPECT_EQ(probe.waiting().back().floor, 2);
}

TEST_F(Passengers, BoardingOnlyLevelWithTheirFloor) {
    probe.spawnHuman(2, 4);
    // 296 is four pixels away from floor 2's level, and 400 is level with floor 1.
    for (float y : {296.0f, 400.0f}) {
        probe.setCarY(y);
        probe.human_entering(0);
        EXPECT_EQ(probe.waiting().size(), 1u) << y;
        EXPECT_EQ(probe.load(), 0) << y;
        EXPECT_EQ(probe.loadText(), "Obciazenie windy wynosi: 0 kg") << y;
    }
    probe.setCarY(300);
    probe.human_entering(0);
    EXPECT_TRUE(probe.waiting().empty());
    ASSERT_EQ(probe.riding().size(), 1u);
    EXPECT_EQ(probe.load(), 70);
    EXPECT_EQ(probe.loadText(), "Obciazenie windy wynosi: 70 kg");
}

TEST_F(Passengers, MovesKeepTheOrderOfArrival) {
    probe.setCarY(300);
    probe.spawnHuman(2, 4);  // A
    probe.spawnHuman(1, 0);  // elsewhere
    probe.spawnHuman(2, 5);  // B
    // B leaves the list from index 2, so A is still at index 0 for the next call. Riders stand in
    // boarding order, B before A.
    probe.human_entering(2);
    probe.human_entering(0);
    ASSERT_EQ(probe.waiting().size(), 1u);
    EXPECT_EQ(probe.waiting()[0].floor, 1);
    ASSERT_EQ(probe.riding().size(), 2u);
    EXPECT_EQ(probe.riding()[0].destination, 5);
    EXPECT_EQ(probe.riding()[1].destination, 4);
    EXPECT_EQ(probe.load(), 140);
    EXPECT_EQ(probe.loadText(), "Obciazenie windy wynosi: 140 kg");

    probe.setCarY(100);
    probe.human_escaping(1);
    ASSERT_EQ(probe.leaving().size(), 1u);
    const human& out = probe.leaving()[0];
    EXPECT_EQ(out.body.getPosition(), sf::Vector2f(440, 100));
    EXPECT_EQ(fillOf(out.body), sf::Color::Blue);
    ASSERT_EQ(probe.riding().size(), 1u);
    EXPECT_EQ(probe.riding()[0].destination, 5);
    EXPECT_EQ(probe.load(), 70);
    EXPECT_EQ(probe.loadText(), "Obciazenie windy wynosi: 70 kg");
    // A passenger who gets out sets the counter to 100; a refused one sets it to 0, as the next
    // test shows.
    EXPECT_EQ(probe.exitTimer(), 100);
}

TEST_F(Passengers, RefusedAlightingOnlyResetsThePaceCounter) {
    probe.setCarY(300);
    probe.spawnHuman(2, 4);
    probe.human_entering(0);
    for (float y : {300.0f, 104.0f}) {  // wrong floor, and between floors
        probe.setCarY(y);
        probe.exitTimer() = 7;
        probe.human_escaping(0);
        EXPECT_EQ(probe.exitTimer(), 0) << y;
        EXPECT_EQ(probe.riding().size(), 1u) << y;
        EXPECT_TRUE(probe.leaving().empty()) << y;
        EXPECT_EQ(probe.load(), 70) << y;
        EXPECT_EQ(probe.loadText(), "Obciazenie windy wynosi: 70 kg") << y;
    }
}

TEST_F(Passengers, SameFloorPassengerBoardsAndCanAlightAtOnce) {
    probe.setCarY(200);
    probe.spawnHuman(3, 3);
    probe.human_entering(0);
    ASSERT_EQ(probe.riding().size(), 1u);
    probe.human_escaping(0);
    EXPECT_EQ(probe.leaving().size(), 1u);
    EXPECT_EQ(probe.load(), 0);
}

TEST_F(Passengers, DeleteErasesOnlyThatLeaver) {
    probe.editLeaving().resize(3);
    probe.editLeaving()[0].destination = 1;
    probe.editLeaving()[2].destination = 3;
    probe.human_delete(1);
    ASSERT_EQ(probe.leaving().size(), 2u);
    // The last leaver has moved up from index 2 to 1, which shows that the middle one was erased.
    EXPECT_EQ(probe.leaving()[1].destination, 3);
}

// Builds a passenger from the two values the cases vary, floor and x; y is 0 for all of them.
human at(int floor, float x) {
    human h;
    h.floor = floor;
    h.body.setPosition(x, 0);
    return h;
}

TEST(HumanColission, OnlyAnEarlierPassengerOfTheFloorWithinSixtyPixelsBlocks) {
    const struct {
        const char* what;
        std::vector<human> list;
        int index;
        bool blocked;
    } cases[] = {
        {"60 behind", {at(1, 450), at(1, 390)}, 1, true},
        {"70 behind", {at(1, 450), at(1, 380)}, 1, false},
        {"the earlier one", {at(1, 450), at(1, 390)}, 0, false},
        {"other floor", {at(1, 10), at(2, 0)}, 1, false},
        {"third behind two", {at(1, 450), at(1, 390), at(1, 330)}, 2, true},
        {"third far behind", {at(1, 450), at(1, 390), at(1, 320)}, 2, false},
        {"any earlier counts", {at(1, 30), at(1, 450), at(1, 0)}, 2, true},
    };
    // 450 and 390 are 60 apart and block; 450 and 380 are 70 apart and do not. In the last case
    // the passenger at 30 blocks the one at 0, although the one between them in the list is 450
    // away.
    for (const auto& c : cases) {
        EXPECT_EQ(humanColission(c.list, c.index), c.blocked) << c.what;
    }
}

}  // namespace
