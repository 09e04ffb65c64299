#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/duration.h"
#include "model/observer.h"

class Model;

namespace report {

// What a space-time chart shows of one run within a stretch of its time:
// the car's height in floors as a line, each passenger from its creation to
// its boarding and its ride. It is fed by the run that is drawn, alone, so
// that no other run pays for it.
class RunPicture final : public PassengerObserver {
  public:
    // A passenger's road in ticks; -1 for what it did not get to in the run.
    struct Passenger {
        int floor = 0;
        int destination = 0;
        std::int64_t createdAt = 0;
        std::int64_t boardedAt = -1;
        std::int64_t alightedAt = -1;
        bool refused = false;
    };
    // The car's height in floors after `tick` ticks; the line between two
    // points is what the car did between them.
    struct Point {
        std::int64_t tick = 0;
        float floors = 0;
    };

    explicit RunPicture(TickStretch between) : stretch(between) {}

    void created(const human& passenger, std::int64_t now) override;
    void refused(const human& passenger, std::int64_t now) override;
    void alighted(const human& passenger, std::int64_t now) override;

    // Whether the car's height after `ticks` ticks is drawn: up to the
    // first point past the stretch.
    bool wantsCar(std::int64_t ticks) const { return ticks <= stretch.until; }
    // The car after `ticks` ticks; a point on a straight run is dropped.
    void carAt(std::int64_t ticks, float floors);
    // When the run has ended: the riders' boarding, and the run's end.
    void close(const Model& model);

    TickStretch between() const { return stretch; }
    const std::vector<Passenger>& passengers() const { return people; }
    const std::vector<Point>& car() const { return line; }
    std::int64_t endedAt() const { return ended; }

  private:
    void add(const human& passenger, std::int64_t now, bool wasRefused);

    TickStretch stretch;
    std::vector<Passenger> people;  // by number: passenger n at n - 1
    std::vector<Point> line;
    std::int64_t ended = 0;
};

// One chart of the picture: the run and the operator that drove it.
struct Chart {
    const RunPicture* run = nullptr;
    std::string title;
};

// The SVG document's first line, written when its file is opened so that
// a full device is found before the runs.
const char* svgHead();
// The rest of the document: the charts one above the other, each on the
// same stretch of time.
std::string spaceTimeSvg(const std::vector<Chart>& charts);

}  // namespace report
