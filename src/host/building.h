#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "model/user_operator.h"
#include "report/report.h"
#include "report/tally.h"
#include "script/moments.h"
#include "script/state_view.h"

// The building driven from outside, a tick at a time, by a host's own
// operator (Python's): the rules are the model's, the moments it is called
// at are a script's, and its figures are a batch run's. Nothing here knows
// the host's language.
namespace host {

class Building {
  public:
    // A batch run's model of `options`, its figures counted after `warmupTicks`.
    Building(const Options& options, std::int64_t warmupTicks);
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
    ~Building() = default;

    const Model& model() const { return rules; }
    std::uint32_t seed() const { return runSeed; }
    // Held at a call: the tick is run up to where the operator acts.
    bool atCall() const { return midTick; }

    // Pressed at the operator's place in the tick: at once when held at a
    // call, else in the next tick.
    void press(int floor) { pending.push_back(floor); }
    // A passenger made as the traffic makes one, at the operator's place in
    // the tick (held at a call: this one, else the next).
    void addPassenger(int start, int destination);
    // The operator called again at the first tick `seconds` from now,
    // whatever changes, as a script's wake asks.
    void wake(double seconds);
    // `ticks` whole ticks from now: a call held is ended first.
    void advance(std::int64_t ticks);
    // To the next moment a script would be called, held there; false, at
    // `limit` ticks from now (a call held is at the tick it runs), when none
    // came by then.
    bool untilCall(std::int64_t limit);
    std::int64_t calls() const { return callCount; }
    // The passengers as the last call saw them: the state's events are since then.
    const script::Seen& seenAtLastCall() const { return seen; }

    // The run's figures so far, as a batch's run of as many ticks gives them.
    report::RunFigures figures() const;

    // Passenger-seconds waited so far (each waiting passenger, for each
    // tick it waits), and floors the car travelled.
    double waitedSeconds() const { return static_cast<double>(waitedTicks) / ticksPerSecond; }
    double floorsTravelled() const { return travelled; }

    // The observation, field by field (docs/python.md).
    static constexpr std::size_t observationSize = 27;
    void observe(float* out) const;

  private:
    // The host's operator in the model: what was pressed since its last act.
    class Hand final : public UserOperator {
      public:
        explicit Hand(Building& building) : building(building) {}
        bool tick(const Model& model, std::vector<int>& presses) override;
        std::string label() const override { return "python"; }
        std::int64_t calls() const override { return building.callCount; }

      private:
        Building& building;
    };

    void beginTick();
    void endTick();

    Options settings;
    std::uint32_t runSeed;
    Model rules;
    report::Tally tally;
    Hand hand{*this};
    script::Moments moments;
    script::Seen seen;        // as the last call before the one held found them
    script::Seen seenAtCall;  // as the call held found them
    std::vector<int> pending;
    std::vector<std::array<int, 2>> arriving;  // passengers added, made at the operator's place
    bool midTick = false;
    std::int64_t callCount = 0;
    std::int64_t waitedTicks = 0;
    double travelled = 0;
};

}  // namespace host
