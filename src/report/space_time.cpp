/*
 * Collects what one run did as it happens and draws it as an SVG chart of floors over time. The
 * observer calls fill a list indexed by passenger number, carAt keeps a thinned line of the car's
 * height, and close adds what is known only at the end. spaceTimeSvg then stacks a Drawing per
 * chart and joins their markup. A picture is drawn after close, because the line of a passenger
 * still waiting runs to the end recorded there.
 */
#include "report/space_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "base/duration.h"
#include "base/layout.h"
#include "base/ticks.h"
#include "model/model.h"

namespace report {

// A passenger is taken only when its number is the next one, so that number n stays at index n -
// 1: with 3 held, only number 4 gets in. Passengers from before the stretch are kept, since they
// may still wait or ride within it.
void RunPicture::add(const human& passenger, std::int64_t now, bool wasRefused) {
    // Numbers grow with time, so those the stretch can show are a prefix.
    if (now >= stretch.until ||
        passenger.journey.number != static_cast<std::int64_t>(people.size()) + 1) {
        return;
    }
    people.push_back({passenger.floor, passenger.destination, now, -1, -1, wasRefused});
}

void RunPicture::created(const human& passenger, std::int64_t now) {
    add(passenger, now, false);
}

void RunPicture::refused(const human& passenger, std::int64_t now) {
    add(passenger, now, true);
}

// The boarding time is copied only here and in close; until then the entry keeps -1. A number past
// the list's end belongs to a passenger that was not taken, and is ignored.
void RunPicture::alighted(const human& passenger, std::int64_t now) {
    const std::int64_t number = passenger.journey.number;
    if (number >= 1 && number <= static_cast<std::int64_t>(people.size())) {
        Passenger& p = people[static_cast<std::size_t>(number - 1)];
        p.boardedAt = passenger.journey.boardedAt;
        p.alightedAt = now;
    }
}

void RunPicture::carAt(std::int64_t ticks, float floors) {
    // The car moves a whole number of pixels a tick, a floor in 25 ticks:
    // anything less than a hundredth of a pixel a tick is a straight run.
    constexpr double straight = 1e-4;
    const std::size_t n = line.size();
    // The last point is moved on, instead of a new one added, when the slopes into and out of it
    // agree. With (0, 0) and (25, 1) held, (50, 2) gives 0.04 twice, so (0, 0) and (50, 2) remain.
    // Ticks must rise from call to call, as both slopes divide by their differences.
    if (n >= 2) {
        const Point& a = line[n - 2];
        const Point& b = line[n - 1];
        const double before = (b.floors - a.floors) / static_cast<double>(b.tick - a.tick);
        const double after = (floors - b.floors) / static_cast<double>(ticks - b.tick);
        if (std::abs(before - after) < straight) {
            line.back() = {ticks, floors};
            return;
        }
    }
    line.push_back({ticks, floors});
}

// Riders still in the car have not passed through alighted, so their boarding is filled in here;
// without it they would be drawn as waiting to the run's end. Their alighting stays -1, and ride
// draws nothing for them.
void RunPicture::close(const Model& model) {
    ended = model.ticks();
    for (const human& rider : model.riding()) {
        const std::int64_t number = rider.journey.number;
        if (number >= 1 && number <= static_cast<std::int64_t>(people.size())) {
            people[static_cast<std::size_t>(number - 1)].boardedAt = rider.journey.boardedAt;
        }
    }
}

// Its own namespace: the gate compiles every file of src/ as one.
namespace svg {
namespace {

// The picture's measures, in the SVG's pixels.
constexpr double width = 960;
constexpr double left = 56;  // the floors' numbers
constexpr double right = 24;
constexpr double plotWidth = width - left - right;
constexpr double top = 44;  // the title and the key
constexpr double storey = 50;
constexpr double plotHeight = storey * layout::topFloor;
constexpr double bottom = 40;  // the time's labels and the key
constexpr double chartHeight = top + plotHeight + bottom;

const char* const carColour = "#222222";
const char* const waitingColour = "#d62728";  // red, as a waiting passenger in the window
const char* const rideColour = "#1f77b4";     // blue, as one that has alighted
const char* const refusedColour = "#ff7f0e";
const char* const gridColour = "#dddddd";

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The length of the well-formed UTF-8 character at `at`, or 0.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    // Past the end it reads 0, which no continuation byte can be, so a character cut off by the
    // text's end is turned down below.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
    };
    const unsigned lead = byte(at);
    const unsigned next = byte(at + 1);
    std::size_t length = 0;
    unsigned low = 0x80;   // the second byte's range, narrowed where a form is overlong
    unsigned high = 0xbf;  // or a surrogate, or past U+10FFFF
    // 0xc0 and 0xc1 could only begin overlong forms, so they get no length. The narrowed second
    // byte does the rest: e0 80 80 fails against 0xa0, and ed a0 80, the surrogate U+D800, against
    // 0x9f.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    }
    if (length == 0 || next < low || next > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// A text in an element or an attribute: a file's name is any bytes, and
// what XML cannot hold (a control character, bytes that are not UTF-8)
// becomes '?'.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            out += length == 0 ? std::string("?") : text.substr(i, length);
            // The loop itself adds one: c3 a9 has length 2, so i moves on by 1 here. After a bad
            // byte the very next one is tried afresh.
            i += length == 0 ? 0 : length - 1;
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c < 0x20 ? '?' : static_cast<char>(c);
        }
    }
    return out;
}

