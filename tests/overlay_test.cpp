#include <gtest/gtest.h>

#include "pixels.h"
#include "window_scenario.h"

namespace {

using KeyCode = sf::Keyboard::Key;

// How many pixels differ between two frames, inside a box and outside it.
struct Difference {
    int inside = 0;
    int outside = 0;
};

Difference compare(const sf::Image& frame, const sf::Image& base, const screen::Box& box) {
    Difference d;
    for (unsigned y = 0; y < frame.getSize().y; ++y) {
        for (unsigned x = 0; x < frame.getSize().x; ++x) {
            if (sfml::pixel(frame, x, y) != sfml::pixel(base, x, y)) {
                const bool in = box.contains({static_cast<int>(x), static_cast<int>(y)});
                ++(in ? d.inside : d.outside);
            }
        }
    }
    return d;
}

// An empty building, whose picture stands still whatever the clock does:
// the frame after its first step, when the arrows have their images.
struct StillBuilding : Scenario {
    sf::Image base;
    int step = 1;
    StillBuilding() {
        runUntil(1);
        base = probe.drawAndCapture();
    }
    sf::Image afterKey(KeyCode code) {
        ++step;
        key(step, code);
        runUntil(step);
        return probe.drawAndCapture();
    }
};

TEST(Overlays, StatusLineStandsOnThePanelsBottomRowWhilePausedOrFast) {
    StillBuilding s;
    const struct {
        KeyCode key;
        bool shown;
    } presses[] = {
        {sf::Keyboard::Key::Space, true},   {sf::Keyboard::Key::Space, false},  // PAUZA
        {sf::Keyboard::Key::Num3, true},    {sf::Keyboard::Key::Num1, false},   // x4
        {sf::Keyboard::Key::Numpad4, true}, {sf::Keyboard::Key::Space, true},   // x8, PAUZA x8
        {sf::Keyboard::Key::Numpad1, true}, {sf::Keyboard::Key::Space, false},  // PAUZA, running
    };
    for (const auto& press : presses) {
        const Difference d = compare(s.afterKey(press.key), s.base, screen::overlay::statusLine);
        EXPECT_EQ(s.probe.overlay().statusShown(), press.shown) << "step " << s.step;
        EXPECT_EQ(d.inside > 100, press.shown) << "step " << s.step << ": " << d.inside;
        EXPECT_EQ(d.outside, 0) << "step " << s.step << ": it covers nothing else";
    }
}

TEST(Overlays, KeyGuideShowsOverTheBuildingAndLeavesThePanelAlone) {
    StillBuilding s;
    const struct {
        KeyCode key;
        bool shown;
    } presses[] = {{sf::Keyboard::Key::H, true},
                   {sf::Keyboard::Key::F1, false},
                   {sf::Keyboard::Key::F1, true},
                   {sf::Keyboard::Key::H, false}};
    for (const auto& press : presses) {
        const sf::Image frame = s.afterKey(press.key);
        const Difference d = compare(frame, s.base, screen::overlay::keyGuide);
        EXPECT_EQ(s.probe.overlay().guideShown(), press.shown) << "step " << s.step;
        EXPECT_EQ(d.inside > 10000, press.shown) << "step " << s.step << ": " << d.inside;
        EXPECT_EQ(d.outside, 0) << "step " << s.step << ": it hides no control";
        EXPECT_EQ(isWhite(sfml::pixel(frame, 48, 270)), press.shown) << "its left edge, in white";
    }
    // With the guide shown the panel still takes clicks.
    s.afterKey(sf::Keyboard::Key::H);
    s.click(s.step + 1, screen::addButton);
    s.runUntil(s.step + 1);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
}

// The guide is opaque: the slabs behind it do not show through its rows.
TEST(Overlays, KeyGuideHidesTheSlabsBehindIt) {
    StillBuilding s;
    const sf::Vector2u slab{60, 195};  // the slab of floor 3, left of the guide's text
    ASSERT_EQ(sfml::pixel(s.base, slab.x, slab.y), sf::Color::Yellow);
    const sf::Image frame = s.afterKey(sf::Keyboard::Key::H);
    EXPECT_EQ(sfml::pixel(frame, slab.x, slab.y), sf::Color::Black);
}

// The statistics' traffic line and the status line share the bottom row:
// with the widest status line (paused, x8, traffic, operator) and the
// widest seed, they never meet, whatever the pattern.
TEST(Overlays, TrafficLineNeverMeetsTheStatusLine) {
    for (const Traffic::Description& d : Traffic::levels()) {
        if (d.level == Traffic::Level::off) {
            continue;
        }
        Options options;
        options.traffic = d.level;
        options.seed = 4294967295U;
        options.operatorOn = true;
        options.statistics = true;
        options.speed = 8;
        ScriptedInput input;
        input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::Space});
        Elevator window(input, options);
        ElevatorProbe p{window};
        window.pollEvents();
        const Overlay& o = p.overlay();
        ASSERT_EQ(o.statusText().rfind("PAUZA   x8   ruch: ", 0), 0u) << o.statusText();
        EXPECT_NE(o.statisticsText().find("ziarno 4294967295"), std::string::npos) << d.keyword;
        EXPECT_LT(sfml::right(o.trafficBounds()), sfml::left(o.statusBounds()))
            << d.keyword << ": " << o.statusText();
        // A diverged replay's notice leads the status line and makes it wider still.
        p.v.update(p.m, Notice::diverged);
        ASSERT_EQ(o.statusText().rfind("powtorka rozbiezna   PAUZA   x8   ruch: ", 0), 0u);
        EXPECT_TRUE(o.statisticsText().find("ziarno") == std::string::npos ||
                    sfml::right(o.trafficBounds()) < sfml::left(o.statusBounds()))
            << d.keyword << ": " << o.statusText();
    }
}

}  // namespace
