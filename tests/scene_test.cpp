/*
 * Draws the start screen, captures the frame as an image and checks it against fixed points,
 * against the boxes in the screen table and against the text objects the probe exposes. Most tests
 * share a fixture that brings a new simulator with its input and probe. A test sets the input
 * first, makes a frame step with pollEvents, then captures, so the order of these calls decides
 * which frame is seen. The last suite damages the asset files before it builds a simulator and
 * expects the same shapes, since those need neither font nor images.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "asset_dir.h"
#include "pixels.h"
#include "screen.h"
#include "sim.h"

namespace {

// The channels are 8-bit integers, which a stream would print as characters, hence the casts. A
// failed comparison then shows, for example, (255, 255, 0, 255) for yellow.
std::string describe(sf::Color c) {
    std::ostringstream out;
    out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
    return out.str();
}

// One pixel of the frame, with y counted downwards from the top, and the exact colour it must
// have.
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

// Uses EXPECT, so one wrong shape does not hide the others. It also runs on frames with arrows
// shown or assets broken, so a new point must lie clear of every arrow and caption.
void expectShapes(const sf::Image& frame) {
    for (const Probe& p : startScreen) {
        EXPECT_EQ(describe(sfml::pixel(frame, p.x, p.y)), describe(p.colour)) << p.what;
    }
}

int count(const sf::Image& frame, const screen::Box& b,
          const std::function<bool(sf::Color)>& test) {
    return countPixels(frame, b.left, b.top, b.right, b.bottom, test);
}

// Every caption of the start screen, in the order of the table's text boxes.
std::vector<const sf::Text*> captions(ElevatorProbe& p) {
    // The tests pair entry i with screen::texts[i], so a caption added here needs its box at the
    // same index there. The pointers refer to the probe's own texts and are valid only as long as
    // those are.
    std::vector<const sf::Text*> all = {&p.addLabel(),        &p.startFloorCaptionText(),
                                        &p.endFloorCaption(), &p.sendLabel(),
                                        &p.loadCaptionText(), &p.ridersCaptionText()};
    for (int k = 0; k < 6; ++k) {
        all.push_back(&p.buttonNumber(k));
    }
    for (int k = 0; k < 6; ++k) {
        all.push_back(&p.floorNumber(k));
    }
    return all;
}

// What a caption's glyphs leave: dark on the panel, white beside the building.
bool (*ink(const sf::Text& text))(sf::Color) {
    // The floor numbers are white on black and the panel's captions black on blue, so the fill
    // colour alone tells which test finds the glyphs.
    return text.getFillColor() == sf::Color::White ? isWhite : isDark;
}

// The order matters: the tests below take index 3 as the tinted arrow and index 0 as the one the
// pointer moves to.
const screen::Box arrows[] = {screen::startUp, screen::startDown, screen::endUp, screen::endDown};

// Protected inheritance still lets the test bodies, which are classes derived from this one, use
// sim, probe and input. GoogleTest builds a fixture for each test, so no state passes between
// them.
class StartScreen : public ::testing::Test, protected Sim {};

TEST_F(StartScreen, FirstFrameShowsTheSceneWithoutArrows) {
    const sf::Image frame = probe.drawAndCapture();
    expectShapes(frame);
    const std::vector<const sf::Text*> texts = captions(probe);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GT(count(frame, screen::texts[i], ink(*texts[i])), 20) << screen::texts[i].name;
    }
    for (const screen::Box& b : arrows) {
        // The count must equal the box's whole area, so a single pixel of an arrow would fail it.
        EXPECT_EQ(count(frame, b, is(panelBlue)), b.width() * b.height()) << b.name;
    }
}

TEST_F(StartScreen, ArrowsAppearFromTheSecondFrameWithTheTintedOne) {
    // Draws the first frame, which has no arrows yet, so that the capture after the step is the
    // second one.
    probe.drawAndCapture();
    sim.pollEvents();
    const sf::Image frame = probe.drawAndCapture();
    expectShapes(frame);
    // Stops before index 3, whose rim has another colour and is checked separately below.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(count(frame, arrows[i], is(arrowRim)), 300) << arrows[i].name;
        EXPECT_EQ(count(frame, arrows[i], is(arrowCore)), 0) << arrows[i].name;
    }
    EXPECT_GT(count(frame, arrows[3], is(arrowRimTinted)), 300);
    EXPECT_EQ(count(frame, arrows[3], is(arrowRim)), 0);
}

TEST_F(StartScreen, ArrowUnderThePointerShowsItsHighlightedImage) {
    // Both flags are false, so the pointer only rests on the arrow and presses nothing.
    input.from(1, {screen::endDown.centre(), false, false});
    sim.pollEvents();
    const sf::Image frame = probe.drawAndCapture();
    // Highlighted in yellow through the tint, the others plain.
    EXPECT_GT(count(frame, arrows[3], is(sf::Color::Yellow)), 200);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(count(frame, arrows[i], is(arrowCore)), 0) << arrows[i].name;
    }
    // From step 2 the pointer is on another arrow: the highlight has to appear there and also
    // leave the one it was on.
    input.from(2, {screen::startUp.centre(), false, false});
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
    // The positions follow a grid: button number k is at x = 645 + 90k, so 3 gives 915, and floor
    // number k at y = 520 - 100k, so 2 gives 320.
    const struct {
        const sf::Text& text;
        const char* string;
        unsigned size;
        std::uint32_t style;
        sf::Color colour;
        sf::Vector2f position;
    } cases[] = {
        {probe.addLabel(), "Dodaj pasazera", 36, bold, black, {610, 10}},
        {probe.startFloorCaptionText(), "Pietro poczatkowe: 0", 40, regular, black, {700, 80}},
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
        EXPECT_EQ(sfml::string(c.text.getString()), c.string);
        EXPECT_EQ(c.text.getCharacterSize(), c.size) << c.string;
        EXPECT_EQ(c.text.getStyle(), c.style) << c.string;
        EXPECT_EQ(c.text.getFillColor(), c.colour) << c.string;
        EXPECT_EQ(c.text.getPosition(), c.position) << c.string;
        // Compares addresses: each text must use the probe's own font object, not an equal copy.
        EXPECT_EQ(sfml::font(c.text), &probe.font()) << c.string;
    }
}

// The table's boxes, which other tools mask and probe, hold their captions,
// the riders' caption at its widest too.
TEST_F(StartScreen, EveryCaptionLiesInItsBox) {
    const std::vector<const sf::Text*> texts = captions(probe);
    // Must stop the test on a mismatch, because the loop indexes screen::texts by the position in
    // this list.
    ASSERT_EQ(texts.size(), std::size(screen::texts));
    // A copy, so that setting the longest string leaves the simulator's own caption as it was.
    sf::Text widestRiders = probe.ridersCaptionText();
    widestRiders.setString("Pasazerowie windy: 5, 5, 5, 5, 5, 5, 5, 5, ");
    const sf::Text* riders = &probe.ridersCaptionText();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Global bounds include the text's position, so they are in the same window coordinates as
        // the box. The riders' caption is recognised by its address and replaced by the wide copy.
        const sfml::Box b =
            sfml::box((texts[i] == riders ? widestRiders : *texts[i]).getGlobalBounds());
        const screen::Box& box = screen::texts[i];
        // Without this an empty text would pass, having no extent that could leave the box.
        EXPECT_GT(b.width, 0) << box.name;
        EXPECT_TRUE(b.left >= box.left && b.top >= box.top && b.left + b.width <= box.right &&
                    b.top + b.height <= box.bottom)
            << box.name << " reaches (" << b.left << ", " << b.top << ") to (" << b.left + b.width
            << ", " << b.top + b.height << ")";
    }
}

// Every passenger is drawn as the same square.
// Drawn, each is a red square of 50 by 50 at the left edge of its floor:
// its last column and row are red, the next ones are not.
TEST_F(StartScreen, PassengersAreFiftyPixelSquares) {
    for (int floor = 0; floor < 6; ++floor) {
        // The two numbers never match, as their sum of 5 is odd: floor 0 goes with 5, floor 2 with
        // 3.
        probe.spawnHuman(floor, 5 - floor);
    }
    const sf::Image frame = probe.drawAndCapture();
    const sf::Color red = sf::Color::Red;
    for (int floor = 0; floor < 6; ++floor) {
        // Floors are 100 pixels apart and counted from the bottom: floor 0 has its top row at 540,
        // floor 5 at 40. The last red row is therefore top + 49.
        const unsigned top = static_cast<unsigned>(540 - 100 * floor);
        // Right of the floor number, which is drawn over the square.
        for (unsigned y = top; y < top + 50; ++y) {
            EXPECT_EQ(sfml::pixel(frame, 49, y), red) << "floor " << floor << ", y " << y;
            EXPECT_NE(sfml::pixel(frame, 50, y), red) << "floor " << floor << ", y " << y;
        }
        for (unsigned x = 42; x < 50; ++x) {
            EXPECT_EQ(sfml::pixel(frame, x, top + 49), red) << "floor " << floor << ", x " << x;
            EXPECT_NE(sfml::pixel(frame, x, top + 50), red) << "floor " << floor << ", x " << x;
        }
    }
}

TEST_F(StartScreen, WindowHasItsSizeAndPlace) {
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(probe.window().getSize(), sf::Vector2u(1200, 600));
    // With no window manager the requested position is honoured.
    EXPECT_EQ(probe.window().getPosition(), sf::Vector2i(250, 250));
}

enum class Damage { missing, empty, truncated, randomBytes, text };

// Changes one file in the given directory. Apart from the missing case the file stays in place
// with unusable content, so opening it can succeed and decoding it has to fail.
void damage(AssetDir& dir, const std::string& file, Damage how) {
    switch (how) {
        case Damage::missing:
            dir.remove(file);
            break;
        case Damage::empty:
            dir.write(file, "");
            break;
        case Damage::truncated:
            // Keeps the first 100 bytes, so the file still begins like a real one. A file no
            // longer than that would come out unchanged.
            dir.write(file, dir.read(file).substr(0, 100));
            break;
        case Damage::text:
            dir.write(file, "This is a text file, not a font or an image.\n");
            break;
        case Damage::randomBytes: {
            // The fixed seed gives the same bytes on every run, so a failure can be repeated.
            std::mt19937 random(20261221);
            std::string bytes(4096, '\0');
            for (char& b : bytes) {
                b = static_cast<char>(random());
            }
            dir.write(file, bytes);
            break;
        }
    }
}

// Does not derive from Sim as StartScreen does, because the simulator may be built only after the
// files are damaged.
class BrokenAssets : public ::testing::TestWithParam<Damage> {};

// Each asset broken, and all of them at once: the program still starts, runs
// and draws its shapes.
TEST_P(BrokenAssets, SimulatorRunsAndDrawsItsShapes) {
    const auto& files = screen::assets;
    const int fileCount = static_cast<int>(std::size(files));
    for (int broken = -1; broken < fileCount; ++broken) {  // -1: every file at once
        // Names the broken file in every failure of this round. The condition also keeps files
        // from being indexed with -1.
        SCOPED_TRACE(::testing::Message() << "file " << (broken < 0 ? "all" : files[broken]));
        // A new directory each round, so damage from the last one does not carry over. It is
        // declared before the simulator and so outlives it.
        AssetDir dir;
        for (int f = 0; f < fileCount; ++f) {
            if (broken < 0 || broken == f) {
                damage(dir, files[f], GetParam());
            }
        }
        Sim s;
        s.probe.drawAndCapture();
        // Over an arrow whose image may be broken.
        s.input.from(1, {screen::startUp.centre(), false, false});
        for (int step = 0; step < 300; ++step) {
            s.sim.pollEvents();
        }
        const sf::Image frame = s.probe.drawAndCapture();
        expectShapes(frame);
        // The font is the first entry of screen::assets, so it is broken at index 0 and also at
        // -1, when every file is. Moving it in that table would break this condition.
        const bool fontBroken = broken <= 0;
        if (fontBroken) {
            // Without glyphs SFML still draws a 2 by 2 speck at each text's start.
            const std::vector<const sf::Text*> texts = captions(s.probe);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // The limit of 4 pixels is the area of that speck, so any real glyph would exceed
                // it.
                EXPECT_LE(count(frame, screen::texts[i], ink(*texts[i])), 4)
                    << screen::texts[i].name;
            }
        }
        EXPECT_TRUE(s.sim.running());
    }
}

// A new kind of damage needs its value here as well as a case in damage(), or it is never run.
INSTANTIATE_TEST_SUITE_P(EachDamage, BrokenAssets,
                         ::testing::Values(Damage::missing, Damage::empty, Damage::truncated,
                                           Damage::randomBytes, Damage::text));

}  // namespace
