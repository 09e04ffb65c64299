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
    const char* addLabel;
    const char* sendLabel;
    std::string (*startFloor)(short floor);
    std::string (*endFloor)(short floor);
    std::string (*load)(int kg);
    std::string (*riders)(const std::vector<int>& destinations);
    // The status line: its items, and the notices that lead it.
    const char* paused;
    const char* trafficItem;  // before the level's name
    const char* operatorOn;   // the built-in one; a script's adds ": NAME"
    const char* operatorFailed;
    const char* replaying;
    const char* replayDiverged;
    const char* failure;  // before a script's reason, over the building
    // The operator's panel.
    const char* panelTitle;
    const char* builtinName;
    const char* panelCalls;
    const char* panelLast;
    const char* panelCar;
    const char* panelWaiting;
    const char* panelRiding;
    const char* panelStops;
    const char* panelPressed;
    const char* panelNone;
    const char* panelWake;
    const char* panelLog;
    // The key guide.
    const char* guideTitle;
    const char* guideKeys;
    const char* guideActions;
    // The statistics.
    const char* delivered;
    const char* waiting;
    const char* refused;
    const char* lastFiveMinutes;
    const char* meanWait;
    const char* longestWait;
    const char* meanRide;
    const char* meanToDestination;
    const char* trafficLine;  // before the level's name
    const char* seed;         // before the seed
    const char* chartTitle;
    std::array<const char*, Traffic::levelCount> levels;
    // A challenge: its lines over the building, its box of goals and result.
    const char* challenge;  // before its name
    const char* challengeLeft;
    const char* challengeOver;
    const char* challengeGoals;
    const char* challengeHide;
    const char* challengePassed;
    const char* challengeFailed;
    const char* challengeStars;
    const char* challengeOf;
    const char* challengeMet;
    const char* challengeNotMet;
    const char* challengeMissedBy;
    const char* challengePlayer;
    const char* byHand;
};

const Words& wordsOf(Language language);
