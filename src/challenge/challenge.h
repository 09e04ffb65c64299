#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"
#include "report/report.h"

// A challenge: a small file a person writes, of a traffic to carry, for how
// long, and the goals its figures must meet for one, two or three stars.
namespace challenge {

// The operators a goal may ask to beat on the same passengers.
enum class Baseline : std::uint8_t { builtin, nearest, count };
constexpr std::size_t baselineCount = countOf<Baseline>;
const char* keywordOf(Baseline baseline);

// One goal's line: a figure against a bound ("wait_mean <= 25"), or against
// a baseline's figure on the same seeds, better by a margin ("wait_mean
// beats builtin by 2").
struct Goal {
    int line = 0;
    int stars = 1;       // 1: a goal; 2 and 3: a further star's
    std::string figure;  // a report key, or "time"
    enum class Compare : std::uint8_t { atMost, below, atLeast, above, beats };
    Compare compare = Compare::atMost;
    double value = 0;                       // the bound, or the margin of a beat
    Baseline baseline = Baseline::builtin;  // for beats
    std::string text;                       // as written, for the result
};

struct Challenge {
    std::string file;  // as named, for messages
    std::string key;   // what its scores are kept under: keyOf its file
    std::string text;  // the file as read, for a recording
    std::string name;
    std::string about;         // one line: what to do
    Options options;           // the traffic, seed and automatic operator it starts with
    std::string arrivalsFile;  // the passenger list, when its traffic is one
    std::string profileFile;   // the day's profile, when its traffic is one
    std::int64_t durationTicks = 0;
    std::int64_t untilDelivered = 0;  // ends at this many delivered; 0 runs the whole duration
    int runs = 10;
    int level = 1;  // 1 gentle to 5 hard, for the list's order
    std::vector<Goal> goals;
    // The stars the shipped operators were measured to score, as the file
    // says ("builtin" and "nearest"), for the reader and the tests.
    std::map<std::string, int> measured;
    int mostStars() const;
    bool needs(Baseline baseline) const;
    // Nobody comes by themselves (traffic off, no list, no profile): only a
    // hand on the panel brings anyone, so only the window can play it.
    bool byHandOnly() const;
};

// The figures a goal may name: the report's keys, and "time", the seconds
// a run took (to its last delivery asked for, or its whole duration).
constexpr const char* timeFigure = "time_s";
bool isFigure(const std::string& key);

// Reads a challenge: "key: value" lines, # to the end of a line a comment.
// The files it names are read relative to it. Nothing, and "FILE:LINE:
// reason" in `error`, for a bad one.
std::optional<Challenge> read(const std::string& path, std::string& error);
// The same of a text read before (a recording keeps the file's); without
// `withFiles` the passenger list and profile it names are not read, as a
// recording keeps them too.
std::optional<Challenge> parse(const std::string& text, const std::string& path, std::string& error,
                               bool withFiles);

// Where the shipped challenges are: beside the program (a build), else
// where it is installed, never the working directory; "" when neither
// holds any.
std::string shippedDirectory();
// What the stars won on the challenge in the file at `path` are kept under:
// a shipped one's name ("lunch"), so that those won from a build are there
// once the program is installed; else the file's whole path.
std::string keyOf(const std::string& path);
// The key a score was kept under before shipped ones were kept by name, as
// it is now: the path of a shipped one's file (".../challenges/lunch.challenge",
// gone or holding the same text as the shipped one's) is its name.
std::string keyNow(const std::string& kept);
// A challenge by its file, or by the name of a shipped one ("morning-peak").
std::string resolve(const std::string& nameOrFile);
struct Shipped {
    std::string name;  // its file's name, without .challenge
    std::string path;
    std::string about;  // or why it does not read
    int level = 0;
};
// In their order from gentle to hard.
std::vector<Shipped> shipped();
// A shipped operator script beside the challenges ("nearest" is
// operators/nearest.lua), or "" when there is none.
std::string shippedScript(const std::string& name);

// Who plays: a script by its file's name, the built-in operator, nobody, or
// the user's hand in the window.
std::string playerOf(bool operatorOn, const std::string& script);
// How `won` stands against the player's best before it: "new best", or
// "best so far: ***" ("best so far: none").
std::string standing(int won, int bestBefore);

// The figures of a challenge's runs: of each of the report's, what the runs
// together make of it (its Across: the largest of a run's largest, else the
// mean), and the mean time the runs took.
using Figures = std::map<std::string, double>;
Figures figuresOf(const std::vector<report::RunFigures>& runs, const std::vector<double>& seconds);

struct GoalResult {
    const Goal* goal = nullptr;
    double value = report::none;
    double target = report::none;  // the bound, or the baseline's figure moved by the margin
    bool met = false;
    double missedBy = 0;  // how far the value is on the wrong side of the target
};
struct Result {
    std::vector<GoalResult> goals;
    int stars = 0;  // every goal of one star, and of each star below it, met
    bool passed() const { return stars > 0; }
};
// `theirs` has the figures of each baseline the goals name, on the same seeds.
Result judge(const Challenge& challenge, const Figures& ours,
             const std::map<Baseline, Figures>& theirs);

// The result in the report's forms: the goals, the figures, met or missed
// and by how much, the stars. `player` names who played it.
std::string format(report::Format form, const Challenge& challenge, const std::string& player,
                   const Result& result);

}  // namespace challenge
