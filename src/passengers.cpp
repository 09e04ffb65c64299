// Passengers: creating them, moving them between the waiting, riding and
// leaving lists, and the spacing test for walkers.

#include "elevator.h"
#include "layout.h"

using namespace layout;

// Takes its list by value, as its callers expect of it: a copy of the walkers.
// cppcheck-suppress passedByValue
bool humanColission(std::vector<human> humans, int index) {
    const human& walker = humans[index];
    for (int j = 0; j < index; ++j) {
        const human& ahead = humans[j];
        if (ahead.floor == walker.floor &&
            walker.body.getPosition().x + closeUpGap >= ahead.body.getPosition().x) {
            return true;
        }
    }
    return false;
}

void Elevator::spawnHuman(int startFloor, int destination) {
    if (static_cast<int>(waitingHumans.size()) >= maxWaiting) {
        statistics.refused();
        return;
    }
    human h;
    h.body.setFillColor(sf::Color::Red);
    h.body.setSize(humanSize);
    h.destination = destination;
    h.floor = startFloor;
    h.body.setPosition(0, static_cast<float>(floorY(startFloor) + spawnDrop));
    Statistics::created(h.journey, ticks);
    waitingHumans.push_back(h);
}

// `caption` is scratch space for the new load caption; the caller's copy is untouched.
void Elevator::human_entering(int index, std::string caption) {
    const human& passenger = waitingHumans[index];
    if (static_cast<float>(passenger.floor) != currentFloor() || canMove()) {
        return;
    }
    cabinHumans.push_back(passenger);
    Statistics::boarded(cabinHumans.back().journey, ticks);
    waitingHumans.erase(waitingHumans.begin() + index);
    load += humanMass;
    caption = masstring(load);
    loadText.setString(caption);
}

void Elevator::human_escaping(int index, std::string caption) {
    const human& rider = cabinHumans[index];
    if (static_cast<float>(rider.destination) != currentFloor() || canMove()) {
        exitTimer = 0;
        return;
    }
    leavingHumans.push_back(rider);
    human& leaver = leavingHumans.back();
    leaver.body.setFillColor(sf::Color::Blue);
    leaver.body.setPosition(alightX, static_cast<float>(floorY(leaver.destination)));
    statistics.alighted(leaver.journey, ticks);
    cabinHumans.erase(cabinHumans.begin() + index);
    load -= humanMass;
    exitTimer = justAlighted;
    caption = masstring(load);
    loadText.setString(caption);
}

void Elevator::human_delete(int index) {
    leavingHumans.erase(leavingHumans.begin() + index);
}
