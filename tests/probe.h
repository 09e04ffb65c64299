#pragma once

#include <string>

#include "elevator.h"

// The tests' access to the simulator's private state and operations.
struct ElevatorProbe {
    Elevator& e;

    // State
    sf::RenderWindow& window() { return *e.window; }
    float carY() const { return e.cabin.getPosition().y; }
    void setCarY(float y) { e.cabin.setPosition(500, y); }
    std::vector<int>& queue() { return e.queue; }
    std::vector<human>& waiting() { return e.waitingHumans; }
    std::vector<human>& riding() { return e.cabinHumans; }
    std::vector<human>& leaving() { return e.leavingHumans; }
    int& load() { return e.load; }
    int& lastStop() { return e.lastStop; }
    int& direction() { return e.direction; }
    int& exitTimer() { return e.exitTimer; }
    int idleFrames() const { return e.idleFrames; }
    bool clicked() const { return e.clicked; }
    float& targetY() { return e.elevdesty; }
    long ticks() const { return static_cast<long>(e.ticks); }
    const Clock& clock() const { return e.clock; }
    const Traffic& traffic() const { return e.traffic; }
    const Autopilot& autopilot() const { return e.autopilot; }
    const Statistics& statistics() const { return e.statistics; }
    const Overlay& overlay() const { return e.overlay; }
    void seedTraffic(std::uint32_t seed) { e.traffic = Traffic(seed); }
    void press(sf::Keyboard::Key key) { e.handleKey(key); }
    short startFloor() const { return e.startfloor; }
    short endFloor() const { return e.endfloor; }
    void select(short start, short end) {
        e.startfloor = start;
        e.endfloor = end;
    }
    const std::string& loadCaption() const { return e.loadCaption; }
    std::string loadText() const { return e.loadText.getString(); }
    std::string passengersText() const { return e.passengersText.getString(); }
    std::string startFloorText() const { return e.startFloorText.getString(); }
    std::string endFloorText() const { return e.endFloorText.getString(); }
    sf::Text& startFloorCaption() { return e.startFloorText; }
    const sf::Text& addLabel() const { return e.addLabel; }
    const sf::Text& sendLabel() const { return e.sendLabel; }
    const sf::Text& endFloorCaption() const { return e.endFloorText; }
    const sf::Text& loadCaptionText() const { return e.loadText; }
    const sf::Text& ridersCaptionText() const { return e.passengersText; }
    const sf::Text& buttonNumber(int k) const { return e.buttonNumbers[k]; }
    const sf::Text& floorNumber(int k) const { return e.floorNumbers[k]; }
    const sf::Font& font() const { return e.font; }
    const sf::Color& addButtonColor() const { return e.addButton.getFillColor(); }
    const sf::Color& callButtonColor(int k) const { return e.floorButtons[k].getFillColor(); }
    const sf::Texture* startUpArrowTexture() const { return e.startUpArrow.getTexture(); }
    const sf::Texture* startDownArrowTexture() const { return e.startDownArrow.getTexture(); }
    const sf::Texture* endUpArrowTexture() const { return e.endUpArrow.getTexture(); }
    const sf::Texture* endDownArrowTexture() const { return e.endDownArrow.getTexture(); }
    const sf::Texture& arrow1Active() const { return e.arrow1ActiveTexture; }
    const sf::Texture& arrow2Active() const { return e.arrow2ActiveTexture; }

    // Operations
    void add_to_queue(int floor) { e.add_to_queue(floor); }
    void remove_from_queue(int floor) { e.remove_from_queue(floor); }
    void positioning(float& targetY) { e.positioning(targetY); }
    bool canMove() const { return e.canMove(); }
    bool q_condition() const { return e.q_condition(); }
    bool outers() const { return e.outers(); }
    void spawnHuman(int start, int destination) { e.spawnHuman(start, destination); }
    void human_entering(int index, std::string caption) { e.human_entering(index, caption); }
    void human_escaping(int index, std::string caption) { e.human_escaping(index, caption); }
    void human_delete(int index) { e.human_delete(index); }
    void switchstartfloor(short floor, sf::Text& text) { e.switchstartfloor(floor, text); }

    // Renders the next frame, reads it back before presenting it, and presents it.
    sf::Image drawAndCapture() {
        e.drawScene();
        sf::Texture frame;
        frame.create(e.window->getSize().x, e.window->getSize().y);
        frame.update(*e.window);
        e.window->display();
        return frame.copyToImage();
    }
};
