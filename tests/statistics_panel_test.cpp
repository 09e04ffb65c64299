/*
 * Runs a scripted trip through the simulator and checks its delivery times in two forms: as
 * figures and text from the statistics, and as pixels of the panel that the S key shows and hides.
 * Ticks are compared as seconds at 30 ticks per second. The drawing test depends on its order: it
 * captures the window once the car is idle, then with the panel shown, then with it hidden again.
 */
#include <gtest/gtest.h>

#include <algorithm>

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
    // No pause or speed change is scripted, so step and tick numbers agree, and stopping at 170
    // and then 171 pins the delivery to one tick.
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
    // The text rounds to one decimal: 119 ticks are 3.97 s, shown as 4.0, and 170 ticks are 5.67
    // s, shown as 5.7.
    EXPECT_EQ(s.probe.overlay().statisticsText(),
              "Dowiezieni: 1\nCzekaja: 0\nOdrzuceni: 0\nW ostatnich 5 min: 1\n"
              "Sredni czas oczekiwania: 1.7 s\nNajdluzsze oczekiwanie: 1.7 s\n"
              "Sredni czas jazdy: 4.0 s\nSredni czas do celu: 5.7 s\n");
}

TEST(Statistics, PanelShowsInTheFreeStripAndVanishes) {
    Scenario s;
    s.add(1, 0, 3);
    s.call(60, 3);
    s.runUntil(200);  // delivered, the car idle at floor 3
    // The car has to be at rest here, since movement between the two captures would count as
    // changed pixels outside the strip.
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
    ASSERT_EQ(std::count_if(bars.begin(), bars.end(), [](auto n) { return n > 0; }), 1);
    EXPECT_GT(bars[1], 0) << "a wait of 1.7 s is in the second bar, of 1 to 2 s";
    for (int bar = 0; bar < 7; ++bar) {
        const int left = 1032 + 23 * bar;
        // A full bar is 17 pixels wide and 43 high, 731 in all, so the 680 asked for below leaves
        // room for a few pixels of another colour.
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
