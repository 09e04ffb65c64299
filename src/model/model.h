#pragma once

#include <SFML/System/Vector2.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/arrival.h"
#include "model/builtin_operator.h"
#include "model/clock.h"
#include "model/frame_input.h"
#include "model/human.h"
#include "model/observer.h"
#include "model/passenger_lists.h"
#include "model/profile.h"
#include "model/statistics.h"
#include "model/stop_list.h"
#include "model/traffic.h"
#include "model/user_operator.h"

// Names that are not ours to change: the simulator was described with them,
// and they stay as given wherever they stand (here, in the Model below and in
// the view): SIMWIDTH, human and its body, floor and destination, spawnHuman,
// human_entering, human_escaping, human_delete, humanColission, add_to_queue,
// remove_from_queue, positioning, q_condition, outers, canMove, masstring,
// elevatorppl, switchstartfloor, switchendfloor, pollEvents, draw, running;
// the state's waitingHumans, cabinHumans, leavingHumans, queue, direction,
// load, lastStop, exitTimer, idleFrames, clicked, elevdesty, startfloor,
// endfloor, startFloorText, endFloorText, loadText and passengersText; and
// the view's cabin, floors, panel, addButton, floorButtons, buttonNumbers,
// floorNumbers, addLabel, sendLabel and the arrows' textures. Every other
// name is the program's own, and says what it is.

// Width of the building's cross-section, left of the control panel.
constexpr int SIMWIDTH = 600;

// True when passenger `index` of `humans` is blocked by one added before it
// on its floor and at most 60 pixels ahead.
bool humanColission(const std::vector<human>& humans, int index);

// The panel's captions in the words the window first spoke, Polish: what
// the checksum hashes (every recording has kept them so), and what the
// window writes in Polish. The model itself keeps the numbers they show.
std::string masstring(int load);
std::string elevatorppl(const std::vector<human>& riders);
std::string ridersCaption(const std::vector<int>& destinations);
std::string startFloorCaption(short floor);
std::string endFloorCaption(short floor);

// What the user can set before the first tick, as the keys would set it.
struct Options {
    Traffic::Level traffic = Traffic::Level::off;
    int rate = 0;  // passengers per 5 minutes; 0 keeps the level's own
    std::uint32_t seed = Traffic::defaultSeed;
    bool operatorOn = false;
    bool statistics = false;
    int speed = 1;      // ticks per frame step: 1, 2, 4 or 8
    Arrivals arrivals;  // passengers from a list, beside the traffic; none without one
    Profile profile;    // the traffic's pattern and rate by periods; none without one
};

// The simulation's rules and state, with no window in them: the car, the stop
// list, the passengers, the panel's selection, looks and captions, the clock,
// traffic, operator and statistics. One frame step reads one input value; the
// view draws what it leaves.
class Model {
  public:
    explicit Model(const Options& options = {});

    // One frame step: the window event, the panel, and as many ticks of
    // simulated time as the clock gives it (at most the input's tickLimit),
    // each after the first only while `gate` lets it; the ticks it ran.
    int step(const FrameInput& input, TickGate* gate = nullptr);
    // Whether the gate stopped the last step short of the clock's ticks.
    bool lastStepCutShort() const { return cutShort; }
    // `count` frame steps with no input (the pointer outside the window, no
    // button, no key), as as many calls of step(FrameInput{}) would take them:
    // after the first, such a step only ticks.
    void idleSteps(std::int64_t count);
    // A close request was taken, or Escape was held with the focus.
    bool quitRequested() const { return quit; }
    // Takes back a request to quit: a replayed session's own close ends the
    // recording, and the window stays open for the user.
    void cancelQuit() { quit = false; }

    // Where the car heads. The numbers are hashed into the checksum that
    // recordings keep, so they stay as they are.
    enum class Direction : int {  // NOLINT(performance-enum-size): the checksum hashes an int
        down = 1,
        standing = 2,
        up = 3,
        noStops = 4
    };

    // How a panel arrow looks: without an image until the first frame step.
    enum class ArrowLook : std::uint8_t { none, plain, active };
    enum ArrowIndex : std::uint8_t { startUp, startDown, endUp, endDown, arrowCount };
    // One arrow button: its look, its place, the selected floor it moves (the
    // start floor or the destination) and by how much. The one table of the
    // arrows, in their index's order, for the rules and the view alike.
    struct Arrow {
        ArrowIndex which = startUp;
        sf::Vector2f position;
        bool movesStart = true;
        short step = 0;
    };
    static const std::array<Arrow, arrowCount> arrows;

