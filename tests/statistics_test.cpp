#include <gtest/gtest.h>

#include "model/human.h"

#include "scenario.h"

namespace {

constexpr double tick = 1.0 / 30;

// The typical trip again, paused for 290 steps after tick 9 and at x8 from
// tick 16: the call for floor 4 comes in step 319, whose first tick is 120.
TEST(Statistics, PauseAndSpeedDoNotDistortTheTimes) {
    RulesScenario s;
    s.add(1, 2, 4);
    s.call(2, 2);
    s.key(10, sf::Keyboard::Key::Space);
    s.key(300, sf::Keyboard::Key::Space);
    s.key(306, sf::Keyboard::Key::Num4);
    s.call(319, 4);
    s.runUntil(340);
    const Statistics& stats = s.probe.statistics();
    ASSERT_EQ(stats.delivered(), 1);
    EXPECT_DOUBLE_EQ(stats.meanWait(), 51 * tick);
    EXPECT_DOUBLE_EQ(stats.meanTransit(), 119 * tick);
}

// Fed by hand: the means, the longest wait, the bins and the last 5 minutes.
TEST(Statistics, SumsBinsAndTheLastFiveMinutes) {
    Statistics stats;
    const struct {
        long created, boarded, alighted;
    } trips[] = {
        {0, 300, 400},        // waited 10 s: the second bin
        {0, 299, 500},        // 9.97 s: the first
        {100, 2200, 2300},    // 70 s: 60 and more
        {1000, 1000, 12000},  // no wait at all
    };
    for (const auto& t : trips) {
        human p;
        Journey& j = p.journey;
        j.createdAt = t.created;
        j.boardedAt = t.boarded;
        stats.alighted(p, t.alighted);
    }
    stats.refused(human{}, 0);
    EXPECT_EQ(stats.delivered(), 4);
    EXPECT_EQ(stats.refusedCount(), 1);
    EXPECT_DOUBLE_EQ(stats.meanWait(), (300 + 299 + 2100 + 0) * tick / 4);
    EXPECT_DOUBLE_EQ(stats.longestWait(), 2100 * tick);
    EXPECT_DOUBLE_EQ(stats.meanTransit(), (100 + 201 + 100 + 11000) * tick / 4);
    EXPECT_EQ(stats.waitingBins(), (std::array<std::int64_t, 7>{2, 1, 0, 0, 0, 0, 1}));
    // Alightings in seconds 13, 16, 76 and 400: "the last 300 s" are whole seconds.
    const struct {
        long now;
        std::int64_t recent;
    } windows[] = {{400, 1},   {2300, 3},  {9389, 3},  {9390, 2},
                   {11279, 1}, {11280, 0}, {12000, 1}, {21000, 0}};
    for (const auto& w : windows) {
        EXPECT_EQ(stats.deliveredLately(w.now), w.recent) << "at tick " << w.now;
    }
}

// The chart's width: the smallest of 1, 2, 5, 10, 15, 30 and 60 s that puts
// 95 % of the waits into the first six bars, never narrower than before; and
// the seven bars at that width, the last one "that and more".
TEST(Statistics, ChartWidthFitsTheWaitsAndNeverShrinks) {
    using Bars = std::array<std::int64_t, 7>;
    const struct {
        const char* what;
        std::vector<double> waits;  // seconds, fed in this order
        int width;
        Bars bars;
    } cases[] = {
        {"nobody yet", {}, 1, {0, 0, 0, 0, 0, 0, 0}},
        {"short waits", {0, 0.5, 1, 2.9, 5.9}, 1, {2, 1, 1, 0, 0, 1, 0}},
        {"on the edge of six bars", {6}, 2, {0, 0, 0, 1, 0, 0, 0}},
        {"one in twenty outside may stay",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9},
         1,
         {0, 19, 0, 0, 0, 0, 1}},
        {"a tail forces wider bars",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9},
         2,
         {18, 0, 0, 0, 2, 0, 0}},
        {"very long waits", {400, 500}, 60, {0, 0, 0, 0, 0, 0, 2}},
        {"never narrower",
         {50, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         10,
         {21, 0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        Statistics stats;
        for (double wait : c.waits) {
            human p;
            Journey& j = p.journey;
            j.createdAt = 0;
            j.boardedAt = static_cast<long>(wait * 30);
            stats.alighted(p, static_cast<long>(wait * 30) + 30);
        }
        EXPECT_EQ(stats.chartWidth(), c.width) << c.what;
        EXPECT_EQ(stats.chartBars(), c.bars) << c.what;
    }
}

}  // namespace
