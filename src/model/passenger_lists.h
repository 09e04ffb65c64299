#pragma once

#include <cstdint>
#include <vector>

#include "model/human.h"

// The passengers in the three lists the rules move them through: waiting
// (walking in, or standing at the shaft), riding, and leaving (walking out).
// A passenger's arrival, boarding and alighting are the road's events,
// counted as they are made, so that whoever acts on the passengers (the
// built-in operator) can tell they changed without comparing them. Walking,
// and leaving the building at the end, are no event.
class PassengerLists {
  public:
    const std::vector<human>& waitingHumans() const { return waitingList; }
    const std::vector<human>& cabinHumans() const { return cabinList; }
    const std::vector<human>& leavingHumans() const { return leavingList; }
    // One of them, to walk.
    human& waiting(std::size_t index) { return waitingList[index]; }
    human& leaving(std::size_t index) { return leavingList[index]; }

    void arrive(const human& passenger) {
        waitingList.push_back(passenger);
        ++events;
    }
    // Waiting passenger `index` boards, last of the riders, who is returned.
    human& board(std::size_t index) {
        cabinList.push_back(waitingList[index]);
        waitingList.erase(waitingList.begin() + static_cast<std::ptrdiff_t>(index));
        ++events;
        return cabinList.back();
    }
    // Rider `index` alights, last of those leaving, who is returned.
    human& alight(std::size_t index) {
        leavingList.push_back(cabinList[index]);
        cabinList.erase(cabinList.begin() + static_cast<std::ptrdiff_t>(index));
        ++events;
        return leavingList.back();
    }
    // Leaving passenger `index` is out of the building.
    void gone(std::size_t index) {
        leavingList.erase(leavingList.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // A whole list rewritten, as a test sets it up: one event.
    std::vector<human>& editWaiting() {
        ++events;
        return waitingList;
    }
    std::vector<human>& editRiding() {
        ++events;
        return cabinList;
    }
    std::vector<human>& editLeaving() { return leavingList; }
    // The load changed behind the riders' back, as a test sets it: one event.
    void touch() { ++events; }

    // Arrivals, boardings and alightings so far.
    std::int64_t roadEvents() const { return events; }

  private:
    std::vector<human> waitingList;
    std::vector<human> cabinList;
    std::vector<human> leavingList;
    std::int64_t events = 0;
};
