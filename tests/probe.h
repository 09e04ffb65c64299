#pragma once

#include <array>

#include <string>

#include "model_probe.h"
#include "window/elevator.h"

// The same for the whole program: the model's state and the view's drawables.
struct ElevatorProbe : ModelProbe {
    explicit ElevatorProbe(Elevator& elevator)
        : ModelProbe{elevator.model}, e(elevator), v(elevator.view) {}
    Elevator& e;
    View& v;
    sf::RenderWindow& window() { return v.window(); }
    const Overlay& overlay() const { return v.overlay; }
    // Every text the overlays write while shown, by name.
    std::vector<std::pair<const char*, const sf::Text*>> overlayTexts() const {
        const Overlay& o = v.overlay;
        std::vector<std::pair<const char*, const sf::Text*>> all = {
            {"status line", &o.statusLine},
            {"reason", &o.reasonLine},
            {"guide's title", &o.guideTitle},
            {"guide's keys", &o.guideKeys},
            {"guide's actions", &o.guideActions},
            {"counts", &o.counts},
            {"times", &o.times},
            {"traffic line", &o.trafficLine},
            {"chart's title", &o.chartTitle},
            {"panel's title", &o.panelTitle},
            {"panel's lines", &o.panelLines}};
        for (const sf::Text& label : o.chartLabels) {
            all.emplace_back("chart's label", &label);
        }
        static const char* const rowNames[] = {"floor row 0", "floor row 1", "floor row 2",
                                               "floor row 3", "floor row 4", "floor row 5"};
        for (std::size_t floor = 0; floor < o.floorRows.size(); ++floor) {
            all.emplace_back(rowNames[floor], &o.floorRows[floor]);
        }
        return all;
    }
    // A challenge's texts: its two lines over the building, its box's title and lines.
    std::array<const sf::Text*, 4> challengeTexts() const {
        const Overlay& o = v.overlay;
        return {&o.challengeLines[0], &o.challengeLines[1], &o.challengeTitle, &o.challengeBody};
    }
    void press(sf::Keyboard::Key key) {
        pressKey(keyOf(key));
        v.update(m);
    }
    const sf::Text& startFloorCaptionText() const { return v.startFloorText; }
    const sf::Text& addLabel() const { return v.addLabel; }
    const sf::Text& sendLabel() const { return v.sendLabel; }
    const sf::Text& endFloorCaption() const { return v.endFloorText; }
    const sf::Text& loadCaptionText() const { return v.loadText; }
    const sf::Text& ridersCaptionText() const { return v.passengersText; }
    const sf::Text& buttonNumber(int k) const { return v.buttonNumbers[k]; }
    const sf::Text& floorNumber(int k) const { return v.floorNumbers[k]; }
    const sf::Font& font() const { return v.font; }
    sf::Color addButtonColor() const { return v.addButton.getFillColor(); }
    sf::Color callButtonColor(int k) const { return v.floorButtons[k].getFillColor(); }
    const sf::Texture* startUpArrowTexture() const { return arrow(Model::startUp); }
    const sf::Texture* startDownArrowTexture() const { return arrow(Model::startDown); }
    const sf::Texture* endUpArrowTexture() const { return arrow(Model::endUp); }
    const sf::Texture* endDownArrowTexture() const { return arrow(Model::endDown); }
    const sf::Texture& arrow1Active() const { return v.arrow1ActiveTexture; }
    const sf::Texture& arrow2Active() const { return v.arrow2ActiveTexture; }
    // The square a passenger is drawn as.
    const sf::RectangleShape& passengerShape() const { return v.walker; }
    // Renders the next frame, reads it back before presenting it, and presents it.
    sf::Image drawAndCapture() {
        v.update(m);  // what a test changed directly shows too
        v.drawScene(m);
        const sf::Image frame = sfml::capture(window());
        window().display();
        return frame;
    }

  private:
    // The arrow's image, or none before the first frame step gives it one.
    const sf::Texture* arrow(int index) const {
        const auto i = static_cast<std::size_t>(index);
        return v.arrowShown[i] ? sfml::texture(v.arrowSprites[i]) : nullptr;
    }
};
