#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/layout.h"
#include "base/ticks.h"
#include "model/model.h"

// What an operator script is told beyond the first snapshot's fields,
// worked out from the model only when the script reads it (or a trace
// writes it), so that a script pays for the fields it reads.
namespace script {

// The car: the floor the rules send it to in the coming tick (none while
// nothing does: the stop list is empty and no idle return is under way),
// whether it stands (Model::motion), how long it has stood empty and still,
// whether the idle return to floor 0 is under way, and how many riders may
// still get out at the floor it serves.
struct CarView {
    std::optional<int> heading;
    bool standing = true;
    double idleSeconds = 0;
    bool returning = false;
    int alighting = 0;
};
CarView carView(const Model& model);

// A waiting passenger: its number, which stays its own while it waits,
// rides and leaves; whether it has reached the shaft, and the seconds of
// walk left until it does.
struct WaitingView {
    std::int64_t number = 0;
    bool arrived = false;
    double walkSeconds = 0;
};
WaitingView waitingView(const human& passenger);

// A rider: its number, where it came from and where it goes, when it
// appeared and when it boarded.
struct RiderView {
    std::int64_t number = 0;
    int floor = 0;
    int destination = 0;
    double since = 0;
    double boarded = 0;
};
std::vector<RiderView> ridingView(const std::vector<human>& riding);

// The run: the traffic pattern and its rate now, the profile's period (0
// without one), the seed, the run's number and the simulated time of day.
struct ContextView {
    const char* pattern = "";
    double rate = 0;
    std::size_t period = 0;
    std::uint32_t seed = 0;
    int run = 1;
    double timeOfDay = 0;
};
ContextView contextView(const Model& model, std::uint32_t seed, int run);
// The seconds of the simulated day at `ticks`.
double timeOfDay(std::int64_t ticks);

// The rules' constants, in seconds and passengers.
struct Constants {
    static constexpr int ticksPerSecond = ::ticksPerSecond;
    static constexpr double floorSeconds =
        static_cast<double>(layout::storeyHeight) / layout::carSpeed / ::ticksPerSecond;
    static constexpr double walkSeconds =
        static_cast<double>(layout::boardingX) / layout::walkSpeed / ::ticksPerSecond;
    static constexpr double paceSeconds =
        static_cast<double>(layout::alightPace) / ::ticksPerSecond;
    static constexpr int capacity = layout::fullLoad / layout::humanMass;
    static constexpr int waitingLimit = layout::maxWaiting;
    static constexpr double idleSeconds =
        static_cast<double>(layout::idleReturnTicks) / ::ticksPerSecond;
};

// The passengers as a call saw them, by number: the next call's events are
// worked out from them.
struct Seen {
    std::int64_t arrivals = 0;
    std::vector<std::int64_t> waiting;
    std::vector<std::int64_t> riding;
};
// Fills `seen` in place, keeping its vectors' room from call to call.
void see(Seen& seen, const Model& model);

// What happened to the passengers since `before`: each that appeared,
// boarded, alighted or was refused, with its number, in that order.
struct Event {
    enum class Kind : std::uint8_t { appeared, boarded, alighted, refused, count } kind;
    std::int64_t number;
};
std::vector<Event> eventsSince(const Seen& before, const Model& model);
const char* kindName(Event::Kind kind);

// What one call of a script sees, wherever it comes from: the model at a
// tick of a run, or a line of a trace handed back (TracedScene). The
// snapshot and the trace are both made from it, so the two say the same.
class Scene {
  public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    virtual ~Scene() = default;
    virtual std::int64_t ticks() const = 0;
    virtual std::int64_t refused() const = 0;
    virtual float carFloor() const = 0;
    virtual int lastServed() const = 0;
    virtual int floorServed() const = 0;  // -1 while it serves none
    // How the car moves in the coming tick, before the call's presses: the
    // one source of car.moving, car.direction and car.standing.
    virtual Model::Direction motion() const = 0;
    virtual int carLoad() const = 0;
    virtual const std::vector<int>& stopList() const = 0;
    virtual const std::vector<human>& waiting() const = 0;
    virtual const std::vector<human>& riding() const = 0;
    virtual CarView car() const = 0;
    virtual ContextView context(std::uint32_t seed, int run) const = 0;
    // Since `before`, the passengers at the call before.
    virtual std::vector<Event> events(const Seen& before) const = 0;
};

// The model as a call sees it.
class ModelScene final : public Scene {
  public:
    explicit ModelScene(const Model& model) : model(model) {}
    std::int64_t ticks() const override { return model.ticks(); }
    std::int64_t refused() const override { return model.statistics().refusedCount(); }
    float carFloor() const override { return model.carFloor(); }
    int lastServed() const override { return model.lastServed(); }
    int floorServed() const override { return model.floorServed(); }
    Model::Direction motion() const override { return model.motion(); }
    int carLoad() const override { return model.carLoad(); }
    const std::vector<int>& stopList() const override { return model.stopList(); }
    const std::vector<human>& waiting() const override { return model.waiting(); }
    const std::vector<human>& riding() const override { return model.riding(); }
    CarView car() const override { return carView(model); }
    ContextView context(std::uint32_t seed, int run) const override {
        return contextView(model, seed, run);
    }
    std::vector<Event> events(const Seen& before) const override {
        return eventsSince(before, model);
    }

  private:
    const Model& model;
};

}  // namespace script
