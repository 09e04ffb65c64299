// The view: opening the window, building every drawable once, taking over the
// model's state after a frame step, and drawing a frame.

#include <algorithm>
#include <string>
#include <utility>

#include "base/layout.h"
#include "view/assets.h"
#include "view/library_messages.h"
#include "view/text_style.h"
#include "view/view.h"

#include <algorithm>

using namespace layout;

namespace {

// The constructor opens the window, places the building, loads the assets and fills in the panel.
// After that, drawables are changed in place. A frame then takes two calls: update copies the
// model's look into arrows, buttons, cabin and captions, and drawScene paints the result back to
// front without presenting it. Passengers are the exception: drawScene reads them straight from
// the model, so it needs the model too. The flags fontLoaded and arrowShown decide which texts and
// arrows get drawn.
const sf::Color panelColor{137, 196, 244, 255};

const TextStyle heading{headingSize, sf::Text::Bold, sf::Color::Black};
const TextStyle floorCaption{floorCaptionSize, sf::Text::Regular, sf::Color::Black};
const TextStyle number{numberSize, sf::Text::Bold, sf::Color::Black};
const TextStyle floorNumber{numberSize, sf::Text::Bold, sf::Color::White};
const TextStyle caption{captionSize, sf::Text::Regular, sf::Color::Black};

// The leading space sets the digit in from the text's left edge: floor 3 gives " 3".
std::string floorLabel(int floor) {
    return " " + std::to_string(floor);
}

}  // namespace

sf::Color fillOf(const Body& body) {
    switch (body.look) {
        case Body::Look::walkingIn:
            return sf::Color::Red;
        case Body::Look::walkingOut:
            return sf::Color::Blue;
        // A body without a look falls through to white, a colour drawScene does not use because it
        // skips such bodies.
        case Body::Look::none:
            break;
    }
    return sf::Color::White;
}

// A missing or broken asset leaves SFML's message on stderr and the scene
// degraded, never stopped: texts stay blank, arrows invisible.
View::View(const Model& model, Language language) : words(wordsOf(language)) {
    // The window must exist before loadAssets, which sets its icon, and the font must have been
    // tried before overlay.build, which is told whether it loaded.
    openWindow();
    buildBuilding();
    loadAssets();
    buildPanel(model);
    overlay.build(fontLoaded);
}

sf::Vector2i windowPlace(sf::Vector2u desktop) {
    // Works out one axis. With a preferred place of 250 and a size of 800, a room of 1050 or more
    // gives 250, a room of 1000 gives 200, and a room of 700 gives 0, so a window larger than the
    // desktop keeps its top left corner visible. The subtraction is done on signed values because
    // an unsigned one would wrap round instead of going below zero.
    const auto along = [](int preferred, unsigned room, unsigned size) {
        return room >= static_cast<unsigned>(preferred) + size
                   ? preferred
                   : std::max(0, static_cast<int>(room) - static_cast<int>(size));
    };
    return {along(windowX, desktop.x, windowWidth), along(windowY, desktop.y, windowHeight)};
}

void View::openWindow() {
    sortLibraryMessages();
    renderWindow = sfml::window(windowWidth, windowHeight, bitsPerPixel, windowTitle,
                                sf::Style::Titlebar | sf::Style::Close);
    renderWindow->setFramerateLimit(frameRate);
    renderWindow->setPosition(windowPlace(sfml::desktopSize()));
}

void View::loadAssets() {
    // File names are appended to the directory as they are, so the separator has to be part of one
    // of the two strings.
    const std::string directory = assetDirectory();
    // Without an icon the desktop shows its own; nothing is said.
    const std::string icon = iconFile(directory);
    if (sf::Image picture; !icon.empty() && picture.loadFromFile(icon)) {
        sfml::setIcon(*renderWindow, picture);
    }
    // The texts already refer to this font object, so it is loaded in place. The result is kept
    // because drawScene writes no text without it.
    fontLoaded = sfml::loadFont(font, directory + fontFile);
    // A texture that failed to load stays empty, and its arrows invisible.
    for (const auto& [texture, file] :
         {std::pair{&arrow1Texture, arrow1File}, std::pair{&arrow2Texture, arrow2File},
          std::pair{&arrow1ActiveTexture, arrow1ActiveFile},
          std::pair{&arrow2ActiveTexture, arrow2ActiveFile}}) {
        // The result is dropped on purpose, so one failed image does not keep the others from
        // loading.
        static_cast<void>(texture->loadFromFile(directory + file));
    }
}

void View::buildBuilding() {
    for (std::size_t i = 0; i < floors.size(); ++i) {
        floors[i].setFillColor(sf::Color::Yellow);
        floors[i].setSize(slabSize);
        // Slabs count from the top down, since y grows downwards: slab 2 lies two storeys below
        // slab 0. The floor numbers below are indexed by floor instead.
        floors[i].setPosition({slabX, slabTopY + static_cast<float>(storeyHeight * i)});
    }
    cabin.setFillColor(sf::Color::Blue);
    cabin.setSize(cabinSize);
    // A starting place only; update moves the cabin to the model's height.
    cabin.setPosition({shaftX, static_cast<float>(floorY(0))});
    walker.setSize(humanSize);
    // The arrays indexed here and in the other floor loops hold six elements, so floorCount must
    // not exceed six.
    for (int k = 0; k < floorCount; ++k) {
        placeText(floorNumbers[k], floorLabel(k), floorNumber,
                  {floorNumberX, static_cast<float>(floorY(k) + floorNumberDrop)});
    }
}

