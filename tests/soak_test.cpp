// Half a million frame steps of a person doing anything with the pointer and
// the left button (never Escape), with every invariant of the simulation
// checked after every step. ELEVATOR_SOAK_SEED and ELEVATOR_SOAK_STEPS replay
// or lengthen a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "invariants.h"
#include "probe.h"
#include "screen.h"

namespace {

long envOr(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

// Pointer and button change at random moments; the pointer lands inside a
// control most of the time, else between controls or outside the window.
class RandomInput final : public Input {
  public:
    explicit RandomInput(unsigned seed) : random(seed) {}

    sf::Vector2i pointer(const sf::Window& /*window*/) override {
        if (chance(0.2)) {
            position = randomPoint();
        }
        if (chance(0.3)) {
            down = chance(0.5);
        }
        return position;
    }
    bool leftButtonDown() override { return down; }
    bool escapeDown() override { return false; }
    bool pollEvent(sf::Window& /*window*/, sf::Event& /*event*/) override { return false; }

    sf::Vector2i position{-50, -50};
    bool down = false;

  private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    sf::Vector2i randomPoint() {
        const int pick = between(0, 99);
        screen::Box box = screen::addButton;
        if (pick < 35) {
            box = screen::addButton;
        } else if (pick < 65) {
            box = screen::callButton(between(0, 5));
        } else if (pick < 80) {
            box = screen::controls[between(0, 3)];  // an arrow
        } else if (pick < 92) {
            box = {"anywhere, gaps between controls included", 0, 0, 1199, 599};
        } else {
            return {between(-3000, 4000), chance(0.5) ? between(-3000, -1) : between(600, 4000)};
        }
        return {between(box.left, box.right), between(box.top, box.bottom)};
    }

    std::mt19937 random;
};

// Once the last passenger of the floor has been created, a car held at that
// floor is free again within: 45 ticks for that passenger to walk in from the
// left edge, 10 for each of at most 20 waiting and 8 riding passengers with
// business there (alightings come at most one per 10 ticks, and a walker
// closes up 60 pixels, 6 ticks, each time the one ahead boards), and one more
// pace of 10.
constexpr int heldBound = 45 + 10 * (20 + 8) + 10;

TEST(Soak, RandomInputKeepsEveryInvariant) {
    const auto seed = static_cast<unsigned>(envOr("ELEVATOR_SOAK_SEED", 20261221));
    const long steps = envOr("ELEVATOR_SOAK_STEPS", 500000);
    std::printf("soak: seed %u, %ld frame steps (ELEVATOR_SOAK_SEED replays it)\n", seed, steps);

    RandomInput input(seed);
    Elevator sim(input);
    ElevatorProbe p{sim};

    int heldFor = 0;
    int longestHold = 0;
    float heldAt = -1;
    long created = 0, boarded = 0, alighted = 0;
    std::size_t mostWaiting = 0;
    int heaviest = 0;
    for (long step = 1; step <= steps; ++step) {
        const bool clickedBefore = p.clicked();
        const std::size_t waitingBefore = p.waiting().size();
        const std::size_t ridingBefore = p.riding().size();
        const short startBefore = p.startFloor();
        const float yBefore = p.carY();

        sim.pollEvents();

        // An accepted click on the add button creates a passenger on the
        // selected floor, unless 20 already wait.
        const bool createdOne = !clickedBefore && input.down &&
                                screen::addButton.contains(input.position) && waitingBefore < 20;
        created += createdOne ? 1 : 0;
        const std::size_t boardedNow = waitingBefore + (createdOne ? 1 : 0) - p.waiting().size();
        boarded += static_cast<long>(boardedNow);
        alighted += static_cast<long>(ridingBefore + boardedNow - p.riding().size());

        // The car is held when it has somewhere to go and does not move.
        const float y = p.carY();
        const bool held = (p.direction() == 1 || p.direction() == 3) && y == yBefore;
        if (!held || y != heldAt || (createdOne && 500 - 100 * startBefore == y)) {
            heldFor = 0;
        }
        heldAt = y;
        heldFor += held ? 1 : 0;
        longestHold = std::max(longestHold, heldFor);

        std::ostringstream fault;
        fault << invariants::broken(p, step);
        if (heldFor > heldBound)
            fault << "held at y " << y << " for " << heldFor << " ticks; ";
        if (!sim.running())
            fault << "window closed; ";
        if (!fault.str().empty()) {
            FAIL() << "seed " << seed << ", step " << step << ": " << fault.str()
                   << invariants::describe(p);
        }
        mostWaiting = std::max(mostWaiting, p.waiting().size());
        heaviest = std::max(heaviest, p.load());
    }
    std::printf(
        "soak: %ld created, %ld boarded, %ld alighted; at most %zu waiting, %d kg; "
        "longest hold %d ticks (bound %d)\n",
        created, boarded, alighted, mostWaiting, heaviest, longestHold, heldBound);
    // The run is worth its name only if the building filled up.
    EXPECT_GT(alighted, steps / 500);
    EXPECT_EQ(mostWaiting, 20u);
    EXPECT_EQ(heaviest, 560);
}

}  // namespace
