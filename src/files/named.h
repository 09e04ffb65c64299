#pragma once

#include <string>

#include "base/duration.h"

namespace files {

// The files a session is handed and those it writes, as the command line
// names them; an empty path is none.
struct Named {
    std::string record;          // the session is recorded there
    std::string replay;          // a recording played, whose options it takes
    std::string operatorScript;  // the user's operator script
    std::string arrivals;        // passengers from this list
    std::string profile;         // the traffic by periods
    std::string passengers;      // the passenger log, written as they finish
    std::string series;          // a batch's series of 5-minute rows
    std::string trace;           // a line of JSON for each call of the operator's script
    TickStretch traceBetween;    // the calls the trace keeps, by their simulated time
    std::string plot;            // the first run's space-time chart, an SVG picture
    TickStretch plotBetween{0, 10 * ticksPerMinute};  // the simulated time it shows
};

}  // namespace files
