#pragma once

#include <SFML/Graphics.hpp>

#include <array>
#include <memory>
#include <string>

#include "model.h"
#include "overlay.h"

// How a passenger's look is painted.
sf::Color fillOf(const Body& body);

// The window and everything drawn in it: the font, the arrows' images and
// every drawable, built once and changed in place. After each frame step it
// takes over what the model shows; a caption is rewritten only when its text
// changed.
class View {
  public:
    explicit View(const Model& model);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    sf::RenderWindow& window() { return *renderWindow; }
    const sf::RenderWindow& window() const { return *renderWindow; }

    // Takes over the state after a frame step.
    void update(const Model& model);
    // Draws the scene into the window, without presenting it.
    void drawScene(const Model& model);

  private:
    friend struct ElevatorProbe;

    void openWindow();
    void loadAssets();
    void buildBuilding();
    void buildPanel(const Model& model);
    static void showCaption(sf::Text& text, std::string& shown, const std::string& wanted);

    std::unique_ptr<sf::RenderWindow> renderWindow;
    std::array<sf::RectangleShape, 6> floors;  // [0] is the top slab
    sf::RectangleShape cabin;
    sf::RectangleShape walker;  // painted for each passenger in turn
    sf::RectangleShape panel;
    sf::Font font;
    sf::Text addLabel;
    sf::Text startFloorText;
    sf::Text endFloorText;
    sf::Text sendLabel;
    std::array<sf::Text, 6> buttonNumbers;  // indexed by floor
    std::array<sf::Text, 6> floorNumbers;   // indexed by floor
    sf::Text loadText;
    sf::Text passengersText;
    sf::Texture arrow1Texture;
    sf::Texture arrow2Texture;
    sf::Texture arrow1ActiveTexture;
    sf::Texture arrow2ActiveTexture;
    std::array<sf::Sprite, 4> arrowSprites;  // in the model's arrow order
    sf::RectangleShape addButton;
    std::array<sf::RectangleShape, 6> floorButtons;  // indexed by floor
    sf::Color buttonColor{0, 148, 0, 255};
    Overlay overlay;

    // The captions' texts as last set, so that an unchanged one is not converted again.
    std::string startFloorShown;
    std::string endFloorShown;
    std::string loadShown;
    std::string ridersShown;
};
