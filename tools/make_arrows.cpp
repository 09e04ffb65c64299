// Draws the four arrow images of the panel into the directory given as the
// only argument (Images/ in the repository). The panel shows them at a tenth
// of their size, so 700 by 400 pixels fill an arrow's 71 by 41 pixel hit box.
//
// The plain arrows are near-black; the highlighted ones are white with a dark
// rim. Both keep their red and green, so the yellow tint of one arrow, which
// removes blue, still leaves it visible on the light-blue panel.

#include "base/sfml.h"

#include <cstdio>
#include <string>

namespace {

constexpr unsigned width = 700;
constexpr unsigned height = 400;
constexpr float centreX = width / 2.0f;
constexpr float centreY = height / 2.0f;
constexpr float innerScale = 0.75f;  // the highlighted arrow's white core
const sf::Color rim{30, 30, 30, 255};
const sf::Color core{255, 255, 255, 255};
const sf::Color clear{0, 0, 0, 0};

// The up arrow: a triangular head over a stem, in image pixels.
bool insideUpArrow(float x, float y) {
    const float headTop = 10;
    const float headBottom = 210;
    const float headHalfWidth = 300;
    if (y >= headTop && y <= headBottom) {
        const float halfWidth = headHalfWidth * (y - headTop) / (headBottom - headTop);
        return x >= centreX - halfWidth && x <= centreX + halfWidth;
    }
    return y > headBottom && y <= 390 && x >= 230 && x <= 470;
}

bool insideScaled(float x, float y, float scale, bool pointsUp) {
    const float ux = centreX + (x - centreX) / scale;
    float uy = centreY + (y - centreY) / scale;
    if (!pointsUp) {
        uy = static_cast<float>(height) - 1 - uy;
    }
    return insideUpArrow(ux, uy);
}

bool write(const std::string& path, bool pointsUp, bool active) {
    sf::Image image = sfml::image(width, height, clear);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            if (!insideScaled(fx, fy, 1, pointsUp)) {
                continue;
            }
            const bool inCore = active && insideScaled(fx, fy, innerScale, pointsUp);
            sfml::setPixel(image, x, y, inCore ? core : rim);
        }
    }
    return image.saveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = write(dir + "/arrow1.png", true, false) &&
                    write(dir + "/arrow2.png", false, false) &&
                    write(dir + "/arrow1active.png", true, true) &&
                    write(dir + "/arrow2active.png", false, true);
    return ok ? 0 : 1;
}
