#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "model/twister.h"
#include "scenario.h"

namespace {

// The traffic's engine gives the standard's Mersenne Twister sequence, on
// which every recorded run depends: past several twists, for seeds at the
// ends of the range and the default.
TEST(Twister, GivesTheStandardMersenneTwisterSequence) {
    for (std::uint32_t seed : {0U, 1U, 5489U, Traffic::defaultSeed, 0xffffffffU}) {
        std::mt19937 standard(seed);
        Twister ours(seed);
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(ours(), standard()) << "seed " << seed << ", output " << i;
        }
    }
}

// What the generator alone makes in a long run at one level.
struct Generated {
    long arrivals = 0;
    long sameFloor = 0;
    long upFromTheGround = 0;
    std::array<long, 6> starts{};
    std::array<long, 6> destinations{};
};

Generated generate(int presses, long ticks, std::uint32_t seed = Traffic::defaultSeed) {
    Traffic traffic(seed);
    for (int i = 0; i < presses; ++i) {
        traffic.press(Key::t);
    }
    Generated tally;
    for (long t = 0; t < ticks; ++t) {
        traffic.tick([&tally](int start, int destination) {
            ++tally.arrivals;
            tally.sameFloor += start == destination ? 1 : 0;
            tally.upFromTheGround += start == 0 ? 1 : 0;
            ++tally.starts[static_cast<std::size_t>(start)];
            ++tally.destinations[static_cast<std::size_t>(destination)];
        });
    }
    return tally;
}

// Counts are checked within four standard deviations of their expectation,
// which a sound generator misses about 6 times in 100,000.
void expectNear(double count, double expected, double sigma, const char* what) {
    EXPECT_LE(std::abs(count - expected), 4 * sigma)
        << what << ": " << count << ", expected " << expected << " +- " << 4 * sigma;
}

constexpr long day = 30L * 60 * 60 * 24;  // ticks

TEST(Traffic, ArrivalsComeAtTheirLevelsRates) {
    const struct {
        int presses;
        const char* level;
        double secondsApart;
    } levels[] = {{1, "light", 8}, {2, "busy", 3}, {3, "morning peak", 3}};
    for (const auto& l : levels) {
        const double expected = static_cast<double>(day) / (l.secondsApart * 30);
        // A Poisson count's variance is its mean.
        expectNear(static_cast<double>(generate(l.presses, day).arrivals), expected,
                   std::sqrt(expected), l.level);
    }
    EXPECT_EQ(generate(0, day).arrivals, 0) << "off";
    EXPECT_EQ(generate(4, day).arrivals, 0) << "T four times is off again";
}

TEST(Traffic, FloorsAreUniformAndTheDestinationIsAnotherFloor) {
    const Generated busy = generate(2, day);
    const auto n = static_cast<double>(busy.arrivals);
    EXPECT_EQ(busy.sameFloor, 0);
    for (std::size_t floor = 0; floor < 6; ++floor) {
        const double p = 1.0 / 6;
        const double sigma = std::sqrt(n * p * (1 - p));
        expectNear(static_cast<double>(busy.starts[floor]), n * p, sigma, "start");
        expectNear(static_cast<double>(busy.destinations[floor]), n * p, sigma, "destination");
    }
}

TEST(Traffic, MorningPeakSendsFourInFiveUpFromTheGround) {
    const Generated peak = generate(3, day);
    const auto n = static_cast<double>(peak.arrivals);
    EXPECT_EQ(peak.sameFloor, 0);
    // 80 % start at floor 0, and a sixth of the uniform rest does too.
    const double p = 0.8 + 0.2 / 6;
    expectNear(static_cast<double>(peak.upFromTheGround), n * p, std::sqrt(n * p * (1 - p)),
               "from floor 0");
}

TEST(Traffic, TheSameSeedAndKeysGiveTheSameRunFrameForFrame) {
    RulesScenario one;
    RulesScenario two;
    for (RulesScenario* s : {&one, &two}) {
        s->key(1, sf::Keyboard::Key::T);
        s->key(2, sf::Keyboard::Key::T);  // busy
        s->key(3, sf::Keyboard::Key::A);
        s->key(9000, sf::Keyboard::Key::T);  // the morning peak
    }
    for (int step = 1; step <= 18000; ++step) {
        one.runUntil(step);
        two.runUntil(step);
        ASSERT_EQ(invariants::describe(one.probe), invariants::describe(two.probe))
            << "step " << step;
    }
    EXPECT_GT(one.probe.statistics().delivered(), 100);

    // Another seed, another run.
    RulesScenario same;
    RulesScenario other;
    other.probe.seedTraffic(7);
    for (RulesScenario* s : {&same, &other}) {
        s->key(1, sf::Keyboard::Key::T);
        s->key(2, sf::Keyboard::Key::T);
        s->runUntil(3000);
    }
    EXPECT_NE(invariants::describe(other.probe), invariants::describe(same.probe));
}

// Busy traffic with nobody calling the car: at most 20 wait, and the generator
// is refused like a click on the add button.
TEST(Traffic, RefusedAtTwentyWaitingLikeAClick) {
    RulesScenario s;
    s.key(1, sf::Keyboard::Key::T);
    s.key(2, sf::Keyboard::Key::T);
    s.runUntil(6000);  // the scenario checks the 20 after every step
    EXPECT_EQ(s.probe.waiting().size(), 20u);
    EXPECT_GT(s.probe.statistics().refusedCount(), 10);
    const std::int64_t refused = s.probe.statistics().refusedCount();
    s.click(6001, screen::addButton);
    s.runUntil(6001);
    EXPECT_GE(s.probe.statistics().refusedCount(), refused + 1) << "the click is refused too";
}

}  // namespace