    // What the view draws
    float carY() const { return cabinY; }
    const std::vector<human>& waiting() const { return people.waitingHumans(); }
    const std::vector<human>& riding() const { return people.cabinHumans(); }
    const std::vector<human>& leavingPassengers() const { return people.leavingHumans(); }
    ArrowLook arrowLook(int arrow) const { return arrowLooks[static_cast<std::size_t>(arrow)]; }
    bool addButtonLit() const { return addLit; }
    bool callButtonLit(int floor) const { return callLit[static_cast<std::size_t>(floor)]; }
    // What the panel's captions show, as numbers, which the window writes in
    // its language: the selected floors as last captioned, the load as last
    // captioned, and the riders' destinations in boarding order, which catch
    // up with the car's riders once a frame step.
    struct Captions {
        short startFloor = 0;
        short endFloor = 0;
        int load = 0;
        std::vector<int> riders;
    };
    const Captions& captions() const { return shown; }
    bool guideShown() const { return guide; }
    // The operator's panel (D), which is the window's alone: no checksum holds it.
    bool operatorPanelShown() const { return operatorPanel; }
    // The operator's decisions so far: the built-in one's acts on a change,
    // the user's calls.
    std::int64_t decisionsMade() const { return decisions; }
    bool statisticsShown() const { return statisticsPanel; }
    const Clock& clock() const { return simClock; }
    const Traffic& traffic() const { return simTraffic; }
    bool operatorOn() const { return builtin.on(); }
    const Statistics& statistics() const { return stats; }
    std::int64_t ticks() const { return ticksRun; }

    // What an operator sees beside the passengers: the stop list, oldest
    // request first; the floor the rules hold the car at, or -1; how the car
    // moves in the coming tick if nobody presses; its load in kg; the car's
    // height in floors (whole when level).
    const std::vector<int>& stopList() const { return queue.floors(); }
    int floorServed() const { return servingFloor(); }
    // Up or down, or standing while it is level with where it is sent or
    // held at the floor it serves: the tick's own aim and move, worked out
    // ahead (the direction the last tick kept may be a step behind).
    Direction motion() const;
    // Where the coming tick sends the car, as a y: the stop list's choice,
    // or the target kept while the list is empty (the idle return's).
    float aimY() const;
    int carLoad() const { return load; }
    float carFloor() const { return currentFloor(); }
    // Passengers created, boarded or alighted so far: each one's event.
    std::int64_t passengerEvents() const { return people.roadEvents(); }
    // Floors added to and taken off the stop list so far.
    std::int64_t stopListEdits() const { return queue.edits(); }
    // The floor the car served last, 0 before any.
    int lastServed() const { return lastStop == -1 ? 0 : lastStop; }
    // Where the rules send the car (its target's y), and for how many ticks
    // an empty car has stood still: at 150 it heads home to floor 0.
    float targetY() const { return elevdesty; }
    int idleTicks() const { return idleFrames; }
    // Passengers that arrived so far, those refused among them: the last one's number.
    std::int64_t arrivalsCreated() const { return arrivalsSoFar; }
    // The profile's period in force, counted from 1; 0 without a profile.
    std::size_t periodNumber() const { return profile ? nextPeriod : 0; }

    // A user's operator in place of the built-in one while the operator is
    // on, or none; it outlives the model. It does not enter the checksum.
    // One that takes the place of a failed one starts at once.
    void useOperator(UserOperator* user) {
        userOperator = user;
        if (userFailed) {
            builtin.setOn(true);
            userFailed = false;
        }
    }
    // The operator went off because the user's failed.
    bool userOperatorFailed() const { return userFailed; }
    // Switches the operator off, as a failure of the user's does.
    void failUserOperator() {
        builtin.setOn(false);
        userFailed = true;
    }
    // The name of the user's operator on the status line; empty for the built-in one.
    std::string operatorLabel() const { return userOperator ? userOperator->label() : ""; }

    // For a host whose operator decides between two calls (a building
    // driven from Python): one tick as an idle frame step at speed 1 runs
    // it, in two halves, the first up to where the operator acts (after the
    // traffic), the second from there. A run of such ticks is the run
    // idleSteps gives, with the host's operator deciding between the halves.
    void hostTickToOperator();
    void hostTickFromOperator();
    // A passenger from `start` to `destination`, made as the traffic makes one.
    void addPassenger(int start, int destination);

    // A hash of the whole state, to tell two runs apart: the car, the stop
    // list, every passenger, the panel, the clock, the traffic, the operator,
    // the statistics and the overlays.
    std::uint64_t checksum() const;

    // Hands every passenger's road to `observer` too, after the model's own
    // statistics; the observer outlives the model.
    void observe(PassengerObserver* observer) { observers.push_back(observer); }

  private:
    friend struct ModelProbe;  // the tests' window into the state

