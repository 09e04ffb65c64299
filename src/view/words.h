#pragma once

#include <array>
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
    const char* panelCar = nullptr;
    const char* panelWaiting = nullptr;
    const char* panelRiding = nullptr;
    const char* panelStops = nullptr;
    const char* panelPressed = nullptr;
    const char* panelNone = nullptr;
    const char* panelWake = nullptr;
    const char* panelLog = nullptr;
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
    const char* challenge = nullptr;  // before its name
    const char* challengeLeft = nullptr;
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
};

const Words& wordsOf(Language language);
