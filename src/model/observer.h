#pragma once

#include <cstdint>

#include "journey.h"

// Sees every passenger's road: the window's statistics and the batch's tally
// are two of them, fed by the one list the model keeps. `now` is the number
// of ticks run before the event. Observers are owned elsewhere and never
// deleted through this interface.
class PassengerObserver {
  public:
    virtual void created(std::int64_t now) = 0;
    virtual void refused(std::int64_t now) = 0;
    virtual void alighted(const Journey& journey, std::int64_t now) = 0;

  protected:
    PassengerObserver() = default;
    PassengerObserver(const PassengerObserver&) = default;
    PassengerObserver& operator=(const PassengerObserver&) = default;
    ~PassengerObserver() = default;
};
