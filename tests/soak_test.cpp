// Long runs with every invariant checked after every frame step: a person
// doing anything with the pointer, the left button and the keys, and the
// automatic operator serving traffic on its own. ELEVATOR_SOAK_SEED and
// ELEVATOR_SOAK_STEPS replay or lengthen a run.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include "invariants.h"
#include "probe.h"
#include "random_input.h"
#include "recording/recording.h"
#include "sanitizers.h"
#include "screen.h"
#include "sim.h"
#include "temp_file.h"

namespace {

long envOr(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

// The random person's session, recorded and replayed: the replay's checksum
// equals the recorded run's after every frame step.
TEST(Soak, RandomInputRecordedReplaysEqual) {
    // Long enough for the random person to have passengers delivered.
    const long steps = std::max(envOr("ELEVATOR_SOAK_STEPS", 500000) / 10, 20000L);
    const std::string file = uniqueTempFile("soak.rec");
    RandomInput input(envOr("ELEVATOR_SOAK_SEED", 20261221));
    Elevator sim(input);
    ElevatorProbe p{sim};
    std::vector<std::uint64_t> sums;
    {
        std::string error;
        auto writer = recording::Writer::create(file, {"test", Options{}}, error);
        ASSERT_TRUE(writer) << error;
        sim.record(*writer);
        for (long step = 1; step <= steps; ++step) {
            sim.pollEvents();
            sums.push_back(p.m.checksum());
        }
        sim.finish();
    }
    std::string error;
    const auto r = recording::read(file, error);
    ASSERT_TRUE(r) << error;
    Model replayed(r->header.options);
    recording::Player player(*r);
    while (!player.done()) {
        replayed.step(player.next());
        ASSERT_EQ(replayed.checksum(), sums[static_cast<std::size_t>(player.step() - 1)])
            << "frame step " << player.step();
    }
    EXPECT_EQ(player.step(), steps);
    EXPECT_GT(replayed.statistics().delivered(), 0);
}

// The latest creation among the waiting passengers of the floor at car y `y`.
long lastCreationAt(ElevatorProbe& p, float y) {
    long latest = -1;
    for (const human& h : p.waiting()) {
        if (static_cast<float>(500 - 100 * h.floor) == y) {
            latest = std::max(latest, static_cast<long>(h.journey.createdAt));
        }
    }
    return latest;
}

// Once the last passenger of the floor has been created, a car held at that
// floor is free again within: 45 ticks for that passenger to walk in from the
// left edge, 10 for each of at most 20 waiting and 8 riding passengers with
// business there (alightings come at most one per 10 ticks, and a walker
// closes up 60 pixels, 6 ticks, each time the one ahead boards), and one more
// pace of 10.
constexpr long heldBound = 45 + 10 * (20 + 8) + 10;

TEST(Soak, RandomInputKeepsEveryInvariant) {
    const auto seed = static_cast<unsigned>(envOr("ELEVATOR_SOAK_SEED", 20261221));
    const long steps = envOr("ELEVATOR_SOAK_STEPS", 500000);
    std::printf("soak: seed %u, %ld frame steps (ELEVATOR_SOAK_SEED replays it)\n", seed, steps);

    RandomInput input(seed);
    Elevator sim(input);
    ElevatorProbe p{sim};

    long heldFor = 0;
    long longestHold = 0;
    std::size_t mostWaiting = 0;
    int heaviest = 0;
    long pausedSteps = 0;
    for (long step = 1; step <= steps; ++step) {
        const float yBefore = p.carY();
        const long ticksBefore = p.ticks();

        sim.pollEvents();

        // The car is held when it has somewhere to go and does not move. The
        // count is in ticks, from the last creation on that floor; a paused
        // step counts nothing.
        const long ticks = p.ticks();
        const float y = p.carY();
        pausedSteps += ticks == ticksBefore ? 1 : 0;
        if (ticks > ticksBefore) {
            const bool held = (p.direction() == 1 || p.direction() == 3) && y == yBefore;
            heldFor =
                held ? std::min(heldFor + (ticks - ticksBefore), ticks - lastCreationAt(p, y)) : 0;
        }
        longestHold = std::max(longestHold, heldFor);

        std::ostringstream fault;
        fault << invariants::broken(p, ticks);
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
    const long delivered = static_cast<long>(p.statistics().delivered());
    std::printf(
        "soak: %ld ticks, %ld steps paused, %ld delivered, %ld refused; at most %zu waiting, "
        "%d kg; longest hold %ld ticks (bound %ld)\n",
        p.ticks(), pausedSteps, delivered, static_cast<long>(p.statistics().refusedCount()),
        mostWaiting, heaviest, longestHold, heldBound);
    // The run is worth its name only if the building filled up.
    EXPECT_GT(delivered, steps / 500);
    EXPECT_EQ(mostWaiting, 20u);
    EXPECT_EQ(heaviest, 560);
}

// How long the automatic operator can take, from the rules, in ticks.
//
// A hold at one floor: the car is held there while somebody waits and it has
// room, or while a rider is bound there. At most 8 board in one hold (only
// riders who alight there make room for more than the car had), each within
// 45 ticks of the last while somebody waits (the walk in from the left edge),
// and the riders bound there alight at one per 10-tick pace.
constexpr long holdBound = 9 * 45 + 9 * 10;
// The car reaches the first floor of its stop list within 125 ticks of travel
// (five storeys at 25), a turn of 2 when that floor is the one it stands level
// with, and a hold at each of the six floors it may stand at or pass.
constexpr long firstStopBound = 125 + 2 + 6 * holdBound;
// A listed floor is at most sixth in the list and only moves up, so the car is
// there within six of those.
constexpr long visitBound = 6 * firstStopBound;
// A rider's destination is called in the next tick; it alights within a pace
// of the car's arrival.
constexpr long rideBound = 1 + visitBound + 10;
// A waiting passenger's floor is called whenever the car has room, which it
// has again within a ride; the car is there within a visit and then takes the
// floor's passengers in order, walking in (45) and closing up (6 for each of
// at most 19 ahead), until it is full. Only a full car leaves one behind,
// which the rules allow as often as it happens; so the wait is bounded from
// the later of the passenger's creation and the last time a full car stood
// level with its floor.
constexpr long waitBound = rideBound + visitBound + 45 + 6 * 19;

// Those bounds hold for any traffic, and are far above what it takes: a hold
// of 495 ticks needs a passenger to step out of the stairs every 45 ticks on
// the car's floor. The soak's own run, its seed and its length, is the same
// run on every machine; what it took when its bounds were last looked at
// (longest wait 462 ticks, ride 373, hold 135), twice over, bounds it too, so
// that an operator that got ten times slower fails here and not only in a
// figure nobody reads.
constexpr long defaultSeed = 20261221;
constexpr long defaultSteps = 500000;
constexpr long runWaitBound = 2 * 462;
constexpr long runRideBound = 2 * 373;
constexpr long runHoldBound = 2 * 135;

// Bytes of the heap in use, mapped blocks included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The operator with traffic that arrives by itself, light, busy and at the
// morning peak, and no hand on the panel: every passenger boards and alights
// within the bounds above, and the car is never held longer than a hold.
TEST(Soak, OperatorServesTrafficWithinItsBounds) {
    const long steps = envOr("ELEVATOR_SOAK_STEPS", 500000);
    Sim s;  // no scenario: nothing of the test's own grows with the run
    ElevatorProbe& p = s.probe;
    const auto key = [&s](long step, sf::Keyboard::Key code) {
        s.input.eventAt(static_cast<int>(step), {WindowEvent::keyPressed, code});
    };
    key(1, sf::Keyboard::Key::A);
    // T steps through light, busy and the morning peak; the run stays longest
    // on busy and the peak.
    for (long step : {2L, steps / 20, steps / 2}) {
        key(step, sf::Keyboard::Key::T);
    }

    long fullSince[6] = {-1, -1, -1, -1, -1, -1};  // last tick a full car stood level there
    std::size_t heapAfterWarmUp = 0;
    std::int64_t deliveredAfterWarmUp = 0;
    long longestWait = 0, longestRide = 0, longestHold = 0, heldFor = 0;
    long leftBehind = 0;
    for (long step = 1; step <= steps; ++step) {
        const float yBefore = p.carY();
        s.sim.pollEvents();
        const long now = p.ticks();
        const std::string fault = invariants::broken(p, now);
        ASSERT_TRUE(fault.empty()) << "step " << step << ": " << fault << invariants::describe(p);
        const float y = p.carY();
        const bool level = static_cast<int>(y) % 100 == 0;
        if (level && p.load() == 560) {
            const int floor = (500 - static_cast<int>(y)) / 100;
            leftBehind += fullSince[floor] != now - 1 ? 1 : 0;
            fullSince[floor] = now;
        }
        for (const human& h : p.waiting()) {
            const long since = std::max(static_cast<long>(h.journey.createdAt), fullSince[h.floor]);
            longestWait = std::max(longestWait, now - h.journey.createdAt);
            ASSERT_LE(now - since, waitBound) << invariants::describe(p);
        }
        for (const human& h : p.riding()) {
            longestRide = std::max(longestRide, now - h.journey.boardedAt);
            ASSERT_LE(now - h.journey.boardedAt, rideBound) << invariants::describe(p);
        }
        const bool held = (p.direction() == 1 || p.direction() == 3) && y == yBefore;
        heldFor = held ? heldFor + 1 : 0;
        longestHold = std::max(longestHold, heldFor);
        ASSERT_LE(heldFor, holdBound) << invariants::describe(p);
        if (step == steps / 10) {
            heapAfterWarmUp = heapInUse();
            deliveredAfterWarmUp = p.statistics().delivered();
        }
    }
    const long heapGrowth = static_cast<long>(heapInUse()) - static_cast<long>(heapAfterWarmUp);
    const Statistics& stats = p.statistics();
    std::printf(
        "operator soak: %ld ticks, %ld delivered, %ld refused, mean wait %.1f s; longest wait "
        "%ld, ride %ld, hold %ld ticks (bounds %ld from the last full car, %ld, %ld); a full car "
        "stood at a floor %ld times; the heap grew by %ld bytes after the first tenth\n",
        p.ticks(), static_cast<long>(stats.delivered()), static_cast<long>(stats.refusedCount()),
        stats.meanWait(), longestWait, longestRide, longestHold, waitBound, rideBound, holdBound,
        leftBehind, heapGrowth);
    EXPECT_EQ(p.traffic().level(), Traffic::Level::morningPeak);
    EXPECT_GT(stats.delivered(), steps / 150) << "it served the traffic";
    if (steps == defaultSteps && envOr("ELEVATOR_SOAK_SEED", defaultSeed) == defaultSeed) {
        EXPECT_LE(longestWait, runWaitBound);
        EXPECT_LE(longestRide, runRideBound);
        EXPECT_LE(longestHold, runHoldBound);
    }
    if (addressSanitizer) {
        GTEST_SKIP() << "the heap's growth is not measured: AddressSanitizer's allocator is not "
                        "the one mallinfo2 sees";
    }
    // The storage stays bounded however long it runs: after the first tenth the
    // heap grows by no more than a list reaching a new size now and then, far
    // less than keeping even one 8-byte time per passenger delivered since.
    const long history = 8 * static_cast<long>(stats.delivered() - deliveredAfterWarmUp);
    EXPECT_LT(heapGrowth, std::max(16384L, history / 2));
}

}  // namespace
