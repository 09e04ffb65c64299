#include <gtest/gtest.h>

#include "pixels.h"
#include "scenario.h"

namespace {

using Key = sf::Keyboard::Key;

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
    sf::Image afterKey(Key code) {
        ++step;
        key(step, code);
        runUntil(step);
        return probe.drawAndCapture();
    }
};

TEST(Overlays, StatusLineStandsOnThePanelsBottomRowWhilePausedOrFast) {
    StillBuilding s;
    const struct {
        Key key;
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
        Key key;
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
    // With the guide shown the panel works as ever.
    s.afterKey(sf::Keyboard::Key::H);
    s.click(s.step + 1, screen::addButton);
    s.runUntil(s.step + 1);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
}

}  // namespace
