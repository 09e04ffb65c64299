// The reference for the whole-process cost: an SFML window of the same size,
// capped at 30 frames per second, that only takes its events, clears and
// presents. Ends on Escape or the close button, like the simulator.

#include <SFML/Graphics.hpp>

int main() {
    sf::RenderWindow window(sf::VideoMode(1200, 600, 32), "Elevator",
                            sf::Style::Titlebar | sf::Style::Close);
    window.setFramerateLimit(30);
    while (window.isOpen()) {
        sf::Event event{};
        if ((window.pollEvent(event) && event.type == sf::Event::Closed) ||
            sf::Keyboard::isKeyPressed(sf::Keyboard::Escape)) {
            window.close();
        }
        window.clear(sf::Color::Black);
        window.display();
    }
    return 0;
}