void View::buildPanel(const Model& model) {
    panel.setFillColor(panelColor);
    panel.setSize(panelSize);
    panel.setPosition(panelPosition);

    placeText(addLabel, words.addLabel, heading, addLabelPosition);
    // The arrows get their images from the panel in every frame step.
    for (std::size_t i = 0; i < arrowSprites.size(); ++i) {
        arrowSprites[i].setPosition(Model::arrows[i].position);
        arrowSprites[i].setScale({arrowScale, arrowScale});
    }
    // A sprite's colour multiplies its image's pixels, so this tint stays on whichever image
    // update gives the arrow.
    arrowSprites[Model::endDown].setColor(sf::Color::Yellow);
    // Taken before the captions are written from it, so that showCaptions later compares against
    // what the texts really say.
    shown = model.captions();
    placeText(startFloorText, words.startFloor(shown.startFloor), floorCaption,
              startFloorTextPosition);
    placeText(endFloorText, words.endFloor(shown.endFloor), floorCaption, endFloorTextPosition);
    addButton.setFillColor(buttonColor);
    addButton.setPosition(addButtonPosition);
    addButton.setSize(addButtonSize);

    placeText(sendLabel, words.sendLabel, heading, sendLabelPosition);
    for (int k = 0; k < floorCount; ++k) {
        floorButtons[k].setFillColor(buttonColor);
        floorButtons[k].setSize(callButtonSize);
        floorButtons[k].setPosition(callButtonPosition(k));
        placeText(buttonNumbers[k], floorLabel(k), number, callButtonPosition(k));
    }

    placeText(loadText, words.load(shown.load), caption, loadTextPosition);
    placeText(passengersText, words.riders(shown.riders), caption, passengersTextPosition);
}

// Each caption is compared by its value, not its text, and the stored value changes together with
// the text. Changing one without the other would leave a stale caption on screen.
void View::showCaptions(const Model::Captions& wanted) {
    if (wanted.startFloor != shown.startFloor) {
        shown.startFloor = wanted.startFloor;
        startFloorText.setString(words.startFloor(shown.startFloor));
    }
    if (wanted.endFloor != shown.endFloor) {
        shown.endFloor = wanted.endFloor;
        endFloorText.setString(words.endFloor(shown.endFloor));
    }
    if (wanted.load != shown.load) {
        shown.load = wanted.load;
        loadText.setString(words.load(shown.load));
    }
    if (wanted.riders != shown.riders) {
        shown.riders = wanted.riders;
        passengersText.setString(words.riders(shown.riders));
    }
}

// The first image resets the arrow's rectangle to the image's size; keeping
// it afterwards lets the plain and the active image swap freely.
void View::update(const Model& model, Notice notice, const std::string& reason,
                  const OperatorPanel* operatorPanel, const ChallengeCard* card) {
    for (std::size_t i = 0; i < arrowSprites.size(); ++i) {
        // A look of none leaves the arrow as it was, so one that already has an image keeps it.
        const Model::ArrowLook look = model.arrowLook(static_cast<int>(i));
        if (look != Model::ArrowLook::none) {
            // The first image points up, the second down.
            const bool up = Model::arrows[i].step > 0;
            const sf::Texture& plain = up ? arrow1Texture : arrow2Texture;
            const sf::Texture& active = up ? arrow1ActiveTexture : arrow2ActiveTexture;
            // The last argument asks for the rectangle reset: true on the arrow's first image,
            // false afterwards. The flag must therefore be set after this call, and the plain and
            // active images should share one size, or the kept rectangle would not match.
            arrowSprites[i].setTexture(look == Model::ArrowLook::active ? active : plain,
                                       !arrowShown[i]);
            arrowShown[i] = true;
        }
    }
    const auto lit = [this](bool on) { return on ? sf::Color::Yellow : buttonColor; };
    addButton.setFillColor(lit(model.addButtonLit()));
    for (int k = 0; k < floorCount; ++k) {
        floorButtons[k].setFillColor(lit(model.callButtonLit(k)));
    }
    cabin.setPosition({shaftX, model.carY()});
    showCaptions(model.captions());
    overlay.refresh(model, notice, reason, operatorPanel, card);
}

// Later drawings cover earlier ones: the car hides the passengers at the shaft,
// and the floor numbers stay readable over the squares walking past them.
void View::drawScene(const Model& model) {
    sf::RenderWindow& target = *renderWindow;
    target.clear(sf::Color::Black);
    for (const sf::RectangleShape& slab : floors) {
        target.draw(slab);
    }
    // One shape serves every passenger, so it has to be drawn at once, before the next passenger
    // moves and recolours it.
    const auto paint = [this, &target](const human& h) {
        if (h.body.look != Body::Look::none) {
            walker.setPosition(h.body.position);
            walker.setFillColor(fillOf(h.body));
            target.draw(walker);
        }
    };
    for (const human& h : model.waiting()) {
        paint(h);
    }
    for (const human& h : model.leavingPassengers()) {
        paint(h);
    }
    target.draw(cabin);
    target.draw(panel);
    const auto write = [this, &target](const sf::Text& text) {
        if (fontLoaded) {
            target.draw(text);
        }
    };
    write(addLabel);
    for (std::size_t i = 0; i < arrowSprites.size(); ++i) {
        // Until an arrow has had its first image from update, it is skipped.
        if (arrowShown[i]) {
            target.draw(arrowSprites[i]);
        }
    }
    write(startFloorText);
    write(endFloorText);
    target.draw(addButton);
    write(sendLabel);
    // Buttons go before their numbers, which stand at the same positions and would otherwise be
    // covered.
    for (const sf::RectangleShape& button : floorButtons) {
        target.draw(button);
    }
    for (const sf::Text& number : buttonNumbers) {
        write(number);
    }
    for (const sf::Text& number : floorNumbers) {
        write(number);
    }
    write(loadText);
    write(passengersText);
    target.draw(overlay);  // nothing while every overlay is hidden
}
