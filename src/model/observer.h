#pragma once

#include <cstdint>

#include "statistics.h"

// Sees every passenger's road as the model's statistics do, for a fuller
// account than the panel keeps (the batch report). `now` is the number of
// ticks run before the event.
class PassengerObserver {
  public:
    PassengerObserver() = default;
    PassengerObserver(const PassengerObserver&) = default;
    PassengerObserver& operator=(const PassengerObserver&) = default;
    virtual ~PassengerObserver() = default;

    virtual void created(std::int64_t now) = 0;
    virtual void refused(std::int64_t now) = 0;
    virtual void alighted(const Journey& journey, std::int64_t now) = 0;
};
