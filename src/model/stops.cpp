// The stop list and the floor tests that decide where the car goes and when
// it may leave a floor.

#include <algorithm>

#include "base/layout.h"
#include "model/model.h"

using namespace layout;

// Never truncated: between floors no whole floor number equals it, so every
// test below holds only while the car is exactly level with a floor.
float Model::currentFloor() const {
    return cabinFloors;
}

void Model::placeCar(float y) {
    cabinY = y;
    cabinFloors = (static_cast<float>(floorY(0)) - cabinY) / static_cast<float>(storeyHeight);
}

void Model::add_to_queue(int floor) {
    queue.add(floor);
}

void Model::remove_from_queue(int floor) {
    if (queue.remove(floor)) {
        lastStop = floor;
    }
}

void Model::positioning(float& target) {
    if (queue.empty()) {
        direction = Direction::noStops;
    }
    if (direction != Direction::noStops) {
        target = static_cast<float>(floorY(chosenStop()));
    }
}

// The oldest request picks the side; the target is the farthest stop on it.
// Level with the oldest, the car is sent to floor 0.
int Model::chosenStop() const {
    const auto first = static_cast<float>(queue.front());
    const float here = currentFloor();
    if (first > here) {
        return *std::max_element(queue.begin(), queue.end());
    }
    if (here > first) {
        return *std::min_element(queue.begin(), queue.end());
    }
    return 0;
}

float Model::aimY() const {
    return queue.empty() ? elevdesty : static_cast<float>(floorY(chosenStop()));
}

Model::Direction Model::motion() const {
    const float aim = aimY();
    if (cabinY == aim || heldAt(currentFloor())) {
        return Direction::standing;
    }
    return cabinY > aim ? Direction::up : Direction::down;  // y grows downward
}

// The car is held at the floor it last served while anybody has business
// there; a full car only while a rider still wants out.
bool Model::heldAt(float here) const {
    return servesAt(here) && (load >= fullLoad ? ridersBoundFor(here) : !canMoveAt(here));
}

namespace {

// The car's height in floors is whole only while it is level with a floor.
// The car stays within reach of the building, so an int holds the value.
bool whole(float floors) {
    constexpr float farOutside = 1e6f;
    return floors > -farOutside && floors < farOutside &&
           floors == static_cast<float>(static_cast<int>(floors));
}

}  // namespace

bool Model::canMove() const {
    return canMoveAt(currentFloor());
}

bool Model::canMoveAt(float here) const {
    if (!whole(here)) {
        return true;  // between floors nobody's floor is here
    }
    // Every passenger is looked at: where the first match stands varies
    // from tick to tick, and a loop that ends there is a branch mispredicted.
    bool someoneWaits = false;
    for (const human& h : people.waitingHumans()) {
        someoneWaits |= static_cast<float>(h.floor) == here;
    }
    return !someoneWaits && !ridersBoundFor(here);
}

// Before any floor has left the stop list, floor 0 stands in for it.
bool Model::q_condition() const {
    return servesAt(currentFloor());
}

bool Model::servesAt(float here) const {
    if (here == 0.0f && lastStop == -1) {
        return true;
    }
    return here == static_cast<float>(lastStop);
}

bool Model::outers() const {
    return ridersBoundFor(currentFloor());
}

bool Model::ridersBoundFor(float here) const {
    bool any = false;
    for (const human& h : people.cabinHumans()) {
        any |= static_cast<float>(h.destination) == here;
    }
    return any;
}

// The floor where the rules hold the car while anybody has business there, or
// -1 while they hold it nowhere.
int Model::servingFloor() const {
    if (!q_condition()) {
        return -1;
    }
    return lastStop == -1 ? 0 : lastStop;
}
