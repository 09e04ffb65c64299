/*
 * Checks the arrow images in two ways: against a fresh run of the generator, pixel by pixel, and
 * by their own shape and colour. Both tests read the committed files through one loader, by paths
 * relative to the working directory. The first also needs the generator's path in the environment,
 * and fails without it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pixels.h"

namespace {

sf::Image load(const std::string& path) {
    sf::Image image;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; the test
    // fails but runs on.
    EXPECT_TRUE(image.loadFromFile(path)) << path;
    return image;
}

// The committed images are exactly what the generator draws today.
TEST(ArrowImages, CommittedImagesMatchTheGenerator) {
    const char* generator = std::getenv("ELEVATOR_MAKE_ARROWS");
    ASSERT_NE(generator, nullptr) << "ELEVATOR_MAKE_ARROWS names the generator";
    const auto dir = std::filesystem::temp_directory_path() / "elevator-arrows-test";
    // A directory left by a run that an ASSERT ended early is no error here.
    std::filesystem::create_directories(dir);
    ASSERT_EQ(std::system((std::string(generator) + " " + dir.string()).c_str()), 0);
    for (const char* name : {"arrow1.png", "arrow2.png", "arrow1active.png", "arrow2active.png"}) {
        const sf::Image fresh = load((dir / name).string());
        const sf::Image committed = load(std::string("Images/") + name);
        // Must come before the comparison, which reads as many bytes from the committed image as
        // the fresh one has, four a pixel.
        ASSERT_EQ(fresh.getSize(), committed.getSize()) << name;
        const sf::Vector2u size = fresh.getSize();
        const bool same =
            std::equal(fresh.getPixelsPtr(), fresh.getPixelsPtr() + size.x * size.y * 4,
                       committed.getPixelsPtr());
        EXPECT_TRUE(same) << name << " differs from the generator's output";
    }
    std::filesystem::remove_all(dir);
}

// Up arrows are wide at the bottom of their head, which sits above the stem.
TEST(ArrowImages, PointTheirWayAndLightUp) {
    const struct {
        const char* file;
        bool up;
        bool active;
    } cases[] = {{"Images/arrow1.png", true, false},
                 {"Images/arrow2.png", false, false},
                 {"Images/arrow1active.png", true, true},
                 {"Images/arrow2active.png", false, true}};
    for (const auto& c : cases) {
        const sf::Image image = load(c.file);
        ASSERT_EQ(image.getSize(), sf::Vector2u(700, 400)) << c.file;
        auto opaque = [](sf::Color p) { return p.a == 255; };
        // Rows 60 and 340 mirror each other in the 400-pixel height; the narrower one tells the
        // direction.
        const int topRow = countPixels(image, 0, 60, 699, 60, opaque);
        const int bottomRow = countPixels(image, 0, 340, 699, 340, opaque);
        EXPECT_EQ(topRow < bottomRow, c.up) << c.file;
        // Over 10000 of the 280000 pixels must have the core colour to count as lit.
        EXPECT_EQ(countPixels(image, 0, 0, 699, 399, is(arrowCore)) > 10000, c.active) << c.file;
    }
}

}  // namespace
