/*
 * Gathers the floors wanted by riders and waiting passengers into one flag per floor, then calls
 * them in ascending order, so a floor several people want is called once a tick.
 */
#include "autopilot.h"

#include <array>

#include "human.h"
#include "layout.h"

void Autopilot::press(Key key) {
    if (key == Key::a) {
        active = !active;
    }
}

void Autopilot::tick(const std::vector<human>& waiting, const std::vector<human>& riders, bool full,
                     int servingFloor, const std::function<void(int)>& call) const {
    if (!active) {
        return;
    }
    std::array<bool, layout::floorCount> wanted{};
    for (const human& rider : riders) {
        wanted[static_cast<std::size_t>(rider.destination)] = true;
    }
    // A full car still gets its riders' destinations, but no pickup floors.
    if (!full) {
        for (const human& h : waiting) {
            wanted[static_cast<std::size_t>(h.floor)] = true;
        }
    }
    for (int floor = 0; floor < layout::floorCount; ++floor) {
        if (wanted[static_cast<std::size_t>(floor)] && floor != servingFloor) {
            call(floor);
        }
    }
}
