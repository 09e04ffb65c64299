#pragma once

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "probe.h"

namespace invariants {

inline bool onGrid(float value, int grid) {
    return static_cast<float>(static_cast<int>(value)) == value &&
           static_cast<int>(value) % grid == 0;
}

// The state in one line, for a failure message.
inline std::string describe(ElevatorProbe& p) {
    std::ostringstream out;
    out << "car y " << p.carY() << ", target " << p.targetY() << ", direction " << p.direction()
        << ", load " << p.load() << ", waiting " << p.waiting().size() << ", riding "
        << p.riding().size() << ", leaving " << p.leaving().size() << ", stops {";
    for (int floor : p.queue()) {
        out << " " << floor;
    }
    out << " }, lastStop " << p.lastStop() << ", exitTimer " << p.exitTimer() << ", idle "
        << p.idleFrames();
    return out.str();
}

// What the rules keep true after every tick; `ticks` is how many have run.
// Returns the broken ones, or nothing when all hold.
inline std::string broken(ElevatorProbe& p, long ticks) {
    std::ostringstream fault;
    const float y = p.carY();
    if (!onGrid(y, 4) || y < 0 || y > 500)
        fault << "car y " << y << "; ";
    const float target = p.targetY();
    if (!onGrid(target, 100) || target < 0 || target > 500)
        fault << "target " << target << "; ";
    if (p.load() != 70 * static_cast<int>(p.riding().size()) || p.load() > 560)
        fault << "load " << p.load() << " for " << p.riding().size() << " riders; ";
    if (p.waiting().size() > 20 || p.riding().size() > 8 || p.leaving().size() > 5)
        fault << "too many passengers; ";
    for (const human& h : p.waiting()) {
        const float x = h.body.getPosition().x;
        if (!onGrid(x, 10) || x < 0 || x > 450)
            fault << "waiting x " << x << "; ";
    }
    for (const human& h : p.leaving()) {
        const float x = h.body.getPosition().x;
        if (!onGrid(x, 10) || x < 0 || x > 440)
            fault << "leaving x " << x << "; ";
    }
    const std::vector<int>& queue = p.queue();
    if (std::set<int>(queue.begin(), queue.end()).size() != queue.size() ||
        std::any_of(queue.begin(), queue.end(), [](int f) { return f < 0 || f > 5; }))
        fault << "stop list; ";
    // The pace count runs 1..10 after each tick, 101 after a pace tick with an alighting.
    const long pace = ticks == 0 ? 0 : (ticks - 1) % 10 + 1;
    const int timer = p.exitTimer();
    if (timer != pace && !(timer == 101 && pace == 1))
        fault << "exitTimer " << timer << " after " << ticks << " ticks; ";
    if (p.startFloor() < 0 || p.startFloor() > 5 || p.endFloor() < 0 || p.endFloor() > 5)
        fault << "selected floors; ";
    return fault.str();
}

}  // namespace invariants
