#pragma once

#include <string>

#include "elevator.h"

// The tests' access to the simulator's private state and operations: the
// model's rules and state, and the view's drawables.
struct ElevatorProbe {
    Elevator& e;
    Model& m = e.model;
    View& v = e.view;

    // State
    sf::RenderWindow& window() { return v.window(); }
    float carY() const { return m.cabinY; }
    void setCarY(float y) { m.cabinY = y; }
    std::vector<int>& queue() { return m.queue; }
    std::vector<human>& waiting() { return m.waitingHumans; }
    std::vector<human>& riding() { return m.cabinHumans; }
    std::vector<human>& leaving() { return m.leavingHumans; }
    int& load() { return m.load; }
    int& lastStop() { return m.lastStop; }
    int direction() const { return static_cast<int>(m.direction); }
    void setDirection(Model::Direction d) { m.direction = d; }
    int& exitTimer() { return m.exitTimer; }
    int idleFrames() const { return m.idleFrames; }
    bool clicked() const { return m.clicked; }
    float& targetY() { return m.elevdesty; }
    long ticks() const { return static_cast<long>(m.ticksRun); }
    const Clock& clock() const { return m.simClock; }
    const Traffic& traffic() const { return m.simTraffic; }
    const Autopilot& autopilot() const { return m.simAutopilot; }
    const Statistics& statistics() const { return m.stats; }
    const Overlay& overlay() const { return v.overlay; }
    void seedTraffic(std::uint32_t seed) { m.simTraffic = Traffic(seed); }
    void press(sf::Keyboard::Key key) {
        m.handleKey(keyOf(key));
        v.update(m);
    }
    short startFloor() const { return m.startfloor; }
    short endFloor() const { return m.endfloor; }
    void select(short start, short end) {
        m.startfloor = start;
        m.endfloor = end;
    }
    const std::string& loadCaption() const { return m.loadCaption; }
    std::string loadText() const { return m.loadText; }
    std::string passengersText() const { return m.passengersText; }
    std::string startFloorText() const { return m.startFloorText; }
    std::string endFloorText() const { return m.endFloorText; }
    std::string& startFloorCaption() { return m.startFloorText; }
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

    // Operations
    void add_to_queue(int floor) { m.add_to_queue(floor); }
    void remove_from_queue(int floor) { m.remove_from_queue(floor); }
    void positioning(float& targetY) { m.positioning(targetY); }
    bool canMove() const { return m.canMove(); }
    bool q_condition() const { return m.q_condition(); }
    bool outers() const { return m.outers(); }
    void spawnHuman(int start, int destination) { m.spawnHuman(start, destination); }
    void human_entering(int index, std::string caption) { m.human_entering(index, caption); }
    void human_escaping(int index, std::string caption) { m.human_escaping(index, caption); }
    void human_delete(int index) { m.human_delete(index); }
    void switchstartfloor(short floor, std::string& text) { m.switchstartfloor(floor, text); }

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
