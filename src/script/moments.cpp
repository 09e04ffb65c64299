#include "script/moments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ticks.h"
#include "model/model.h"

namespace script {

// Item by item, here and in momentOf: the library's copies and comparisons
// call memmove and memcmp, on every tick.
bool Moments::Moment::operator==(const Moment& other) const {
    if (served != other.served || passengers != other.passengers) {
        return false;
    }
    if (stopEdits == other.stopEdits) {
        return true;  // no edit since: the list is as it was
    }
    if (stopCount != other.stopCount) {
        return false;
    }
    for (std::size_t i = 0; i < stopCount; ++i) {
        if (stops[i] != other.stops[i]) {
            return false;
        }
    }
    return true;
}

Moments::Moment Moments::momentOf(const Model& model) {
    Moment m;
    m.stopEdits = model.stopListEdits();
    const std::vector<int>& stops = model.stopList();
    m.stopCount = std::min(stops.size(), m.stops.size());
    for (std::size_t i = 0; i < m.stopCount; ++i) {
        m.stops[i] = stops[i];
    }
    // The car reaching a floor on the stop list, or leaving the one it served.
    m.served = model.floorServed();
    // Not the counts: a passenger who comes as another boards leaves them.
    m.passengers = model.passengerEvents();
    m.standing = model.motion() == Model::Direction::standing;
    return m;
}

bool Moments::due(const Model& model) {
    const Moment now = momentOf(model);
    const bool woken = wakeTick >= 0 && model.ticks() >= wakeTick;
    // The car coming to stand (the idle return's end among them) is a
    // moment; setting off is not: a press or a boarding that sends it is
    // one already, and the idle return's start is the time passing.
    const bool stood = last && now.standing && !last->standing;
    if (last && *last == now && !woken && !stood) {
        last->stopEdits = now.stopEdits;  // edited back to what it was
        last->standing = now.standing;
        return false;
    }
    last = now;
    wakeTick = -1;
    return true;
}

// Within a millionth of a tick of one is that one, so that seconds added up
// from state.seconds (thirtieths, never exact) meet the tick they name.
std::int64_t Moments::wakeTickOf(double seconds, std::int64_t now) {
    const auto ticks = static_cast<std::int64_t>(std::ceil(seconds * ticksPerSecond - 1e-6));
    return now + std::max<std::int64_t>(ticks, 1);
}

}  // namespace script
