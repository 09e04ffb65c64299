/*
 * Turns the model's raw state (positions, tick counts, passenger lists) into the seconds, floors
 * and flags that a script or a trace is given. The views are computed afresh from the model on
 * each call and keep nothing between calls. Events come from comparing two moments: `see` records
 * the passengers' numbers, and `eventsSince` takes a second record and reports the differences, so
 * the caller must hold on to the earlier one.
 */
#include "script/state_view.h"

#include <algorithm>

#include "base/enum_table.h"
#include "model/model.h"

namespace script {

namespace {

// Height grows as y falls, and the cast drops the fraction: a car 2.5 storeys above floor 0 gives
// 2.
int floorAt(float y) {
    return static_cast<int>((static_cast<float>(layout::floorY(0)) - y) /
                            static_cast<float>(layout::storeyHeight));
}

bool holds(const std::vector<std::int64_t>& numbers, std::int64_t number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

}  // namespace

CarView carView(const Model& model) {
    CarView car;
    car.standing = model.motion() == Model::Direction::standing;
    car.idleSeconds = secondsOf(model.idleTicks());
    const bool home = model.targetY() == static_cast<float>(layout::floorY(0));
    car.returning = model.stopList().empty() && home && model.carY() != model.targetY();
    // `returning` must be settled first: with an empty stop list it alone decides whether there is
    // a heading.
    if (!model.stopList().empty() || car.returning) {
        car.heading = floorAt(model.aimY());
    }
    const int served = model.floorServed();
    for (const human& rider : model.riding()) {
        // `served` is negative while no floor is served, and then nobody counts as alighting.
        car.alighting += served >= 0 && rider.destination == served ? 1 : 0;
    }
    return car;
}

WaitingView waitingView(const human& passenger) {
    WaitingView w;
    w.number = passenger.journey.number;
    const float x = passenger.body.getPosition().x;
    w.arrived = x >= layout::boardingX;
    // Walkers approach with x rising towards boardingX; the zero keeps one at or past it from
    // getting a negative time. Dividing by walkSpeed gives ticks, then ticksPerSecond makes them
    // seconds.
    w.walkSeconds =
        w.arrived ? 0
                  : static_cast<double>(layout::boardingX - x) / layout::walkSpeed / ticksPerSecond;
    return w;
}

std::vector<RiderView> ridingView(const std::vector<human>& riding) {
    std::vector<RiderView> all(riding.size());
    std::transform(riding.begin(), riding.end(), all.begin(), [](const human& h) {
        return RiderView{h.journey.number, h.floor, h.destination, secondsOf(h.journey.createdAt),
                         secondsOf(h.journey.boardedAt)};
    });
    return all;
}

ContextView contextView(const Model& model, std::uint32_t seed, int run) {
    ContextView c;
    c.pattern = Traffic::describe(model.traffic().level()).keyword;
    c.rate = model.traffic().perFiveMinutes();
    c.period = model.periodNumber();
    c.seed = seed;
    c.run = run;
    c.timeOfDay = timeOfDay(model.ticks());
    return c;
}

double timeOfDay(std::int64_t ticks) {
    // The remainder is taken in whole ticks before converting, so hour 25 gives 3600 seconds.
    return secondsOf(ticks % (24 * ticksPerHour));
}

void see(Seen& s, const Model& model) {
    s.arrivals = model.arrivalsCreated();
    s.waiting.clear();
    for (const human& h : model.waiting()) {
        s.waiting.push_back(h.journey.number);
    }
    s.riding.clear();
    for (const human& h : model.riding()) {
        s.riding.push_back(h.journey.number);
    }
}

// Only the two end states are compared, so a ride both begun and ended between them yields no
// boarded or alighted event.
std::vector<Event> eventsSince(const Seen& before, const Model& model) {
    Seen now;
    see(now, model);
    std::vector<std::int64_t> leaving(model.leavingPassengers().size());
    std::transform(model.leavingPassengers().begin(), model.leavingPassengers().end(),
                   leaving.begin(), [](const human& h) { return h.journey.number; });
    std::vector<Event> events;
    // Those that came since: here, or refused at the limit.
    for (std::int64_t n = before.arrivals + 1; n <= now.arrivals; ++n) {
        const bool here = holds(now.waiting, n) || holds(now.riding, n) || holds(leaving, n);
        events.push_back({here ? Event::Kind::appeared : Event::Kind::refused, n});
    }
    for (const std::int64_t n : now.riding) {
        if (!holds(before.riding, n)) {
            events.push_back({Event::Kind::boarded, n});
        }
    }
    for (const std::int64_t n : before.riding) {
        if (!holds(now.riding, n)) {
            events.push_back({Event::Kind::alighted, n});
        }
    }
    return events;
}

const char* kindName(Event::Kind kind) {
    // Indexed by the enum's value, so the names must keep the order of Event::Kind.
    static constexpr auto names =
        tableOf<countOf<Event::Kind>, const char*>({"appeared", "boarded", "alighted", "refused"});
    return names[static_cast<std::size_t>(kind)];
}

}  // namespace script
