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

sf::Vector2f callButtonPosition(int floor) {
    return {callButtonX + callButtonPitch * static_cast<float>(floor), callButtonY};
}

std::string floorNumber(int floor) {
    return " " + std::to_string(floor);
}

}  // namespace

std::string masstring(int load) {
    return "Obciazenie windy wynosi: " + std::to_string(load) + " kg";
}

// Takes its riders by value, as its callers expect of it.
std::string elevatorppl(std::vector<human> riders) {  // NOLINT(performance-unnecessary-value-param)
    std::string caption = "Pasazerowie windy: ";
    for (const human& rider : riders) {
        caption += std::to_string(rider.destination) + ", ";
    }
    return caption;
}

// Load failures are deliberately not tested: SFML reports them on stderr and
// the scene degrades to blank texts or invisible arrows.
void Elevator::setup() {
    // Window
    window = std::make_unique<sf::RenderWindow>(
        sf::VideoMode(windowWidth, windowHeight, bitsPerPixel), windowTitle,
        sf::Style::Titlebar | sf::Style::Close, sf::ContextSettings());
    window->setFramerateLimit(frameRate);
    window->setPosition({windowX, windowY});

    load = 0;

    // Building and panel background
    for (std::size_t i = 0; i < floors.size(); ++i) {
        floors[i].setFillColor(sf::Color::Yellow);
        floors[i].setSize(slabSize);
        floors[i].setPosition(slabX, slabTopY + static_cast<float>(storeyHeight * i));
    }
    cabin.setFillColor(sf::Color::Blue);
    cabin.setSize(cabinSize);
    cabin.setPosition(shaftX, static_cast<float>(floorY(0)));
    panel.setFillColor(panelColor);
    panel.setSize(panelSize);
    panel.setPosition(panelPosition);

    font.loadFromFile(fontFile);

    addLabel.setFont(font);
    addLabel.setCharacterSize(headingSize);
    addLabel.setFillColor(sf::Color::Black);
    addLabel.setString("Dodaj pasazera");
    addLabel.setStyle(sf::Text::Bold);
    addLabel.setPosition(addLabelPosition);

    arrow1Texture.loadFromFile(arrow1File);
    arrow2Texture.loadFromFile(arrow2File);
    arrow1ActiveTexture.loadFromFile(arrow1ActiveFile);
    arrow2ActiveTexture.loadFromFile(arrow2ActiveFile);

    // The arrows get their images from the panel in every frame step.
    startUpArrow.setPosition(startUpArrowPosition);
    startDownArrow.setPosition(startDownArrowPosition);
    endUpArrow.setPosition(endUpArrowPosition);
    endDownArrow.setPosition(endDownArrowPosition);
    for (sf::Sprite* arrow : {&startUpArrow, &startDownArrow, &endUpArrow, &endDownArrow}) {
        arrow->setScale(arrowScale, arrowScale);
    }
    endDownArrow.setColor(sf::Color::Yellow);

    startFloorText.setFont(font);
    startFloorText.setCharacterSize(floorCaptionSize);
    startFloorText.setFillColor(sf::Color::Black);
    startFloorText.setPosition(startFloorTextPosition);
    startFloorText.setString("Pietro poczatkowe: 0");
    endFloorText = startFloorText;
    endFloorText.setPosition(endFloorTextPosition);
    endFloorText.setString("Pietro docelowe: 0");

    addButton.setFillColor(buttonColor);
    addButton.setPosition(addButtonPosition);
    addButton.setSize(addButtonSize);

    sendLabel.setFont(font);
    sendLabel.setCharacterSize(headingSize);
    sendLabel.setFillColor(sf::Color::Black);
    sendLabel.setString("Wyslij winde na pietro: ");
    sendLabel.setStyle(sf::Text::Bold);
    sendLabel.setPosition(sendLabelPosition);

    // Call buttons and their numbers are copies of the first, moved along the row.
    floorButtons[0].setFillColor(buttonColor);
    floorButtons[0].setSize(callButtonSize);
    floorButtons[0].setPosition(callButtonPosition(0));
    for (int k = 1; k < floorCount; ++k) {
        floorButtons[k] = floorButtons[0];
        floorButtons[k].setPosition(callButtonPosition(k));
    }
    buttonNumbers[0].setFont(font);
    buttonNumbers[0].setCharacterSize(numberSize);
    buttonNumbers[0].setFillColor(sf::Color::Black);
    buttonNumbers[0].setString(floorNumber(0));
    buttonNumbers[0].setStyle(sf::Text::Bold);
    buttonNumbers[0].setPosition(callButtonPosition(0));
    for (int k = 1; k < floorCount; ++k) {
        buttonNumbers[k] = buttonNumbers[0];
        buttonNumbers[k].setString(floorNumber(k));
        buttonNumbers[k].setPosition(callButtonPosition(k));
    }

    // The floor numbers beside the building are white copies of the button numbers.
    for (int k = 0; k < floorCount; ++k) {
        floorNumbers[k] = buttonNumbers[k];
        floorNumbers[k].setPosition(floorNumberX, static_cast<float>(floorY(k) + floorNumberDrop));
        floorNumbers[k].setFillColor(sf::Color::White);
    }

    loadCaption = masstring(load);
    loadText.setString(loadCaption);
    loadText.setFont(font);
    loadText.setCharacterSize(captionSize);
    loadText.setFillColor(sf::Color::Black);
    loadText.setPosition(loadTextPosition);

    passengersText.setString(elevatorppl(cabinHumans));
    passengersText.setFont(font);
    passengersText.setCharacterSize(captionSize);
    passengersText.setFillColor(sf::Color::Black);
    passengersText.setPosition(passengersTextPosition);

    direction = 2;
    clicked = false;
    idleFrames = 0;
    exitTimer = 0;
    lastStop = -1;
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
}
