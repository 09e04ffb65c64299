/*
 * Runs a model one tick at a time for an outside operator, each tick cut in two where the operator
 * acts. beginTick() runs the first part and adds the passengers held back; endTick() runs the rest
 * and updates the totals. untilCall() can return between the two with midTick set, and that tick
 * is finished before another begins.
 */
#include "host/building.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/layout.h"
#include "base/ticks.h"
#include "batch/batch.h"

namespace host {

namespace {

Options batchOptions(Options options) {
    options.speed = 1;  // a batch's run: one tick a frame step
    options.operatorOn = true;
    return options;
}

}  // namespace

// The model is built from settings, which the class therefore declares first, and is given the
// addresses of this object's tally and hand.
Building::Building(const Options& options, std::int64_t warmupTicks)
    : settings(batchOptions(options)), runSeed(options.seed), rules(settings), tally(warmupTicks) {
    rules.observe(&tally);
    rules.useOperator(&hand);
}

// Swapping empties the queue, so each press is handed over once.
bool Building::Hand::tick(const Model& /*model*/, std::vector<int>& presses) {
    presses.swap(building.pending);
    building.pending.clear();
    return true;
}

void Building::addPassenger(int start, int destination) {
    if (midTick) {
        rules.addPassenger(start, destination);
    } else {
        arriving.push_back({start, destination});
    }
}

void Building::wake(double seconds) {
    moments.wakeAt(script::Moments::wakeTickOf(seconds, rules.ticks()));
}

void Building::beginTick() {
    rules.hostTickToOperator();
    for (const auto& [start, destination] : arriving) {
        rules.addPassenger(start, destination);
    }
    arriving.clear();
    midTick = true;
}

void Building::endTick() {
    const float before = rules.carFloor();
    rules.hostTickFromOperator();
    midTick = false;
    travelled += std::fabs(rules.carFloor() - before);
    waitedTicks += static_cast<std::int64_t>(rules.waiting().size());
    tally.advance(rules.ticks(), static_cast<std::int64_t>(rules.waiting().size()));
}

void Building::advance(std::int64_t ticks) {
    // The held call's view becomes the last one only when its tick is ended; advance(0) leaves the
    // call held. That tick counts among those asked for, so advance(3) then begins only two more.
    if (midTick && ticks > 0) {
        std::swap(seen, seenAtCall);
    }
    for (std::int64_t n = 0; n < ticks; ++n) {
        if (!midTick) {
            beginTick();
        }
        endTick();
    }
}

bool Building::untilCall(std::int64_t limit) {
    const std::int64_t end = rules.ticks() + limit;
    if (midTick) {
        std::swap(seen, seenAtCall);
        endTick();
    }
    while (rules.ticks() < end) {
        beginTick();
        if (moments.due(rules)) {
            ++callCount;
            // As the call found them: the next call's events are since then,
            // a passenger added while it is held among them.
            script::see(seenAtCall, rules);
            return true;
        }
        endTick();
    }
    return false;
}

report::RunFigures Building::figures() const {
    return report::measureRun(tally, report::atEndOf(rules), batch::trafficChanges(settings));
}

// Needs room for observationSize floats: three for the car, then four groups of one per floor,
// from 3, 9, 15 and 21. A passenger who has waited 45 ticks at floor 2 adds 1 to out[5] and raises
// out[11] to at least 1.5.
void Building::observe(float* out) const {
    std::fill(out, out + observationSize, 0.0F);
    const Model::Direction d = rules.motion();
    out[0] = rules.carFloor();
    out[1] = d == Model::Direction::up ? 1.0F : d == Model::Direction::down ? -1.0F : 0.0F;
    out[2] = static_cast<float>(rules.riding().size());
    for (const human& h : rules.waiting()) {
        const auto floor = static_cast<std::size_t>(h.floor);
        out[3 + floor] += 1;
        out[9 + floor] = std::max(
            out[9 + floor], static_cast<float>(secondsOf(rules.ticks() - h.journey.createdAt)));
    }
    for (const human& h : rules.riding()) {
        out[15 + static_cast<std::size_t>(h.destination)] += 1;
    }
    for (const int floor : rules.stopList()) {
        out[21 + static_cast<std::size_t>(floor)] = 1;
    }
}

}  // namespace host
