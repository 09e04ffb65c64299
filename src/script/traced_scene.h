#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/state_view.h"

// A line of a decision trace read back as the scene its call saw, so that a
// script can be asked what it would have done there (--decide).
namespace script {

// The longest line read: a trace's lines are a few kilobytes.
constexpr std::size_t maxTracedLine = 1u << 20;

class TracedScene final : public Scene {
  public:
    // The scene of `line`, a line of a trace (its "state" is what is read;
    // the rest of the line is what the call did, and is left alone).
    // Nothing, and "FIELD: reason" in `error`, when it is not one: a field
    // missing, of the wrong kind or out of the rules' range, one the state
    // has not, or one that does not agree with the fields it is worked out
    // from (the trace writes each time as a whole tick, 1/30 s).
    static std::unique_ptr<TracedScene> read(const std::string& line, std::string& error);

    std::uint32_t seed() const { return runSeed; }
    int run() const { return runNumber; }

    std::int64_t ticks() const override { return tick; }
    std::int64_t refused() const override { return refusedCount; }
    float carFloor() const override { return position; }
    int lastServed() const override { return floor; }
    int floorServed() const override { return serving; }
    Model::Direction motion() const override { return direction; }
    int carLoad() const override { return load; }
    const std::vector<int>& stopList() const override { return calls; }
    const std::vector<human>& waiting() const override { return waitingHumans; }
    const std::vector<human>& riding() const override { return ridingHumans; }
    CarView car() const override { return carSeen; }
    ContextView context(std::uint32_t /*seed*/, int /*run*/) const override { return contextSeen; }
    std::vector<Event> events(const Seen& /*before*/) const override { return eventsSeen; }

  private:
    friend class SceneReader;
    TracedScene() = default;
    std::uint32_t runSeed = 0;
    int runNumber = 1;
    std::int64_t tick = 0;
    std::int64_t refusedCount = 0;
    float position = 0;
    int floor = 0;
    int serving = -1;
    Model::Direction direction = Model::Direction::standing;
    int load = 0;
    std::vector<int> calls;
    std::vector<human> waitingHumans;
    std::vector<human> ridingHumans;
    CarView carSeen;
    ContextView contextSeen;
    std::vector<Event> eventsSeen;
};

}  // namespace script
