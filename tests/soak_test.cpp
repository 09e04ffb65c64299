// Half a million frame steps of a person doing anything with the pointer and
// the left button (never Escape), with every invariant of the simulation
// checked after every step. ELEVATOR_SOAK_SEED and ELEVATOR_SOAK_STEPS replay
// or lengthen a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "probe.h"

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
        static const sf::IntRect arrows[] = {
            {610, 60, 71, 41}, {610, 110, 71, 41}, {610, 180, 71, 41}, {610, 230, 71, 41}};
        static const sf::IntRect addButton{1120, 10, 71, 71};
        const int pick = between(0, 99);
        sf::IntRect box;
        if (pick < 35) {
            box = addButton;
        } else if (pick < 65) {
            box = {645 + 90 * between(0, 5), 330, 46, 46};  // a call button
        } else if (pick < 80) {
            box = arrows[between(0, 3)];
        } else if (pick < 92) {
            box = {0, 0, 1200, 600};  // anywhere, gaps between controls included
        } else {
            return {between(-3000, 4000), chance(0.5) ? between(-3000, -1) : between(600, 4000)};
        }
        return {between(box.left, box.left + box.width - 1),
                between(box.top, box.top + box.height - 1)};
    }

    std::mt19937 random;
};

bool onGrid(float value, int grid) {
    return static_cast<float>(static_cast<int>(value)) == value &&
           static_cast<int>(value) % grid == 0;
}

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
    const sf::IntRect addBox{1120, 10, 71, 71};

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
        const std::size_t leavingBefore = p.leaving().size();
        const short startBefore = p.startFloor();
        const float yBefore = p.carY();

        sim.pollEvents();

        // An accepted click on the add button creates a passenger on the
        // selected floor, unless 20 already wait.
        const sf::Vector2i at = input.position;
        const bool createdOne = !clickedBefore && input.down && at.x >= addBox.left &&
                                at.x <= addBox.left + 70 && at.y >= addBox.top &&
                                at.y <= addBox.top + 70 && waitingBefore < 20;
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
        if (!onGrid(y, 4) || y < 0 || y > 500)
            fault << "car y " << y << "; ";
        const float target = p.targetY();
        if (!onGrid(target, 100) || target < 0 || target > 500)
            fault << "target " << target << "; ";
        if (p.load() != 70 * static_cast<int>(p.riding().size()) || p.load() > 560)
            fault << "load " << p.load() << " for " << p.riding().size() << " riders; ";
        if (p.waiting().size() > 20 || p.riding().size() > 8 || p.leaving().size() > 5)
            fault << "too many passengers; ";
        for (const human& h : p.waiting()) {
            const float x = h.body.getPosition().x;
            if (!onGrid(x, 10) || x < 0 || x > 450)
                fault << "waiting x " << x << "; ";
        }
        for (const human& h : p.leaving()) {
            const float x = h.body.getPosition().x;
            if (!onGrid(x, 10) || x < 0 || x > 440)
                fault << "leaving x " << x << "; ";
        }
        const std::vector<int>& queue = p.queue();
        if (std::set<int>(queue.begin(), queue.end()).size() != queue.size() ||
            std::any_of(queue.begin(), queue.end(), [](int f) { return f < 0 || f > 5; }))
            fault << "stop list; ";
        const int timer = p.exitTimer();
        if (!((timer >= 1 && timer <= 10) || timer == 101))
            fault << "exitTimer " << timer << "; ";
        if (p.startFloor() < 0 || p.startFloor() > 5 || p.endFloor() < 0 || p.endFloor() > 5)
            fault << "selected floors; ";
        if (leavingBefore > 5)
            fault << "leaving; ";
        if (heldFor > heldBound)
            fault << "held at y " << y << " for " << heldFor << " ticks; ";
        if (!sim.running())
            fault << "window closed; ";

        if (!fault.str().empty()) {
            FAIL() << "seed " << seed << ", step " << step << ": " << fault.str() << "car y " << y
                   << ", target " << target << ", load " << p.load() << ", waiting "
                   << p.waiting().size() << ", riding " << p.riding().size() << ", leaving "
                   << p.leaving().size() << ", lastStop " << p.lastStop() << ", exitTimer "
                   << timer;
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
