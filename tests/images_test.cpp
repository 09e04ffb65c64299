/*
 * Checks the arrow and icon pictures kept in the repository. One test runs each generator program
 * into a fresh temporary directory and compares its pictures pixel by pixel with the committed
 * ones; the others read only the committed files and check their shape and colour. Paths are
 * relative, so the tests must run from the directory that holds Images and packaging.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pixels.h"

namespace {

sf::Image load(const std::string& path) {
    sf::Image image;
    // A failed load is recorded but does not stop the test, so an empty image can be returned;
    // callers assert the size before they read pixels.
    EXPECT_TRUE(image.loadFromFile(path)) << path;
    return image;
}

// The committed images are exactly what their generators draw today.
TEST(GeneratedImages, CommittedImagesMatchTheirGenerators) {
    const struct {
        const char* generator;  // the environment variable naming it
        const char* committed;  // where its pictures are kept
        // Each name is looked up both in the generator's output and in the committed directory.
        std::vector<const char*> files;
    } generators[] = {
        {"ELEVATOR_MAKE_ARROWS",
         "Images",
         {"arrow1.png", "arrow2.png", "arrow1active.png", "arrow2active.png"}},
        {"ELEVATOR_MAKE_ICON",
         "packaging/icons",
         {"elevator-48.png", "elevator-64.png", "elevator-128.png", "elevator-256.png"}},
    };
    for (const auto& g : generators) {
        const char* generator = std::getenv(g.generator);
        // An unset variable fails the test instead of skipping it, and stops before the null
        // pointer is made into a string.
        ASSERT_NE(generator, nullptr) << g.generator << " names the generator";
        // A directory of its own: another run of the tests may be drawing too.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "elevator-generated-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the directory's name can be taken from pattern
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        const std::filesystem::path dir = pattern;
        ASSERT_EQ(std::system((std::string(generator) + " " + dir.string()).c_str()), 0);
        for (const char* name : g.files) {
            const sf::Image fresh = load((dir / name).string());
            const sf::Image committed = load(std::string(g.committed) + "/" + name);
            // Equal sizes must be certain here, as the comparison below reads width x height x 4
            // bytes from both images.
            ASSERT_EQ(fresh.getSize(), committed.getSize()) << name;
            const sf::Vector2u size = fresh.getSize();
            const bool same =
                std::equal(fresh.getPixelsPtr(), fresh.getPixelsPtr() + size.x * size.y * 4,
                           committed.getPixelsPtr());
            EXPECT_TRUE(same) << name << " differs from the generator's output";
        }
        std::filesystem::remove_all(dir);
    }
}

// The icon at each size: square, opaque in the middle, clear in the corners.
TEST(GeneratedImages, IconIsARoundedSquareAtEverySize) {
    for (unsigned size : {48u, 64u, 128u, 256u}) {
        const sf::Image icon = load("packaging/icons/elevator-" + std::to_string(size) + ".png");
        ASSERT_EQ(icon.getSize(), sf::Vector2u(size, size));
        EXPECT_EQ(sfml::pixel(icon, 0, 0).a, 0) << size;
        EXPECT_EQ(sfml::pixel(icon, size - 1, size - 1).a, 0) << size;
        EXPECT_EQ(sfml::pixel(icon, size / 2, size / 2).a, 255) << size;
    }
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
        // Rows 60 and 340 lie equally far from the top and bottom edges of the 400 pixel height.
        // Equal counts would read as not up.
        const int topRow = countPixels(image, 0, 60, 699, 60, opaque);
        const int bottomRow = countPixels(image, 0, 340, 699, 340, opaque);
        EXPECT_EQ(topRow < bottomRow, c.up) << c.file;
        // The bound works both ways: an active arrow needs over 10000 core pixels of the 280000,
        // an inactive one may have at most 10000.
        EXPECT_EQ(countPixels(image, 0, 0, 699, 399, is(arrowCore)) > 10000, c.active) << c.file;
    }
}

}  // namespace
