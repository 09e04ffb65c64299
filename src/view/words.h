#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/language.h"
#include "model/traffic.h"

// Every text the window shows, one table of them for each language. The
// model keeps numbers (the floors, the load, the riders, the traffic); what
// the window writes of them is here. The Polish is the window as it has
// always been, in plain ASCII; its captions are the model's own builders,
// which the checksum hashes.
struct Words {
    // The panel.
    const char* addLabel = nullptr;
    const char* sendLabel = nullptr;
    std::string (*startFloor)(short floor) = nullptr;
    std::string (*endFloor)(short floor) = nullptr;
    std::string (*load)(int kg) = nullptr;
    std::string (*riders)(const std::vector<int>& destinations) = nullptr;
    // The status line: its items, and the notices that lead it.
    const char* paused = nullptr;
    const char* trafficItem = nullptr;  // before the level's name
    const char* operatorOn = nullptr;   // the built-in one; a script's adds ": NAME"
    const char* operatorFailed = nullptr;
    const char* replaying = nullptr;
    const char* replayDiverged = nullptr;
    const char* failure = nullptr;  // before a script's reason, over the building
    // The operator's panel.
    const char* panelTitle = nullptr;
    const char* builtinName = nullptr;
    const char* panelCalls = nullptr;
    const char* panelLast = nullptr;
    const char* panelWaiting = nullptr;
    const char* panelStops = nullptr;
    const char* panelPressed = nullptr;
    const char* panelNone = nullptr;
    const char* panelWake = nullptr;
    const char* panelLog = nullptr;
    const char* panelOff = nullptr;      // the operator switched off since
    const char* panelHere = nullptr;     // before the riders bound for a floor
    const char* panelWalking = nullptr;  // before a passenger's walk left
    const char* panelMore = nullptr;     // after the number of those not listed
    // The key guide.
    const char* guideTitle = nullptr;
    const char* guideKeys = nullptr;
    const char* guideActions = nullptr;
    // The statistics.
    const char* delivered = nullptr;
    const char* waiting = nullptr;
    const char* refused = nullptr;
    const char* lastFiveMinutes = nullptr;
    const char* meanWait = nullptr;
    const char* longestWait = nullptr;
    const char* meanRide = nullptr;
    const char* meanToDestination = nullptr;
    const char* trafficLine = nullptr;  // before the level's name
    const char* seed = nullptr;         // before the seed
    const char* chartTitle = nullptr;
    std::array<const char*, Traffic::levelCount> levels{};
    // A challenge: its lines over the building, its box of goals and result.
    const char* challenge = nullptr;        // before its name
    const char* challengeTime = nullptr;    // before the time it has run
    const char* challengeTimeOf = nullptr;  // between that and a goal's time
    const char* challengeCap = nullptr;     // before the time it ends at, at the latest
    const char* challengeOver = nullptr;
    const char* challengeGoals = nullptr;
    const char* challengeHide = nullptr;
    const char* challengePassed = nullptr;
    const char* challengeFailed = nullptr;
    const char* challengeStars = nullptr;
    const char* challengeOf = nullptr;
    const char* challengeMet = nullptr;
    const char* challengeNotMet = nullptr;
    const char* challengeMissedBy = nullptr;
    const char* challengePlayer = nullptr;
    const char* byHand = nullptr;
    const char* challengeNewBest = nullptr;
    const char* challengeBestSoFar = nullptr;  // before the stars
    const char* challengeOneRun = nullptr;     // before the window's run's seed
    const char* challengeAllRuns = nullptr;    // before their number and the batch's command
    // A goal in words: its figure's name (figureWords), how it compares, the bound.
    const char* atMost = nullptr;
    const char* below = nullptr;
    const char* atLeast = nullptr;
    const char* above = nullptr;
    const char* beats = nullptr;             // then an operator's name
    const char* beatsBy = nullptr;           // then the margin
    const char* noWorseThan = nullptr;       // a beat by nothing, then an operator's name
    std::array<const char*, 2> operators{};  // the built-in one and nearest.lua
    Language language = Language::pl;        // its column of figureWords' names
};

const Words& wordsOf(Language language);

// How a goal's figure and the values beside it are written.
enum class FigureUnit : std::uint8_t { count, seconds, percent, number, clock };

// The name of a figure a challenge's goal may name, in each language: one
// row each, so that a new figure is one row (a test holds every figure of
// the report, and the time, to having its row).
struct FigureWords {
    const char* key = nullptr;  // the report's, or "time_s"
    FigureUnit unit = FigureUnit::number;
    std::array<const char*, countOf<Language>> names{};  // in the languages' order
};
const std::vector<FigureWords>& figureWords();
// The time a challenge ran, which a goal may name beside the report's figures.
constexpr const char* timeFigureKey = "time_s";
// The row of `key`, or nullptr for a figure of no row.
const FigureWords* figureWordsOf(const std::string& key);
