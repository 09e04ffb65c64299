#include <gtest/gtest.h>

#include <type_traits>

#include "pixels.h"
#include "window_scenario.h"

namespace {

constexpr double tick = 1.0 / 30;

// The typical trip: created before tick 1, it boards in tick 52 and alights
// in tick 171, so it waited through ticks 1..51 and rode through 52..170.
TEST(Statistics, TypicalTripTakesItsTicks) {
    Scenario s;
    s.key(1, sf::Keyboard::Key::S);
    s.add(1, 2, 4);
    s.call(2, 2);
    s.call(120, 4);
    s.runUntil(170);
    EXPECT_EQ(s.probe.statistics().delivered(), 0);
    s.runUntil(171);
    const Statistics& stats = s.probe.statistics();
    ASSERT_EQ(stats.delivered(), 1);
    EXPECT_DOUBLE_EQ(stats.meanWait(), 51 * tick);
    EXPECT_DOUBLE_EQ(stats.longestWait(), 51 * tick);
    EXPECT_DOUBLE_EQ(stats.meanTransit(), 119 * tick);
    EXPECT_DOUBLE_EQ(stats.meanToDestination(), 170 * tick);
    EXPECT_EQ(stats.deliveredLately(s.probe.ticks()), 1);
    EXPECT_EQ(stats.waitingBins()[0], 1);
    EXPECT_EQ(s.probe.overlay().statisticsText(),
              "Dowiezieni: 1\nCzekaja: 0\nOdrzuceni: 0\nW ostatnich 5 min: 1\n"
              "Sredni czas oczekiwania: 1.7 s\nNajdluzsze oczekiwanie: 1.7 s\n"
              "Sredni czas jazdy: 4.0 s\nSredni czas do celu: 5.7 s\n");
}

// The typical trip again, paused for 290 steps after tick 9 and at x8 from
// tick 16: the call for floor 4 comes in step 319, whose first tick is 120.
TEST(Statistics, PauseAndSpeedDoNotDistortTheTimes) {
    Scenario s;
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
        Journey j;
        j.createdAt = t.created;
        j.boardedAt = t.boarded;
        stats.alighted(j, t.alighted);
    }
    stats.refused(0);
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
            Journey j;
            j.createdAt = 0;
            j.boardedAt = static_cast<long>(wait * 30);
            stats.alighted(j, static_cast<long>(wait * 30) + 30);
        }
        EXPECT_EQ(stats.chartWidth(), c.width) << c.what;
        EXPECT_EQ(stats.chartBars(), c.bars) << c.what;
    }
}

TEST(Statistics, PanelShowsInTheFreeStripAndVanishes) {
    Scenario s;
    s.add(1, 0, 3);
    s.call(60, 3);
    s.runUntil(200);  // delivered, the car idle at floor 3
    const sf::Image base = s.probe.drawAndCapture();
    s.key(201, sf::Keyboard::Key::S);
    s.runUntil(201);
    sf::Image shown = s.probe.drawAndCapture();
    int inside = 0;
    int outside = 0;
    const screen::Box& strip = screen::overlay::statistics;
    for (unsigned y = 0; y < 600; ++y) {
        for (unsigned x = 0; x < 1200; ++x) {
            if (sfml::pixel(shown, x, y) != sfml::pixel(base, x, y)) {
                ++(strip.contains({static_cast<int>(x), static_cast<int>(y)}) ? inside : outside);
            }
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0) << "it covers no control and no caption";
    // The one delivered passenger's bar stands at full height, the others not at all.
    const auto bars = s.probe.statistics().chartBars();
    for (int bar = 0; bar < 7; ++bar) {
        const int left = 1032 + 23 * bar;
        const int filled = countPixels(shown, left, 506, left + 17, 549, is({0, 70, 140}));
        if (bars[static_cast<std::size_t>(bar)] > 0) {
            EXPECT_GT(filled, 17 * 40) << "bar " << bar;
        } else {
            EXPECT_EQ(filled, 0) << "bar " << bar;
        }
    }
    s.key(202, sf::Keyboard::Key::S);
    s.runUntil(202);
    const sf::Image hidden = s.probe.drawAndCapture();
    EXPECT_EQ(countPixels(hidden, strip.left, strip.top, strip.right, strip.bottom, is(panelBlue)),
              strip.width() * strip.height());
}

}  // namespace
