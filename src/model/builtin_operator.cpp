/*
 * Works out one tick's calls as a flag per floor and presses nothing itself; the model adds those
 * not yet lit to its stop list.
 */
#include "model/builtin_operator.h"

#include "base/layout.h"
#include "model/human.h"

void BuiltinOperator::press(Key key) {
    if (key == Key::a) {
        active = !active;
    }
}

BuiltinOperator::Calls BuiltinOperator::tick(const std::vector<human>& waiting,
                                             const std::vector<human>& riders, bool full,
                                             int servingFloor) const {
    Calls wanted{};
    if (!active) {
        return wanted;
    }
    for (const human& rider : riders) {
        wanted[static_cast<std::size_t>(rider.destination)] = true;
    }
    if (!full) {
        for (const human& h : waiting) {
            wanted[static_cast<std::size_t>(h.floor)] = true;
        }
    }
    // Comes after both loops so that it overrides them; the range test keeps -1 from becoming an
    // index.
    if (servingFloor >= 0 && servingFloor < layout::floorCount) {
        wanted[static_cast<std::size_t>(servingFloor)] = false;
    }
    return wanted;
}
