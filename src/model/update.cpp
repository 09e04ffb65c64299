// One tick of simulated time: the car, the walkers, boarding and alighting,
// the idle return and arrival at a stop.

#include <algorithm>

#include "base/layout.h"
#include "model/model.h"

using namespace layout;

// exitTimer counts 0..9 for the alighting pace; an alighting marks it with
// 100, which lands on the value the count would have had anyway.
void Model::wrapExitTimer() {
    if (exitTimer > justAlighted - 1) {
        exitTimer = 1;
    } else if (exitTimer > alightPace - 1) {
        exitTimer = 0;
    }
}

void Model::updateSimulation() {
    positioning(elevdesty);
    aimCar();
    const bool held = moveCar();
    walkToTheShaft();
    walkAway();
    board(held);
    showRiders();
    returnWhenIdle();
    alight();
    removeThoseWhoLeft();
    arrive();
    ++exitTimer;  // the pace count
}

void Model::aimCar() {
    if (cabinY > elevdesty) {
        direction = Direction::up;  // y grows downward
    } else if (elevdesty > cabinY) {
        direction = Direction::down;
    } else {
        direction = Direction::standing;
    }
}

// Held at the floor it serves, it does not move.
bool Model::moveCar() {
    const bool held = heldAt(currentFloor());
    if (!held && direction == Direction::up) {
        placeCar(cabinY - carSpeed);
    } else if (!held && direction == Direction::down) {
        placeCar(cabinY + carSpeed);
    }
    return held;
}

// Each walker closes up behind the one ahead on its floor.
void Model::walkToTheShaft() {
    for (std::size_t i = 0; i < people.waitingHumans().size(); ++i) {
        human& walker = people.waiting(i);
        if (walker.body.getPosition().x <= boardingX &&
            !humanColission(people.waitingHumans(), static_cast<int>(i))) {
            walker.body.move(walkSpeed, 0);
        } else if (walker.journey.stoppedAt < 0) {
            walker.journey.stoppedAt = ticksRun;
        }
    }
}

void Model::walkAway() {
    for (std::size_t i = 0; i < people.leavingHumans().size(); ++i) {
        Body& body = people.leaving(i).body;
        if (body.getPosition().x <= alightX) {
            body.move(-walkSpeed, 0);
        }
    }
}

// A boarding is seen by the tests of the later iterations. Only one from the
// floor the car is level with is handed on: for any other human_entering
// would do nothing. The car takes passengers while it is held at a floor it
// serves with room left, which changes only with a boarding. A car `held`
// this tick is held by business at its floor, which the walkers since have
// not changed: the floor tests say so already.
void Model::board(bool held) {
    const float here = currentFloor();
    const auto open = [this, here] { return load <= maxBoardingLoad && !canMoveAt(here); };
    if (!servesAt(here) || !(held ? load <= maxBoardingLoad : open())) {
        return;
    }
    for (std::size_t i = 0; i < people.waitingHumans().size(); ++i) {
        const human& h = people.waitingHumans()[i];
        if (h.body.getPosition().x >= boardingX && static_cast<float>(h.floor) == here) {
            const std::int64_t before = people.roadEvents();
            human_entering(static_cast<int>(i));
            if (people.roadEvents() != before && !open()) {
                return;
            }
        }
    }
}

// The caption's list is rewritten only when the riders' destinations differ
// from the ones it lists.
void Model::showRiders() {
    std::vector<int>& listed = shown.riders;
    const std::vector<human>& riders = people.cabinHumans();
    const bool same = std::equal(
        listed.begin(), listed.end(), riders.begin(), riders.end(),
        [](int destination, const human& rider) { return destination == rider.destination; });
    if (same) {
        return;
    }
    listed.resize(riders.size());
    std::transform(riders.begin(), riders.end(), listed.begin(),
                   [](const human& rider) { return rider.destination; });
}

// An empty car standing still goes back to floor 0.
void Model::returnWhenIdle() {
    if (load == 0 && direction == Direction::standing) {
        ++idleFrames;
    } else {
        idleFrames = 0;
    }
    if (idleFrames >= idleReturnTicks) {
        direction = Direction::down;
        elevdesty = static_cast<float>(floorY(0));
        idleFrames = 0;
    }
}

// At most one rider per pace tick. human_escaping lets out a rider bound for
// the floor the car is level with; for any other it would only set the timer
// to the 0 it already is. Such a rider is business at that floor, so the
// floor tests would hold the car there: they need not be asked first.
void Model::alight() {
    if (load <= 0 || exitTimer != 0) {
        return;
    }
    const float here = currentFloor();
    const std::vector<human>& riders = people.cabinHumans();
    for (std::size_t i = 0; i < riders.size(); ++i) {
        if (static_cast<float>(riders[i].destination) == here) {
            human_escaping(static_cast<int>(i));
        }
        if (exitTimer >= justAlighted) {
            break;
        }
    }
}

void Model::removeThoseWhoLeft() {
    const std::vector<human>& leaving = people.leavingHumans();
    for (std::size_t i = 0; i < leaving.size(); ++i) {
        if (leaving[i].body.getPosition().x <= 0) {
            human_delete(static_cast<int>(i));
        }
    }
}

// A listed floor leaves the stop list as the car is level with it. Only the
// floor the car's height names can be level with it.
void Model::arrive() {
    const float here = currentFloor();
    if (here < 0 || here > static_cast<float>(topFloor)) {
        return;
    }
    const int k = static_cast<int>(here);
    if (cabinY == static_cast<float>(floorY(k))) {
        remove_from_queue(k);
    }
}
