// One tick of simulated time: the car, the walkers, boarding and alighting,
// the idle return and arrival at a stop.

#include <algorithm>

#include "layout.h"
#include "model.h"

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
    moveCar();
    walkToTheShaft();
    walkAway();
    board();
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

// The car is held at the floor it last served while anybody has business
// there; a full car only while a rider still wants out.
void Model::moveCar() {
    const bool held = load >= fullLoad ? q_condition() && outers() : q_condition() && !canMove();
    if (!held && direction == Direction::up) {
        cabinY -= carSpeed;
    } else if (!held && direction == Direction::down) {
        cabinY += carSpeed;
    }
}

// Each walker closes up behind the one ahead on its floor.
void Model::walkToTheShaft() {
    for (std::size_t i = 0; i < waitingHumans.size(); ++i) {
        Body& body = waitingHumans[i].body;
        if (body.getPosition().x <= boardingX &&
            !humanColission(waitingHumans, static_cast<int>(i))) {
            body.move(walkSpeed, 0);
        } else if (waitingHumans[i].journey.stoppedAt < 0) {
            waitingHumans[i].journey.stoppedAt = ticksRun;
        }
    }
}

void Model::walkAway() {
    for (human& h : leavingHumans) {
        if (h.body.getPosition().x <= alightX) {
            h.body.move(-walkSpeed, 0);
        }
    }
}

// A boarding is seen by the tests of the later iterations.
void Model::board() {
    for (std::size_t i = 0; i < waitingHumans.size(); ++i) {
        if (waitingHumans[i].body.getPosition().x >= boardingX && load <= maxBoardingLoad &&
            q_condition() && !canMove()) {
            human_entering(static_cast<int>(i), loadCaption);
        }
    }
}

// The caption is rebuilt only when the riders' destinations differ from the
// ones it lists.
void Model::showRiders() {
    const bool same = std::equal(
        ridersShownFor.begin(), ridersShownFor.end(), cabinHumans.begin(), cabinHumans.end(),
        [](int destination, const human& rider) { return destination == rider.destination; });
    if (same) {
        return;
    }
    passengersText = elevatorppl(cabinHumans);
    ridersShownFor.resize(cabinHumans.size());
    std::transform(cabinHumans.begin(), cabinHumans.end(), ridersShownFor.begin(),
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

// At most one rider per pace tick.
void Model::alight() {
    if (load <= 0 || canMove()) {
        return;
    }
    for (std::size_t i = 0; i < cabinHumans.size(); ++i) {
        if (exitTimer == 0) {
            human_escaping(static_cast<int>(i), loadCaption);
        }
        if (exitTimer >= justAlighted) {
            break;
        }
    }
}

void Model::removeThoseWhoLeft() {
    for (std::size_t i = 0; i < leavingHumans.size(); ++i) {
        if (leavingHumans[i].body.getPosition().x <= 0) {
            human_delete(static_cast<int>(i));
        }
    }
}

// A listed floor leaves the stop list as the car is level with it.
void Model::arrive() {
    for (int k = 0; k < floorCount; ++k) {
        if (cabinY == static_cast<float>(floorY(k))) {
            remove_from_queue(k);
        }
    }
}
