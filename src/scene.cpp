// The scene: opening the window, building every drawable once, drawing a frame,
// and the two captions that follow the state.

#include <string>

#include "elevator.h"
#include "layout.h"

using namespace layout;

namespace {

constexpr const char* fontFile = "Fonts/Dosis-Light.ttf";
constexpr const char* arrow1File = "Images/arrow1.png";
constexpr const char* arrow2File = "Images/arrow2.png";
constexpr const char* arrow1ActiveFile = "Images/arrow1active.png";
constexpr const char* arrow2ActiveFile = "Images/arrow2active.png";

// How a kind of text is written; every text uses the one font.
struct TextStyle {
    unsigned size;
    sf::Uint32 style;
    sf::Color colour;
};
const TextStyle heading{headingSize, sf::Text::Bold, sf::Color::Black};
const TextStyle floorCaption{floorCaptionSize, sf::Text::Regular, sf::Color::Black};
const TextStyle number{numberSize, sf::Text::Bold, sf::Color::Black};
const TextStyle floorNumber{numberSize, sf::Text::Bold, sf::Color::White};
const TextStyle caption{captionSize, sf::Text::Regular, sf::Color::Black};

void placeText(sf::Text& text, const sf::Font& font, const std::string& string,
               const TextStyle& look, sf::Vector2f position) {
    text.setFont(font);
    text.setString(string);
    text.setCharacterSize(look.size);
    text.setStyle(look.style);
    text.setFillColor(look.colour);
    text.setPosition(position);
}

std::string floorLabel(int floor) {
    return " " + std::to_string(floor);
}

}  // namespace

std::string masstring(int load) {
    return "Obciazenie windy wynosi: " + std::to_string(load) + " kg";
}

// Takes its riders by value, as its callers expect of it.
// cppcheck-suppress passedByValue
std::string elevatorppl(std::vector<human> riders) {  // NOLINT(performance-unnecessary-value-param)
    std::string caption = "Pasazerowie windy: ";
    for (const human& rider : riders) {
        caption += std::to_string(rider.destination) + ", ";
    }
    return caption;
}

// A missing or broken asset leaves SFML's message on stderr and the scene
// degraded, never stopped: texts stay blank, arrows invisible.
void Elevator::setup() {
    openWindow();
    load = 0;  // the first load caption is built from it
    buildBuilding();
    loadAssets();
    buildPanel();
    overlay.build(font);

    direction = 2;
    clicked = false;
    idleFrames = 0;
    exitTimer = 0;
    lastStop = -1;
}

void Elevator::openWindow() {
    window = std::make_unique<sf::RenderWindow>(
        sf::VideoMode(windowWidth, windowHeight, bitsPerPixel), windowTitle,
        sf::Style::Titlebar | sf::Style::Close, sf::ContextSettings());
    window->setFramerateLimit(frameRate);
    window->setPosition({windowX, windowY});
}

void Elevator::loadAssets() {
    font.loadFromFile(fontFile);
    arrow1Texture.loadFromFile(arrow1File);
    arrow2Texture.loadFromFile(arrow2File);
    arrow1ActiveTexture.loadFromFile(arrow1ActiveFile);
    arrow2ActiveTexture.loadFromFile(arrow2ActiveFile);
}

void Elevator::buildBuilding() {
    for (std::size_t i = 0; i < floors.size(); ++i) {
        floors[i].setFillColor(sf::Color::Yellow);
        floors[i].setSize(slabSize);
        floors[i].setPosition(slabX, slabTopY + static_cast<float>(storeyHeight * i));
    }
    cabin.setFillColor(sf::Color::Blue);
    cabin.setSize(cabinSize);
    cabin.setPosition(shaftX, static_cast<float>(floorY(0)));
    for (int k = 0; k < floorCount; ++k) {
        placeText(floorNumbers[k], font, floorLabel(k), floorNumber,
                  {floorNumberX, static_cast<float>(floorY(k) + floorNumberDrop)});
    }
}

void Elevator::buildPanel() {
    panel.setFillColor(panelColor);
    panel.setSize(panelSize);
    panel.setPosition(panelPosition);

    placeText(addLabel, font, "Dodaj pasazera", heading, addLabelPosition);
    // The arrows get their images from the panel in every frame step.
    for (const Arrow& arrow : arrows()) {
        arrow.sprite.setPosition(arrow.position);
        arrow.sprite.setScale(arrowScale, arrowScale);
    }
    endDownArrow.setColor(sf::Color::Yellow);
    placeText(startFloorText, font, "Pietro poczatkowe: 0", floorCaption, startFloorTextPosition);
    placeText(endFloorText, font, "Pietro docelowe: 0", floorCaption, endFloorTextPosition);
    addButton.setFillColor(buttonColor);
    addButton.setPosition(addButtonPosition);
    addButton.setSize(addButtonSize);

    placeText(sendLabel, font, "Wyslij winde na pietro: ", heading, sendLabelPosition);
    for (int k = 0; k < floorCount; ++k) {
        floorButtons[k].setFillColor(buttonColor);
        floorButtons[k].setSize(callButtonSize);
        floorButtons[k].setPosition(callButtonPosition(k));
        placeText(buttonNumbers[k], font, floorLabel(k), number, callButtonPosition(k));
    }

    loadCaption = masstring(load);
    placeText(loadText, font, loadCaption, caption, loadTextPosition);
    placeText(passengersText, font, elevatorppl(cabinHumans), caption, passengersTextPosition);
}

void Elevator::draw() {
    drawScene();
    // Waits as needed to hold the frame-rate limit, which paces the whole loop.
    window->display();
}

// Later drawings cover earlier ones: the car hides the passengers at the shaft,
// and the floor numbers stay readable over the squares walking past them.
void Elevator::drawScene() {
    window->clear(sf::Color::Black);
    for (const sf::RectangleShape& slab : floors) {
        window->draw(slab);
    }
    for (const human& h : waitingHumans) {
        window->draw(h.body);
    }
    for (const human& h : leavingHumans) {
        window->draw(h.body);
    }
    window->draw(cabin);
    window->draw(panel);
    window->draw(addLabel);
    window->draw(startUpArrow);
    window->draw(startDownArrow);
    window->draw(endUpArrow);
    window->draw(endDownArrow);
    window->draw(startFloorText);
    window->draw(endFloorText);
    window->draw(addButton);
    window->draw(sendLabel);
    for (const sf::RectangleShape& button : floorButtons) {
        window->draw(button);
    }
    for (const sf::Text& number : buttonNumbers) {
        window->draw(number);
    }
    for (const sf::Text& number : floorNumbers) {
        window->draw(number);
    }
    window->draw(loadText);
    window->draw(passengersText);
    overlay.draw(*window);  // nothing while every overlay is hidden
}
