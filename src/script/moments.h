#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class Model;

namespace script {

// When an operator that decides outside the rules is called: at its first
// tick, then at each tick where something it can see changed (`Moment`),
// where the car came to stand, or where the wake it asked for is due. A
// Lua script and a host's operator (Python's) are called at the same ticks.
class Moments {
  public:
    // What the operator sees change: a passenger created, boarding or
    // alighting, the car reaching or leaving a floor, the stop list changing.
    struct Moment {
        std::array<int, 6> stops{};  // the stop list holds each floor once at most
        std::size_t stopCount = 0;
        int served = -1;
        std::int64_t passengers = 0;  // their events: created, boarded, alighted
        std::int64_t stopEdits = 0;   // the stop list's: none since, and it is as it was
        bool standing = true;         // the car's motion: coming to stand is a moment
        bool operator==(const Moment& other) const;
    };
    static Moment momentOf(const Model& model);

    // Whether the operator is called at this tick, at its place in it
    // (after the traffic); a call clears the wake.
    bool due(const Model& model);
    // Called again at `tick` whatever changes; -1: not.
    void wakeAt(std::int64_t tick) { wakeTick = tick; }
    std::int64_t wake() const { return wakeTick; }
    // The tick a wake of `seconds` from `now` names: the first at or after
    // that time, at the earliest the next.
    static std::int64_t wakeTickOf(double seconds, std::int64_t now);

  private:
    std::optional<Moment> last;
    std::int64_t wakeTick = -1;
};

}  // namespace script