    // Phases of the frame step that are not a single call elsewhere
    void startStep(const FrameInput& input);
    void handleWindowEvent();
    void handleKey(Key key);
    void handlePanel();
    bool leftButtonDown();
    bool escapeDown() const;
    void tick();
    inline void tickToOperator();    // the traffic, the profile and the list's arrivals
    inline void tickFromOperator();  // the operator, the rules, the clock
    void runToDecision();
    void operate();
    void wrapExitTimer();
    void updateSimulation();

    // Steps of one tick, in the order they run
    void aimCar();
    bool moveCar();  // whether the car was held
    void walkToTheShaft();
    void walkAway();
    void board(bool held);
    void showRiders();
    void returnWhenIdle();
    void alight();
    void removeThoseWhoLeft();
    void arrive();

    // Control panel
    bool pointerInside(const sf::Vector2i& corner, const sf::Vector2i& reach) const;
    bool clickAccepted();
    bool arrowClicked(const Arrow& arrow);
    bool buttonClicked(bool& lit, const sf::Vector2i& corner, const sf::Vector2i& reach);
    void switchstartfloor(short floor);
    void switchendfloor(short floor);

    // Stop list and floor tests
    float currentFloor() const;
    void add_to_queue(int floor);
    void remove_from_queue(int floor);
    void positioning(float& target);
    int chosenStop() const;         // the floor positioning picks from a stop list not empty
    bool heldAt(float here) const;  // whether moveCar keeps the car where it is
    bool canMove() const;
    bool q_condition() const;
    bool outers() const;
    // The same tests at the car's height in floors, for a caller that asks
    // more than one of them while the car stays where it is
    bool canMoveAt(float here) const;
    bool servesAt(float here) const;        // q_condition
    bool ridersBoundFor(float here) const;  // outers
    int servingFloor() const;

    // Passengers
    void spawnHuman(int startFloor, int destination);
    void human_entering(int index);
    void human_escaping(int index);
    void human_delete(int index);

    float cabinY;       // the car's top edge
    float cabinFloors;  // currentFloor() of cabinY: every floor test asks it, so it is kept
    // The one way cabinY changes, so that cabinFloors follows it.
    void placeCar(float y);
    PassengerLists people;  // waitingHumans, cabinHumans and leavingHumans
    StopList queue;

    // The panel as the view shows it
    std::array<ArrowLook, arrowCount> arrowLooks{};
    bool addLit = false;
    std::array<bool, 6> callLit{};
    Captions shown;

    FrameInput frame;   // this frame step's input
    int leftReads = 0;  // of the left button in this frame step
    bool quit = false;
    sf::Vector2i mousePosition;
    std::optional<sf::Vector2i> panelSeenAt;  // the pointer the panel's looks were last set for
    int mouseX = 0;
    int mouseY = 0;
    int idleFrames = 0;
    int exitTimer = 0;
    int lastStop = -1;
    Direction direction = Direction::standing;
    bool clicked = false;
    int load = 0;  // kg, 70 per rider

    // The frame step's own variables: they keep their values from one frame
    // step to the next, for as long as the simulation lives.
    float elevdesty = 500;
    short startfloor = 0;
    short endfloor = 0;

    // Beyond the panel, each switched by its keys: the user's clock, traffic
    // that arrives by itself, the automatic operator, the statistics and the
    // overlays that show them. They act only through what a click does.
    Clock simClock;
    Traffic simTraffic;
    BuiltinOperator builtin;
    UserOperator* userOperator = nullptr;
    std::vector<int> userPresses;  // what the user's operator presses in a tick
    bool userFailed = false;
    Statistics stats;
    bool guide = false;
    bool statisticsPanel = false;
    bool operatorPanel = false;
    bool toDecision = false;  // G was pressed while paused
    bool cutShort = false;
    bool hostStarted = false;  // the host's first tick took the idle step's panel
    std::int64_t decisions = 0;
    std::int64_t ticksRun = 0;       // of simulated time, run so far
    std::int64_t arrivalsSoFar = 0;  // the refused too: each one's number
    // What the built-in operator acts on, as it was after its last press:
    // the passengers and the car's load (through their events), the stop
    // list (through its edits) and the floor served. Counting the changes
    // costs a tick less than comparing what they changed.
    struct OperatorSaw {
        std::int64_t roads = 0;
        std::int64_t stopEdits = 0;
        int serving = -1;
        bool operator==(const OperatorSaw& other) const;
    };
    OperatorSaw operatorSees() const;
    std::optional<OperatorSaw> operatorSaw;
    Arrivals arrivals;
    std::size_t nextArrival = 0;  // in `arrivals`
    Profile profile;
    std::size_t nextPeriod = 0;                 // in `profile`
    std::vector<PassengerObserver*> observers;  // beside stats, which hears first
    // Tells the statistics and every observer of a passenger's event.
    template <class Event>
    void tell(const Event& event) {
        event(stats);
        for (PassengerObserver* o : observers) {
            event(*o);
        }
    }
};
