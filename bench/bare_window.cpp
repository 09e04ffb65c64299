// The reference for the whole-process cost: an SFML window of the same size,
// capped at 30 frames per second, that only takes its events, clears and
// presents. Ends on Escape or the close button, like the simulator.

#include "base/sfml.h"

int main() {
    const auto made =
        sfml::window(1200, 600, 32, "Elevator", sf::Style::Titlebar | sf::Style::Close);
    sf::RenderWindow& window = *made;
    window.setFramerateLimit(30);
    while (window.isOpen()) {
        sfml::WindowEvent event;
        if ((sfml::pollEvent(window, event) && event.type == sfml::WindowEvent::closed) ||
            sf::Keyboard::isKeyPressed(sf::Keyboard::Key::Escape)) {
            window.close();
        }
        window.clear(sf::Color::Black);
        window.display();
    }
    return 0;
}
