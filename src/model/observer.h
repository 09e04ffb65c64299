#pragma once

#include <cstdint>

struct human;

// Sees every passenger's road: the window's statistics, the batch's tally
// and the passenger log are three of them, fed by the one list the model
// keeps. `now` is the number of ticks run before the event. Observers are
// owned elsewhere and never deleted through this interface.
class PassengerObserver {
  public:
    virtual void created(const human& passenger, std::int64_t now) = 0;
    // It came when 20 were waiting, and went away.
    virtual void refused(const human& passenger, std::int64_t now) = 0;
    virtual void alighted(const human& passenger, std::int64_t now) = 0;

  protected:
    PassengerObserver() = default;
    PassengerObserver(const PassengerObserver&) = default;
    PassengerObserver& operator=(const PassengerObserver&) = default;
    ~PassengerObserver() = default;
};
