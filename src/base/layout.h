#pragma once

// The numbers of the scene and of the simulation, each stated once. Positions
// are top-left corners in window pixels; y grows downward.

#include <SFML/System/Vector2.hpp>

#include "base/ticks.h"

namespace layout {

// Window
constexpr unsigned windowWidth = 1200;
constexpr unsigned windowHeight = 600;
constexpr unsigned bitsPerPixel = 32;
constexpr const char* windowTitle = "Elevator";
constexpr unsigned frameRate = ticksPerSecond;  // one tick a frame at x1
constexpr int windowX = 250;
constexpr int windowY = 250;

// Building
constexpr int floorCount = 6;
constexpr int topFloor = floorCount - 1;
constexpr int storeyHeight = 100;
constexpr float slabX = 0;
constexpr float slabTopY = 90;  // y of floors[0], the top slab
const sf::Vector2f slabSize{500, 10};
constexpr float shaftX = 500;
const sf::Vector2f cabinSize{100, 100};
constexpr float floorNumberX = 10;
constexpr int floorNumberDrop = 20;  // below the top of its storey

// The car's y when it stands at floor k; 500 at floor 0.
constexpr int floorY(int floor) {
    return 500 - storeyHeight * floor;
}

// Panel
const sf::Vector2f panelPosition{600, 0};
const sf::Vector2f panelSize{600, 600};
const sf::Vector2f addLabelPosition{610, 10};
const sf::Vector2f startUpArrowPosition{610, 60};
const sf::Vector2f startDownArrowPosition{610, 110};
const sf::Vector2f endUpArrowPosition{610, 180};
const sf::Vector2f endDownArrowPosition{610, 230};
constexpr float arrowScale = 0.1f;
// An arrow reacts on a fixed box, whatever the size of its image.
const sf::Vector2i arrowReach{70, 40};
const sf::Vector2f startFloorTextPosition{700, 80};
const sf::Vector2f endFloorTextPosition{700, 200};
const sf::Vector2f addButtonPosition{1120, 10};
const sf::Vector2f addButtonSize{70, 70};
const sf::Vector2f sendLabelPosition{610, 270};
constexpr float callButtonX = 645;  // call button 0; the others follow
constexpr float callButtonPitch = 90;
constexpr float callButtonY = 330;
const sf::Vector2f callButtonSize{45, 45};
inline sf::Vector2f callButtonPosition(int floor) {
    return {callButtonX + callButtonPitch * static_cast<float>(floor), callButtonY};
}
const sf::Vector2f loadTextPosition{610, 390};
const sf::Vector2f passengersTextPosition{610, 430};

// Text sizes
constexpr unsigned headingSize = 36;
constexpr unsigned floorCaptionSize = 40;
constexpr unsigned numberSize = 40;
constexpr unsigned captionSize = 36;

// Passengers
const sf::Vector2f humanSize{50, 50};
constexpr int spawnDrop = 40;     // a new passenger stands this far below the car's y
constexpr float alightX = 440;    // where an alighting passenger is placed
constexpr float boardingX = 440;  // the front passenger boards from here on
constexpr float walkSpeed = 10;   // pixels per tick
constexpr float closeUpGap = 60;  // a walker stops this far behind the one ahead
constexpr int maxWaiting = 20;
constexpr int humanMass = 70;         // kg
constexpr int maxBoardingLoad = 530;  // a boarding must leave the car at most full
constexpr int fullLoad = 560;

// Car and paces
constexpr float carSpeed = 4;  // pixels per tick
constexpr int idleReturnTicks = 150;
constexpr int alightPace = 10;     // ticks between two alightings
constexpr int justAlighted = 100;  // exitTimer's mark of an alighting

// Overlays. The status line: right-aligned on the bottom row of the panel.
constexpr unsigned statusSize = 22;
constexpr float statusRight = 1190;
constexpr float statusY = 572;

// Why the operator's script failed: a line over the top of the building,
// right of the floor numbers and left of the shaft, cut to fit.
constexpr unsigned reasonSize = 18;
const sf::Vector2f reasonPosition{60, 4};
constexpr float reasonWidth = 435;

// A challenge: two small lines at the top, over the heads of the top
// floor's passengers (the first where a script's reason stands, which takes
// its place while shown), and its box where the guide's stands.
constexpr unsigned challengeSize = 16;
const sf::Vector2f challengeNamePosition{60, 4};
const sf::Vector2f challengeFiguresPosition{60, 22};
constexpr unsigned challengeBoxSize = 17;
const sf::Vector2f challengeBodyPosition{70, 162};

// Key guide: a box over the building, so that it hides no control of the
// panel; a challenge's box stands where it does.
const sf::Vector2f guidePosition{50, 110};
const sf::Vector2f guideSize{440, 400};
constexpr float guideOutline = 2;
constexpr unsigned guideTitleSize = 26;
constexpr unsigned guideLineSize = 22;
const sf::Vector2f guideTitlePosition{70, 122};
const sf::Vector2f guideKeysPosition{70, 168};
const sf::Vector2f guideActionsPosition{170, 168};

// The operator's panel (D), beside what it explains: a row over each
// floor's passengers, in the top of its storey that no passenger reaches
// (they stand 40 px below it), and a box in the control panel's free corner,
// right of the floor captions, below the add button and above the send label.
constexpr unsigned floorRowSize = 15;
constexpr float floorRowX = 60;       // right of the floor numbers
constexpr float floorRowRight = 495;  // left of the shaft
constexpr float floorRowDrop = 1;     // below the top of its storey
const sf::Vector2f operatorBoxPosition{1022, 86};
const sf::Vector2f operatorBoxSize{172, 182};
constexpr unsigned operatorBoxTitleSize = 17;
constexpr unsigned operatorBoxLineSize = 16;
constexpr float operatorBoxPad = 4;

// Statistics: the panel's free strip below the riders' caption, in three
// columns (counts, times, the chart) and a bottom row for the traffic.
constexpr unsigned statisticsSize = 20;
const sf::Vector2f countsPosition{610, 476};
const sf::Vector2f timesPosition{790, 476};
const sf::Vector2f trafficPosition{610, 574};
constexpr float trafficGap = 12;  // at least this between the traffic line and the status line
const sf::Vector2f chartTitlePosition{1030, 476};
constexpr float chartLeft = 1032;
constexpr float chartBase = 550;  // the bars stand on it
constexpr float chartHeight = 44;
constexpr float barWidth = 18;
constexpr float barPitch = 23;
constexpr unsigned chartLabelSize = 18;
const sf::Vector2f chartAxisSize{156, 1};
const int labelledBars[] = {0, 3, 6};  // the bars whose left edges the labels name

}  // namespace layout
