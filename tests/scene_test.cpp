#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "asset_dir.h"
#include "pixels.h"
#include "probe.h"
#include "scripted_input.h"

namespace {

std::string describe(sf::Color c) {
    std::ostringstream out;
    out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
    return out.str();
}

struct Probe {
    const char* what;
    unsigned x;
    unsigned y;
    sf::Color colour;
};

// Shapes of the start screen, away from every text.
const Probe startScreen[] = {
    {"top slab", 250, 95, sf::Color::Yellow},
    {"bottom slab", 250, 595, sf::Color::Yellow},
    {"slab's right end", 499, 195, sf::Color::Yellow},
    {"storey space", 250, 150, sf::Color::Black},
    {"car", 550, 550, sf::Color::Blue},
    {"car's top row", 500, 500, sf::Color::Blue},
    {"empty shaft", 550, 450, sf::Color::Black},
    {"panel", 900, 560, panelBlue},
    {"panel's left column", 600, 560, panelBlue},
    {"add button", 1185, 75, buttonGreen},
    {"right of the add button", 1191, 40, panelBlue},
    {"call button 0", 687, 372, buttonGreen},
    {"call button 1", 777, 372, buttonGreen},
    {"call button 2", 867, 372, buttonGreen},
    {"call button 3", 957, 372, buttonGreen},
    {"call button 4", 1047, 372, buttonGreen},
    {"call button 5", 1137, 372, buttonGreen},
    {"between call buttons", 710, 352, panelBlue},
};

void expectShapes(const sf::Image& frame) {
    for (const Probe& p : startScreen) {
        EXPECT_EQ(describe(frame.getPixel(p.x, p.y)), describe(p.colour)) << p.what;
    }
}

struct Box {
    const char* what;
    int left, top, right, bottom;
};

// Where each caption is written; each holds text of its colour when the font loads.
const Box blackTexts[] = {
    {"heading Dodaj pasazera", 610, 10, 900, 56},
    {"start floor caption", 700, 80, 1100, 126},
    {"destination caption", 700, 200, 1100, 246},
    {"heading Wyslij winde", 610, 270, 1000, 316},
    {"load caption", 610, 390, 1150, 430},
    {"riders caption", 610, 430, 1000, 470},
    {"number on call button 0", 645, 330, 690, 375},
    {"number on call button 5", 1095, 330, 1140, 375},
};

Box floorNumberBox(int k) {
    return {"floor number", 10, 520 - 100 * k, 70, 570 - 100 * k};
}

const Box arrows[] = {
    {"start up arrow", 610, 60, 680, 100},
    {"start down arrow", 610, 110, 680, 150},
    {"destination up arrow", 610, 180, 680, 220},
    {"destination down arrow", 610, 230, 680, 270},
};

int count(const sf::Image& frame, const Box& b, const std::function<bool(sf::Color)>& test) {
    return countPixels(frame, b.left, b.top, b.right, b.bottom, test);
}

class StartScreen : public ::testing::Test {
  protected:
    ScriptedInput input;
    Elevator sim{input};
    ElevatorProbe probe{sim};
};

TEST_F(StartScreen, FirstFrameShowsTheSceneWithoutArrows) {
    const sf::Image frame = probe.drawAndCapture();
    expectShapes(frame);
    for (const Box& b : blackTexts) {
        EXPECT_GT(count(frame, b, isDark), 20) << b.what;
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_GT(count(frame, floorNumberBox(k), isWhite), 20) << "floor " << k;
    }
    for (const Box& b : arrows) {
        EXPECT_EQ(count(frame, b, is(panelBlue)), 71 * 41) << b.what;
    }
}

TEST_F(StartScreen, ArrowsAppearFromTheSecondFrameWithTheTintedOne) {
    probe.drawAndCapture();
    sim.pollEvents();
    const sf::Image frame = probe.drawAndCapture();
    expectShapes(frame);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(count(frame, arrows[i], is(arrowRim)), 300) << arrows[i].what;
        EXPECT_EQ(count(frame, arrows[i], is(arrowCore)), 0) << arrows[i].what;
    }
    EXPECT_GT(count(frame, arrows[3], is(arrowRimTinted)), 300);
    EXPECT_EQ(count(frame, arrows[3], is(arrowRim)), 0);
}

TEST_F(StartScreen, ArrowUnderThePointerShowsItsHighlightedImage) {
    input.from(1, {{640, 250}, false, false});
    sim.pollEvents();
    const sf::Image frame = probe.drawAndCapture();
    // Highlighted in yellow through the tint, the others plain.
    EXPECT_GT(count(frame, arrows[3], is(sf::Color::Yellow)), 200);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(frame, arrows[i], is(arrowCore)), 0) << arrows[i].what;
    }
    input.from(2, {{640, 80}, false, false});
    sim.pollEvents();
    const sf::Image next = probe.drawAndCapture();
    EXPECT_GT(count(next, arrows[0], is(arrowCore)), 200);
    EXPECT_EQ(count(next, arrows[3], is(sf::Color::Yellow)), 0);
}

