// Draws the program's icon at the sizes of the desktop's icon theme into the
// directory given as the only argument (packaging/icons in the repository):
// elevator-48.png, elevator-64.png, elevator-128.png and elevator-256.png.
//
// The building in the program's own colours: yellow slabs on black, the blue
// car in its shaft and a red passenger waiting, on a rounded square. Each
// pixel is the average of 4 by 4 samples, so the edges are smooth at every
// size and the pictures are the same on every machine.

#include "base/sfml.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr unsigned sizes[] = {48, 64, 128, 256};
constexpr int samples = 4;  // per pixel and axis

const sf::Color transparent{0, 0, 0, 0};
const sf::Color night{20, 20, 20, 255};
const sf::Color slab{255, 255, 0, 255};
const sf::Color car{0, 0, 255, 255};
const sf::Color passenger{255, 0, 0, 255};

struct Box {
    float left, top, right, bottom;  // in parts of the icon's side
    bool contains(float x, float y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

const Box slabs[] = {
    {0.10f, 0.30f, 0.64f, 0.35f}, {0.10f, 0.55f, 0.64f, 0.60f}, {0.10f, 0.80f, 0.64f, 0.85f}};
const Box cabin{0.67f, 0.35f, 0.90f, 0.60f};
const Box waiting{0.44f, 0.64f, 0.58f, 0.80f};
constexpr float cornerRadius = 0.16f;  // of the rounded square, in parts of its side

bool insideRoundedSquare(float x, float y) {
    const float cx =
        x < cornerRadius ? cornerRadius : (x > 1 - cornerRadius ? 1 - cornerRadius : x);
    const float cy =
        y < cornerRadius ? cornerRadius : (y > 1 - cornerRadius ? 1 - cornerRadius : y);
    const float dx = x - cx;
    const float dy = y - cy;
    return x >= 0 && x < 1 && y >= 0 && y < 1 && dx * dx + dy * dy <= cornerRadius * cornerRadius;
}

sf::Color colourAt(float x, float y) {
    if (!insideRoundedSquare(x, y)) {
        return transparent;
    }
    if (std::any_of(std::begin(slabs), std::end(slabs),
                    [x, y](const Box& b) { return b.contains(x, y); })) {
        return slab;
    }
    if (cabin.contains(x, y)) {
        return car;
    }
    if (waiting.contains(x, y)) {
        return passenger;
    }
    return night;
}

bool write(const std::string& dir, unsigned size) {
    sf::Image image = sfml::image(size, size, transparent);
    const float step = 1.0f / static_cast<float>(size * samples);
    for (unsigned py = 0; py < size; ++py) {
        for (unsigned px = 0; px < size; ++px) {
            // Colours are summed premultiplied by their coverage.
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const float x = step * (static_cast<float>(px * samples + sx) + 0.5f);
                    const float y = step * (static_cast<float>(py * samples + sy) + 0.5f);
                    const sf::Color c = colourAt(x, y);
                    r += c.r * c.a / 255u;
                    g += c.g * c.a / 255u;
                    b += c.b * c.a / 255u;
                    a += c.a;
                }
            }
            if (a == 0) {
                continue;
            }
            const auto channel = [a](unsigned premultiplied) {
                return static_cast<std::uint8_t>((premultiplied * 255u + a / 2) / a);
            };
            sfml::setPixel(image, px, py,
                           {channel(r), channel(g), channel(b),
                            static_cast<std::uint8_t>(a / (samples * samples))});
        }
    }
    return image.saveToFile(dir + "/elevator-" + std::to_string(size) + ".png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = std::all_of(std::begin(sizes), std::end(sizes),
                                [&dir](unsigned size) { return write(dir, size); });
    return ok ? 0 : 1;
}