// A simulated time as minutes and seconds, with hours once there are any.
std::string clockTime(std::int64_t ticks) {
    return clockOfSeconds(ticks / ticksPerSecond);
}

// The step of the time's labels: a round one that gives at most ten.
std::int64_t labelStep(std::int64_t span) {
    // The division counts whole steps: for a stretch of 600 s, 30 gives 20 and is too fine, 60
    // gives 10 and is taken, so the labels come a minute apart.
    static const std::int64_t seconds[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                           600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const auto* const fits =
        std::find_if(std::begin(seconds), std::end(seconds),
                     [&](std::int64_t s) { return span / (s * ticksPerSecond) <= 10; });
    // Eleven days or more outrun the last entry, and the whole span becomes the step.
    return fits == std::end(seconds) ? span : *fits * ticksPerSecond;
}

// Builds the markup of one chart in `out`, from which the caller takes it. y0 is the chart's upper
// edge in the document, and the drawing methods place things through x and y.
class Drawing {
  public:
    Drawing(TickStretch stretch, double y0) : stretch(stretch), y0(y0) {}

    // A stretch from 0 to 1000 puts tick 250 at 56 + 250 * 880 / 1000 = 276. The stretch must not
    // be empty, or this divides by zero. Ticks outside it land outside the plot.
    double x(std::int64_t tick) const {
        return left + static_cast<double>(tick - stretch.from) * plotWidth /
                          static_cast<double>(stretch.until - stretch.from);
    }
    double y(double floors) const { return y0 + top + (layout::topFloor - floors) * storey; }

    void chart(const RunPicture& run, const std::string& title, int index) {
        out += "<text x=\"" + number(left) + "\" y=\"" + number(y0 + 20) +
               "\" font-size=\"15\" font-weight=\"bold\">" + escaped(title) + "</text>\n";
        key();
        grid();
        // An id holds for the whole document, so each chart's clip path needs its own.
        const std::string clip = "plot" + std::to_string(index);
        out += "<clipPath id=\"" + clip + "\"><rect x=\"" + number(left) + "\" y=\"" +
               number(y(layout::topFloor) - 8) + "\" width=\"" + number(plotWidth) +
               "\" height=\"" + number(plotHeight + 16) + "\"/></clipPath>\n";
        out += "<g clip-path=\"url(#" + clip + ")\">\n";
        // SVG paints in document order: the rides go first, so that the car and the waiting
        // passengers lie over them.
        for (const RunPicture::Passenger& p : run.passengers()) {
            ride(p);
        }
        car(run);
        for (const RunPicture::Passenger& p : run.passengers()) {
            waiting(p, run.endedAt());
        }
        out += "</g>\n";
    }

    std::string out;

  private:
    void line(double x1, double y1, double x2, double y2, const char* colour, double thick) {
        out += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
               "\" y2=\"" + number(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" +
               number(thick) + "\"/>\n";
    }
    void text(double atX, double atY, const std::string& words, const char* anchor) {
        out += "<text x=\"" + number(atX) + "\" y=\"" + number(atY) + "\" text-anchor=\"" + anchor +
               "\">" + escaped(words) + "</text>\n";
    }

    // Under the time's labels, where no title can run into it.
    void key() {
        double at = left;
        const auto sample = [&](const char* colour, double thick, const char* words) {
            line(at, y(0) + 32, at + 24, y(0) + 32, colour, thick);
            text(at + 30, y(0) + 36, words, "start");
            at += 96;
        };
        sample(carColour, 2, "car");
        sample(waitingColour, 4, "waiting");
        sample(rideColour, 1, "riding");
        sample(refusedColour, 2, "refused");
    }

    void grid() {
        for (int floor = 0; floor <= layout::topFloor; ++floor) {
            line(left, y(floor), left + plotWidth, y(floor), gridColour, 1);
            text(left - 12, y(floor) + 5, std::to_string(floor), "end");
        }
        text(left - 12, y(layout::topFloor) - 14, "floor", "end");
        const std::int64_t step = labelStep(stretch.until - stretch.from);
        // Starts at the first multiple of the step not before the stretch, so the labels show
        // round times of the run: from 130 with a step of 50 gives 179 / 50 * 50 = 150.
        for (std::int64_t t = (stretch.from + step - 1) / step * step; t <= stretch.until;
             t += step) {
            line(x(t), y(0), x(t), y(0) + 6, carColour, 1);
            text(x(t), y(0) + 22, clockTime(t), "middle");
        }
        text(left + plotWidth, y(0) + 36, "simulated time (min:s)", "end");
    }

    void ride(const RunPicture::Passenger& p) {
        // A ride that only overlaps the stretch is drawn in full and clipped.
        if (p.alightedAt < 0 || p.alightedAt < stretch.from || p.boardedAt >= stretch.until) {
            return;
        }
        line(x(p.boardedAt), y(p.floor), x(p.alightedAt), y(p.destination), rideColour, 1);
    }

    void car(const RunPicture& run) {
        const std::vector<RunPicture::Point>& points = run.car();
        // From the last point at or before the stretch's start.
        auto first = std::find_if(points.rbegin(), points.rend(), [&](const RunPicture::Point& p) {
            return p.tick <= stretch.from;
        });
        // base() of a reverse iterator is one past the element found, hence the step back. With
        // points at 0, 40 and 90 and a start at 50, base() is at 90 and the line begins at 40, so
        // that it enters the plot at its left edge.
        auto from = first == points.rend() ? points.begin() : std::prev(first.base());
        out += "<polyline fill=\"none\" stroke=\"";
        out += carColour;
        out += "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
        for (auto p = from; p != points.end(); ++p) {
            out += number(x(p->tick)) + "," + number(y(p->floors)) + " ";
        }
        out += "\"/>\n";
    }

    void waiting(const RunPicture::Passenger& p, std::int64_t ended) {
        // A refused passenger has no wait to draw: it gets a cross at its floor and moment, and no
        // line.
        if (p.refused) {
            if (p.createdAt >= stretch.from) {
                const double cx = x(p.createdAt);
                const double cy = y(p.floor);
                line(cx - 4, cy - 4, cx + 4, cy + 4, refusedColour, 2);
                line(cx - 4, cy + 4, cx + 4, cy - 4, refusedColour, 2);
            }
            return;
        }
        // Still waiting when the run ended: to its end.
        const std::int64_t until = p.boardedAt >= 0 ? p.boardedAt : ended;
        if (until < stretch.from) {
            return;
        }
        line(x(p.createdAt), y(p.floor), x(until), y(p.floor), waitingColour, 4);
        out += "<circle cx=\"" + number(x(p.createdAt)) + "\" cy=\"" + number(y(p.floor)) +
               "\" r=\"3.5\" fill=\"" + waitingColour + "\"/>\n";
    }

    TickStretch stretch;
    double y0;
};

}  // namespace
}  // namespace svg

const char* svgHead() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

// Each chart's `run` must be set, as it is dereferenced here. The viewBox equals the size, so one
// unit is one pixel until a viewer scales the picture.
std::string spaceTimeSvg(const std::vector<Chart>& charts) {
    const double height = svg::chartHeight * static_cast<double>(charts.size());
    std::string document =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg::number(svg::width) +
        "\" height=\"" + svg::number(height) + "\" viewBox=\"0 0 " + svg::number(svg::width) + " " +
        svg::number(height) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect x=\"0\" y=\"0\" width=\"" +
        svg::number(svg::width) + "\" height=\"" + svg::number(height) + "\" fill=\"#ffffff\"/>\n";
    for (std::size_t i = 0; i < charts.size(); ++i) {
        svg::Drawing drawing(charts[i].run->between(), svg::chartHeight * static_cast<double>(i));
        drawing.chart(*charts[i].run, charts[i].title, static_cast<int>(i));
        document += drawing.out;
    }
    return document + "</svg>\n";
}

}  // namespace report