TEST_F(StartScreen, TextsHaveTheirWordsSizesStylesAndPlaces) {
    const auto bold = sf::Text::Bold;
    const auto regular = sf::Text::Regular;
    const sf::Color black = sf::Color::Black;
    const sf::Color white = sf::Color::White;
    const struct {
        const sf::Text& text;
        const char* string;
        unsigned size;
        sf::Uint32 style;
        sf::Color colour;
        sf::Vector2f position;
    } cases[] = {
        {probe.addLabel(), "Dodaj pasazera", 36, bold, black, {610, 10}},
        {probe.startFloorCaption(), "Pietro poczatkowe: 0", 40, regular, black, {700, 80}},
        {probe.endFloorCaption(), "Pietro docelowe: 0", 40, regular, black, {700, 200}},
        {probe.sendLabel(), "Wyslij winde na pietro: ", 36, bold, black, {610, 270}},
        {probe.loadCaptionText(), "Obciazenie windy wynosi: 0 kg", 36, regular, black, {610, 390}},
        {probe.ridersCaptionText(), "Pasazerowie windy: ", 36, regular, black, {610, 430}},
        {probe.buttonNumber(0), " 0", 40, bold, black, {645, 330}},
        {probe.buttonNumber(3), " 3", 40, bold, black, {915, 330}},
        {probe.buttonNumber(5), " 5", 40, bold, black, {1095, 330}},
        {probe.floorNumber(0), " 0", 40, bold, white, {10, 520}},
        {probe.floorNumber(2), " 2", 40, bold, white, {10, 320}},
        {probe.floorNumber(5), " 5", 40, bold, white, {10, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.text.getString()), c.string);
        EXPECT_EQ(c.text.getCharacterSize(), c.size) << c.string;
        EXPECT_EQ(c.text.getStyle(), c.style) << c.string;
        EXPECT_EQ(c.text.getFillColor(), c.colour) << c.string;
        EXPECT_EQ(c.text.getPosition(), c.position) << c.string;
        EXPECT_EQ(c.text.getFont(), &probe.font()) << c.string;
    }
}

TEST_F(StartScreen, WindowHasItsSizeAndPlace) {
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(probe.window().getSize(), sf::Vector2u(1200, 600));
    // With no window manager the requested position is honoured.
    EXPECT_EQ(probe.window().getPosition(), sf::Vector2i(250, 250));
}

// Each asset broken in each way, and all of them at once: the program still
// starts, runs and draws its shapes.
TEST(BrokenAssets, SimulatorRunsAndDrawsItsShapes) {
    const char* files[] = {"Fonts/Dosis-Light.ttf", "Images/arrow1.png", "Images/arrow2.png",
                           "Images/arrow1active.png", "Images/arrow2active.png"};
    enum class Damage { missing, empty, truncated, randomBytes, text };
    std::mt19937 random(20261221);
    auto damage = [&](AssetDir& dir, const std::string& file, Damage how) {
        switch (how) {
            case Damage::missing:
                dir.remove(file);
                break;
            case Damage::empty:
                dir.write(file, "");
                break;
            case Damage::truncated:
                dir.write(file, dir.read(file).substr(0, 100));
                break;
            case Damage::text:
                dir.write(file, "This is a text file, not a font or an image.\n");
                break;
            case Damage::randomBytes: {
                std::string bytes(4096, '\0');
                for (char& b : bytes) {
                    b = static_cast<char>(random());
                }
                dir.write(file, bytes);
                break;
            }
        }
    };
    const Damage kinds[] = {Damage::missing, Damage::empty, Damage::truncated, Damage::randomBytes,
                            Damage::text};
    for (Damage how : kinds) {
        for (int broken = -1; broken < 5; ++broken) {  // -1: every file at once
            SCOPED_TRACE(::testing::Message() << "damage " << static_cast<int>(how) << ", file "
                                              << (broken < 0 ? "all" : files[broken]));
            AssetDir dir;
            for (int f = 0; f < 5; ++f) {
                if (broken < 0 || broken == f) {
                    damage(dir, files[f], how);
                }
            }
            ScriptedInput input;
            Elevator sim(input);
            ElevatorProbe probe{sim};
            probe.drawAndCapture();
            input.from(1, {{640, 80}, false, false});  // over an arrow with a broken image
            for (int step = 0; step < 300; ++step) {
                sim.pollEvents();
            }
            const sf::Image frame = probe.drawAndCapture();
            expectShapes(frame);
            const bool fontBroken = broken <= 0;
            if (fontBroken) {
                // Without glyphs SFML still draws a 2 by 2 speck at each text's start.
                for (const Box& b : blackTexts) {
                    EXPECT_LE(count(frame, b, isDark), 4) << b.what;
                }
            }
            EXPECT_TRUE(sim.running());
        }
    }
}

}  // namespace
