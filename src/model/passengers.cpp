// Passengers: creating them, moving them between the waiting, riding and
// leaving lists, and the spacing test for walkers.

#include "base/layout.h"
#include "model/model.h"

using namespace layout;

// Only lower indexes are compared, since arrivals and alightings are appended and whoever is in
// front comes earlier; index 0 therefore never collides. A walker level with or past the one ahead
// also counts as colliding.
bool humanColission(const std::vector<human>& humans, int index) {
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

void Model::spawnHuman(int startFloor, int destination) {
    human h;
    h.destination = destination;
    h.floor = startFloor;
    // The number is taken before the capacity test, so a refused passenger uses one up too and the
    // numbers of those admitted can have gaps.
    h.journey.number = ++arrivalsSoFar;
    h.journey.createdAt = ticksRun;
    if (static_cast<int>(people.waitingHumans().size()) >= maxWaiting) {
        tell([this, &h](PassengerObserver& o) { o.refused(h, ticksRun); });
        return;
    }
    h.body.look = Body::Look::walkingIn;
    h.body.setPosition(0, static_cast<float>(floorY(startFloor) + spawnDrop));
    tell([this, &h](PassengerObserver& o) { o.created(h, ticksRun); });
    people.arrive(h);
}

void Model::human_entering(int index) {
    const human& passenger = people.waitingHumans()[static_cast<std::size_t>(index)];
    if (static_cast<float>(passenger.floor) != currentFloor() || canMove()) {
        return;
    }
    // Boarding erases the waiting entry, so `passenger` must not be read after this call, and
    // those behind move down one index. Later writes go through the returned reference.
    Journey& journey = people.board(static_cast<std::size_t>(index)).journey;
    journey.boardedAt = ticksRun;
    if (journey.stoppedAt < 0) {
        journey.stoppedAt = ticksRun;  // it walked straight in
    }
    load += humanMass;
    shown.load = load;
}

void Model::human_escaping(int index) {
    const human& rider = people.cabinHumans()[static_cast<std::size_t>(index)];
    if (static_cast<float>(rider.destination) != currentFloor() || canMove()) {
        exitTimer = 0;
        return;
    }
    human& leaver = people.alight(static_cast<std::size_t>(index));
    leaver.body.look = Body::Look::walkingOut;
    leaver.body.setPosition(alightX, static_cast<float>(floorY(leaver.destination)));
    // Observers get the passenger as stored in the leaving list, with the boarding tick set in
    // human_entering; Statistics derives the wait from it.
    tell([this, &leaver](PassengerObserver& o) { o.alighted(leaver, ticksRun); });
    load -= humanMass;
    exitTimer = justAlighted;
    shown.load = load;
}

void Model::human_delete(int index) {
    people.gone(static_cast<std::size_t>(index));
}
