#pragma once

#include <array>
#include <memory>
#include <string>

#include "base/sfml.h"
#include "model/model.h"
#include "view/overlay.h"
#include "view/words.h"

// How a passenger's look is painted.
sf::Color fillOf(const Body& body);

// Where the window opens on a desktop of `desktop` pixels: at (250, 250),
// or, where part of it would be off a smaller desktop, up and left as far as
// it takes for all of it to show.
sf::Vector2i windowPlace(sf::Vector2u desktop);

// The window and everything drawn in it: the font, the arrows' images and
// every drawable, built once and changed in place. After each frame step it
// takes over what the model shows; a caption is rewritten only when its text
// changed.
class View {
  public:
    // The window showing `model`, its texts in `language`.
    explicit View(const Model& model, Language language = Language::pl);
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    sf::RenderWindow& window() { return *renderWindow; }
    const sf::RenderWindow& window() const { return *renderWindow; }

    // Takes over the state after a frame step; `notice` leads the status
    // line, and `reason`, why the operator's script failed, stands over the building.
    // `operatorPanel` is what the operator's panel shows while it is asked for.
    // `card` is the challenge played, if one is.
    void update(const Model& model, Notice notice = Notice::none, const std::string& reason = "",
                const OperatorPanel* operatorPanel = nullptr, const ChallengeCard* card = nullptr);
    // Draws the scene into the window, without presenting it.
    void drawScene(const Model& model);

  private:
    friend struct ElevatorProbe;

    void openWindow();
    void loadAssets();
    void buildBuilding();
    void buildPanel(const Model& model);
    void showCaptions(const Model::Captions& wanted);

    const Words& words;
    // The resources first: the texts and sprites are made with them.
    sf::Font font;
    bool fontLoaded = false;  // without it, texts stay blank: nothing of them is drawn
    sf::Texture arrow1Texture;
    sf::Texture arrow2Texture;
    sf::Texture arrow1ActiveTexture;
    sf::Texture arrow2ActiveTexture;
    std::array<sf::RectangleShape, 6> floors;  // [0] is the top slab
    sf::RectangleShape cabin;
    sf::RectangleShape walker;  // painted for each passenger in turn
    sf::RectangleShape panel;
    sf::Text addLabel = sfml::text(font);
    sf::Text startFloorText = sfml::text(font);
    sf::Text endFloorText = sfml::text(font);
    sf::Text sendLabel = sfml::text(font);
    std::array<sf::Text, 6> buttonNumbers = sfml::texts<6>(font);  // indexed by floor
    std::array<sf::Text, 6> floorNumbers = sfml::texts<6>(font);   // indexed by floor
    sf::Text loadText = sfml::text(font);
    sf::Text passengersText = sfml::text(font);
    // In the model's arrow order; drawn from the first frame step on, which
    // gives them their images.
    std::array<sf::Sprite, 4> arrowSprites = sfml::sprites<4>(arrow1Texture);
    std::array<bool, 4> arrowShown{};
    sf::RectangleShape addButton;
    std::array<sf::RectangleShape, 6> floorButtons;  // indexed by floor
    sf::Color buttonColor{0, 148, 0, 255};
    Overlay overlay{font, words};

    // What the captions were last written for, so that an unchanged one is
    // neither written nor converted again.
    Model::Captions shown;

    // Last, so that it closes first, before the resources its drawables use.
    std::unique_ptr<sf::RenderWindow> renderWindow;
};
