#pragma once

// SFML 2.5, 2.6 and 3 from one source: every call that is spelled
// differently between them is here, and only here. The rest of the program
// uses spellings both accept (sf::Keyboard::Key::A, vector arguments) and
// these helpers for the others.

#include <SFML/Graphics.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace sfml {

// A text in `font`, which may be loaded later; SFML 3 has no text without one.
inline sf::Text text(const sf::Font& font) {
#if SFML_VERSION_MAJOR >= 3
    return sf::Text(font);
#else
    sf::Text made;
    made.setFont(font);
    return made;
#endif
}

template <std::size_t... I>
std::array<sf::Text, sizeof...(I)> textsOf(const sf::Font& typeface, std::index_sequence<I...>) {
    return {{(static_cast<void>(I), text(typeface))...}};
}

template <std::size_t N>
std::array<sf::Text, N> texts(const sf::Font& typeface) {
    return textsOf(typeface, std::make_index_sequence<N>());
}

// A sprite that is to show `texture`. SFML 2 starts it without one; SFML 3
// cannot. Either way the first setTexture must reset its rectangle.
inline sf::Sprite sprite([[maybe_unused]] const sf::Texture& picture) {
#if SFML_VERSION_MAJOR >= 3
    return sf::Sprite(picture);
#else
    return sf::Sprite();
#endif
}

template <std::size_t... I>
std::array<sf::Sprite, sizeof...(I)> spritesOf(const sf::Texture& picture,
                                               std::index_sequence<I...>) {
    return {{(static_cast<void>(I), sprite(picture))...}};
}

template <std::size_t N>
std::array<sf::Sprite, N> sprites(const sf::Texture& picture) {
    return spritesOf(picture, std::make_index_sequence<N>());
}

// Opens a window of the default context settings, not resizable.
inline std::unique_ptr<sf::RenderWindow> window(unsigned width, unsigned height,
                                                unsigned bitsPerPixel, const char* title,
                                                std::uint32_t style) {
#if SFML_VERSION_MAJOR >= 3
    return std::make_unique<sf::RenderWindow>(sf::VideoMode({width, height}, bitsPerPixel), title,
                                              style, sf::State::Windowed, sf::ContextSettings());
#else
    return std::make_unique<sf::RenderWindow>(sf::VideoMode(width, height, bitsPerPixel), title,
                                              style, sf::ContextSettings());
#endif
}

// The desktop's size, in pixels.
inline sf::Vector2u desktopSize() {
#if SFML_VERSION_MAJOR >= 3
    return sf::VideoMode::getDesktopMode().size;
#else
    const sf::VideoMode mode = sf::VideoMode::getDesktopMode();
    return {mode.width, mode.height};
#endif
}

// Gives the window the picture the desktop shows for it.
inline void setIcon(sf::Window& shown, const sf::Image& icon) {
#if SFML_VERSION_MAJOR >= 3
    shown.setIcon(icon.getSize(), icon.getPixelsPtr());
#else
    shown.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
#endif
}

inline bool loadFont(sf::Font& font, const std::string& path) {
#if SFML_VERSION_MAJOR >= 3
    return font.openFromFile(path);
#else
    return font.loadFromFile(path);
#endif
}

// The right edge of a rectangle.
inline float right(const sf::FloatRect& r) {
#if SFML_VERSION_MAJOR >= 3
    return r.position.x + r.size.x;
#else
    return r.left + r.width;
#endif
}

inline float left(const sf::FloatRect& r) {
#if SFML_VERSION_MAJOR >= 3
    return r.position.x;
#else
    return r.left;
#endif
}

// The texture a sprite shows.
inline const sf::Texture* texture(const sf::Sprite& shown) {
#if SFML_VERSION_MAJOR >= 3
    return &shown.getTexture();
#else
    return shown.getTexture();
#endif
}

// The font a text is written in.
inline const sf::Font* font(const sf::Text& written) {
#if SFML_VERSION_MAJOR >= 3
    return &written.getFont();
#else
    return written.getFont();
#endif
}

// A rectangle's corner and size by the names SFML 2 gives them.
struct Box {
    float left, top, width, height;
};

inline Box box(const sf::FloatRect& r) {
#if SFML_VERSION_MAJOR >= 3
    return {r.position.x, r.position.y, r.size.x, r.size.y};
#else
    return {r.left, r.top, r.width, r.height};
#endif
}

inline std::string string(const sf::String& s) {
    return s.toAnsiString();
}

// A window event as a frame step sees it: a close request, a key press with
// its key, pointer motion, a press of the left button, or anything else
// (focus, text, a key's release, the wheel, a resize, ...).
struct WindowEvent {
    enum Type : std::uint8_t { closed, keyPressed, mouseMoved, leftPressed, other };
    Type type = other;
    sf::Keyboard::Key code = sf::Keyboard::Key::Unknown;
};

// Takes the next pending event of `window`; false when none was pending.
inline bool pollEvent(sf::Window& from, WindowEvent& out) {
#if SFML_VERSION_MAJOR >= 3
    const std::optional<sf::Event> event = from.pollEvent();
    if (!event) {
        return false;
    }
    out = {};
    if (event->is<sf::Event::Closed>()) {
        out.type = WindowEvent::closed;
    } else if (const auto* key = event->getIf<sf::Event::KeyPressed>()) {
        out.type = WindowEvent::keyPressed;
        out.code = key->code;
    } else if (event->is<sf::Event::MouseMoved>()) {
        out.type = WindowEvent::mouseMoved;
    } else if (const auto* button = event->getIf<sf::Event::MouseButtonPressed>();
               button && button->button == sf::Mouse::Button::Left) {
        out.type = WindowEvent::leftPressed;
    }
    return true;
#else
    sf::Event event{};
    if (!from.pollEvent(event)) {
        return false;
    }
    out = {};
    if (event.type == sf::Event::Closed) {
        out.type = WindowEvent::closed;
    } else if (event.type == sf::Event::KeyPressed) {
        out.type = WindowEvent::keyPressed;
        out.code = event.key.code;
    } else if (event.type == sf::Event::MouseMoved) {
        out.type = WindowEvent::mouseMoved;
    } else if (event.type == sf::Event::MouseButtonPressed &&
               event.mouseButton.button == sf::Mouse::Left) {
        out.type = WindowEvent::leftPressed;
    }
    return true;
#endif
}

// What a render target shows now, read back before it is presented.
inline sf::Image capture(const sf::RenderWindow& shown) {
    sf::Texture frame;
#if SFML_VERSION_MAJOR >= 3
    static_cast<void>(frame.resize(shown.getSize()));
#else
    frame.create(shown.getSize().x, shown.getSize().y);
#endif
    frame.update(shown);
    return frame.copyToImage();
}

inline sf::Color pixel(const sf::Image& image, unsigned x, unsigned y) {
#if SFML_VERSION_MAJOR >= 3
    return image.getPixel({x, y});
#else
    return image.getPixel(x, y);
#endif
}

inline void setPixel(sf::Image& image, unsigned x, unsigned y, sf::Color colour) {
#if SFML_VERSION_MAJOR >= 3
    image.setPixel({x, y}, colour);
#else
    image.setPixel(x, y, colour);
#endif
}

inline sf::Image image(unsigned width, unsigned height, sf::Color colour) {
#if SFML_VERSION_MAJOR >= 3
    return sf::Image({width, height}, colour);
#else
    sf::Image made;
    made.create(width, height, colour);
    return made;
#endif
}

}  // namespace sfml
