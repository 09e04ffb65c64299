#pragma once

// Today's behaviour, fixed in a table: seeded runs of pointer, button and keys,
// and of the operator serving each level of traffic, each hashed at
// checkpoints. The golden test compares it with tests/golden.txt; the
// program golden_write writes it anew (tools/with-xvfb.sh build/tests/golden_write FILE).
// ELEVATOR_GOLDEN_SHOW=1 prints the states behind the hashes.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "golden_input.h"
#include "invariants.h"
#include "sim.h"

namespace golden {

inline std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

inline std::string statisticsLine(ElevatorProbe& p) {
    const Statistics& s = p.statistics();
    char line[256];
    std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 " %.9f %.9f %.9f %" PRId64,
                  s.delivered(), s.refusedCount(), s.meanWait(), s.longestWait(), s.meanTransit(),
                  s.deliveredLately(p.ticks()));
    std::string text = line;
    for (std::int64_t bin : s.waitingBins()) {
        text += " " + std::to_string(bin);
    }
    return text;
}

struct Run {
    std::string name;
    unsigned seed;
    int steps;
    int checkpointEvery;
    std::vector<std::pair<int, KeyCode>> keys;  // at these steps
    bool panel;                                 // random pointer and button too
};

inline std::vector<Run> runs() {
    std::vector<Run> all;
    for (unsigned seed : {1u, 2u, 3u}) {
        all.push_back({"panel-" + std::to_string(seed), seed, 12000, 1000, {}, true});
    }
    // The operator with each level of traffic, at x4.
    const char* levels[] = {"light", "busy", "peak"};
    for (int level = 0; level < 3; ++level) {
        Run run{std::string("operator-") + levels[level], 0, 15000, 1500, {}, false};
        run.keys = {{1, KeyCode::A}, {2, KeyCode::Num3}};
        for (int t = 0; t <= level; ++t) {
            run.keys.emplace_back(3 + t, KeyCode::T);
        }
        all.push_back(run);
    }
    return all;
}

inline std::string table() {
    std::ostringstream out;
    for (const Run& run : runs()) {
        GoldenInput input(run.seed, run.panel);
        for (const auto& [step, key] : run.keys) {
            input.keyAt(step, key);
        }
        Elevator sim(input);
        ElevatorProbe p{sim};
        for (int step = 1; step <= run.steps; ++step) {
            sim.pollEvents();
            if (step % run.checkpointEvery == 0) {
                const std::string state = invariants::describe(p) + " | " + statisticsLine(p) +
                                          " | " + std::to_string(p.overlay().guideShown()) +
                                          std::to_string(p.overlay().statisticsShown()) +
                                          p.overlay().statusText();
                if (std::getenv("ELEVATOR_GOLDEN_SHOW")) {
                    std::printf("%s %d: %s\n", run.name.c_str(), step, state.c_str());
                }
                char row[128];
                std::snprintf(row, sizeof row, "%s %d %016" PRIx64 "\n", run.name.c_str(), step,
                              fnv1a(state));
                out << row;
            }
        }
    }
    return out.str();
}

}  // namespace golden
