#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/model.h"

// The tests' access to the model's private state and operations, with or
// without a window around it.
struct ModelProbe {
    Model& m;

    // State, read: a read changes nothing, the built-in operator's memo
    // included, so that the tests run the path the program runs.
    float carY() const { return m.cabinY; }
    void setCarY(float y) { m.placeCar(y); }
    const std::vector<int>& queue() const { return m.queue.floors(); }
    const std::vector<human>& waiting() const { return m.people.waitingHumans(); }
    const std::vector<human>& riding() const { return m.people.cabinHumans(); }
    const std::vector<human>& leaving() const { return m.people.leavingHumans(); }
    int load() const { return m.load; }

    // State, edited behind the rules' back through the lists' own edits,
    // which count them as the rules' are counted, so that the built-in
    // operator sees them as it sees theirs.
    void setQueue(std::vector<int> floors) { m.queue.assign(std::move(floors)); }
    std::vector<human>& editWaiting() { return m.people.editWaiting(); }
    std::vector<human>& editRiding() { return m.people.editRiding(); }
    std::vector<human>& editLeaving() { return m.people.editLeaving(); }
    void setLoad(int kilograms) {
        m.load = kilograms;
        m.people.touch();
    }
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
    bool operatorOn() const { return m.builtin.on(); }
    const Statistics& statistics() const { return m.stats; }
    void seedTraffic(std::uint32_t seed) { m.simTraffic = Traffic(seed); }
    short startFloor() const { return m.startfloor; }
    short endFloor() const { return m.endfloor; }
    void select(short start, short end) {
        m.startfloor = start;
        m.endfloor = end;
    }
    // The captions as the checksum hashes them, the Polish window's.
    std::string loadText() const { return masstring(m.shown.load); }
    std::string passengersText() const { return ridersCaption(m.shown.riders); }
    std::string startFloorText() const { return startFloorCaption(m.shown.startFloor); }
    std::string endFloorText() const { return endFloorCaption(m.shown.endFloor); }

    // Operations
    void add_to_queue(int floor) { m.add_to_queue(floor); }
    void remove_from_queue(int floor) { m.remove_from_queue(floor); }
    void positioning(float& targetY) { m.positioning(targetY); }
    bool canMove() const { return m.canMove(); }
    bool q_condition() const { return m.q_condition(); }
    bool outers() const { return m.outers(); }
    void spawnHuman(int start, int destination) { m.spawnHuman(start, destination); }
    void human_entering(int index) { m.human_entering(index); }
    void human_escaping(int index) { m.human_escaping(index); }
    void human_delete(int index) { m.human_delete(index); }
    void switchstartfloor(short floor) { m.switchstartfloor(floor); }
    // A key as the model takes it.
    void pressKey(Key key) { m.handleKey(key); }
};
