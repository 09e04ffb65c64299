#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

// The tests' access to the model's private state and operations, with or
// without a window around it.
struct ModelProbe {
    Model& m;

    // State
    float carY() const { return m.cabinY; }
    void setCarY(float y) { m.placeCar(y); }
    // Whoever is handed the stop list may change it behind the edits the
    // built-in operator's memo counts: the operator looks again.
    std::vector<int>& queue() {
        m.operatorSaw.reset();
        return m.queue;
    }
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
    void seedTraffic(std::uint32_t seed) { m.simTraffic = Traffic(seed); }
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
    // A key as the model takes it.
    void pressKey(Key key) { m.handleKey(key); }
};
