#pragma once

#include <sstream>
#include <string>

#include "model_probe.h"
#include "view/view.h"  // fillOf: how a look is painted

namespace invariants {

inline bool onGrid(float value, int grid) {
    return static_cast<float>(static_cast<int>(value)) == value &&
           static_cast<int>(value) % grid == 0;
}

// The whole state of the simulation in one line: for a failure message, and
// to compare two runs with each other.
inline std::string describe(ModelProbe& p) {
    std::ostringstream out;
    out << "tick " << p.ticks() << ": car y " << p.carY() << ", target " << p.targetY()
        << ", direction " << p.direction() << ", load " << p.load() << ", stops {";
    for (int floor : p.queue()) {
        out << " " << floor;
    }
    out << " }, lastStop " << p.lastStop() << ", exitTimer " << p.exitTimer() << ", idle "
        << p.idleFrames() << ", selected " << p.startFloor() << ">" << p.endFloor() << " ["
        << p.loadText() << "] [" << p.passengersText() << "] [" << p.startFloorText() << "] ["
        << p.endFloorText() << "]";
    const auto list = [&out](const char* name, const std::vector<human>& humans) {
        out << ", " << name << " {";
        for (const human& h : humans) {
            const sf::Vector2f at = h.body.getPosition();
            out << " " << h.floor << ">" << h.destination << "@" << at.x << "," << at.y << "#"
                << std::hex << fillOf(h.body).toInteger() << std::dec;
        }
        out << " }";
    };
    list("waiting", p.waiting());
    list("riding", p.riding());
    list("leaving", p.leaving());
    return out.str();
}

// What the rules keep true after every tick; `ticks` is how many have run.
// Returns the broken ones, or nothing when all hold. The scenarios and the
// soak call it after every step, so it builds a message only for a fault.
inline std::string broken(ModelProbe& p, long ticks) {
    std::string fault;
    const auto check = [&fault](bool holds, const auto& what, auto value) {
        if (!holds) {
            std::ostringstream out;
            out << what << " " << value << "; ";
            fault += out.str();
        }
    };
    const float y = p.carY();
    check(onGrid(y, 4) && y >= 0 && y <= 500, "car y", y);
    const float target = p.targetY();
    check(onGrid(target, 100) && target >= 0 && target <= 500, "target", target);
    const std::size_t riders = p.riding().size();
    check(p.load() == 70 * static_cast<int>(riders) && p.load() <= 560, "load", p.load());
    check(p.waiting().size() <= 20, "waiting", p.waiting().size());
    check(riders <= 8, "riding", riders);
    check(p.leaving().size() <= 5, "leaving", p.leaving().size());
    for (const human& h : p.waiting()) {
        const float x = h.body.getPosition().x;
        check(onGrid(x, 10) && x >= 0 && x <= 450, "waiting x", x);
    }
    for (const human& h : p.leaving()) {
        const float x = h.body.getPosition().x;
        check(onGrid(x, 10) && x >= 0 && x <= 440, "leaving x", x);
    }
    const std::vector<int>& queue = p.queue();
    bool listed[6] = {};
    for (int floor : queue) {
        const bool fresh = floor >= 0 && floor <= 5 && !listed[floor];
        check(fresh, "stop", floor);
        if (fresh) {
            listed[floor] = true;
        }
    }
    // The pace count runs 1..10 after each tick, 101 after a pace tick with an alighting.
    const long pace = ticks == 0 ? 0 : (ticks - 1) % 10 + 1;
    const int timer = p.exitTimer();
    check(timer == pace || (timer == 101 && pace == 1), "exitTimer", timer);
    check(p.startFloor() >= 0 && p.startFloor() <= 5, "start floor", p.startFloor());
    check(p.endFloor() >= 0 && p.endFloor() <= 5, "destination floor", p.endFloor());
    return fault;
}

}  // namespace invariants
