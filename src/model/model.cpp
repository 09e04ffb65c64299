// The simulation's shell: its start, the order of work inside one frame step,
// the keys, and one tick.

#include "model/model.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

#include "base/layout.h"

using namespace layout;

Model::Model(const Options& options) : simTraffic(options.seed) {
    placeCar(static_cast<float>(floorY(0)));
    shown.load = load;
    switchstartfloor(startfloor);
    switchendfloor(endfloor);
    simClock.setSpeed(options.speed);
    simTraffic.setLevel(options.traffic);
    simTraffic.setRate(options.rate);
    builtin.setOn(options.operatorOn);
    statisticsPanel = options.statistics;
    arrivals = options.arrivals;
    profile = options.profile;
}

// A frame step's work before its ticks: its input, its event and the panel.
void Model::startStep(const FrameInput& input) {
    frame = input;
    leftReads = 0;
    mousePosition = frame.pointer;
    mouseX = mousePosition.x;
    mouseY = mousePosition.y;
    handleWindowEvent();
    // The rest of the step runs even when the window is about to close.
    handlePanel();
}

int Model::step(const FrameInput& input, TickGate* gate) {
    startStep(input);
    int given = simClock.ticksThisStep();
    if (frame.tickLimit >= 0) {
        given = std::min(given, frame.tickLimit);
    }
    int ran = 0;
    for (; ran < given && (ran == 0 || gate == nullptr || gate->more()); ++ran) {
        tick();
    }
    cutShort = ran < given;
    if (toDecision) {
        runToDecision();
    }
    return ran;
}

// While paused, G: ticks until the operator is next called to decide (the
// user's script, or the built-in operator acting on a change), at most ten
// simulated minutes; still paused after it.
void Model::runToDecision() {
    toDecision = false;
    constexpr std::int64_t longest = 10 * ticksPerMinute;
    const std::int64_t before = decisions;
    for (std::int64_t n = 0; n < longest && decisions == before && !quit; ++n) {
        tick();
    }
}

void Model::idleSteps(std::int64_t count) {
    if (count <= 0) {
        return;
    }
    step(FrameInput{});
    for (--count; count > 0; --count) {
        // All that the rest of such a step does before its ticks: the
        // pointer stayed and the button is up.
        leftReads = 0;
        clicked = false;
        for (int n = simClock.ticksThisStep(); n > 0; --n) {
            tick();
        }
    }
}

// The step's one event: a close request, or a key for the clock, the
// traffic, the operator or the overlays. Escape is read as it is held.
void Model::handleWindowEvent() {
    if (frame.event == FrameInput::Event::key) {
        handleKey(frame.key);
    }
    if (frame.event == FrameInput::Event::closed || escapeDown()) {
        quit = true;
    }
}

// Each unit ignores the keys that are not its own.
void Model::handleKey(Key key) {
    simClock.press(key);
    simTraffic.press(key);
    builtin.press(key);
    if (key == Key::a) {
        userFailed = false;  // switched on again, it tries again
    }
    if (key == Key::h || key == Key::f1) {
        guide = !guide;
    } else if (key == Key::s) {
        statisticsPanel = !statisticsPanel;
    } else if (key == Key::d) {
        operatorPanel = !operatorPanel;
    } else if (key == Key::g && simClock.paused()) {
        toDecision = true;
    }
}

// The left button and Escape are the user's only while the window has the
// focus: pressed in another window, they are not meant for this one.
bool Model::leftButtonDown() {
    const bool down = leftReads == 0 ? frame.leftFirst : frame.leftLater;
    ++leftReads;
    return frame.focus && down;
}

bool Model::escapeDown() const {
    return frame.focus && frame.escape;
}

// The tick's two halves, around the operator's act: inline, so that a tick
// costs what it cost as one function.
inline void Model::tickToOperator() {
    wrapExitTimer();
    for (; profile && nextPeriod < profile->size() && (*profile)[nextPeriod].tick <= ticksRun;
         ++nextPeriod) {
        simTraffic.setLevel((*profile)[nextPeriod].level);
        simTraffic.setRate((*profile)[nextPeriod].rate);
    }
    simTraffic.tick([this](int start, int destination) { spawnHuman(start, destination); });
    for (; arrivals && nextArrival < arrivals->size() && (*arrivals)[nextArrival].tick <= ticksRun;
         ++nextArrival) {
        spawnHuman((*arrivals)[nextArrival].start, (*arrivals)[nextArrival].destination);
    }
}

inline void Model::tickFromOperator() {
    operate();
    updateSimulation();
    ++ticksRun;
}

// One tick of simulated time, as many per frame step as the clock says. The
// pace counter's wrap belongs to each tick, so that a paused step leaves the
// counter alone and a fast one wraps it as often as it ticks; neither the
// window event nor the panel reads or writes it. Traffic and the operator
// act first, as a click on the panel would.
void Model::tick() {
    tickToOperator();
    tickFromOperator();
}

// As idleSteps at speed 1 takes them: the first with the idle step's
// window event and panel, each later one with the little a step does.
void Model::hostTickToOperator() {
    if (ticksRun == 0 && !hostStarted) {
        startStep(FrameInput{});
        hostStarted = true;
    } else {
        leftReads = 0;
        clicked = false;
    }
    tickToOperator();
}

void Model::hostTickFromOperator() {
    tickFromOperator();
}

void Model::addPassenger(int start, int destination) {
    spawnHuman(start, destination);
}

// The operator presses as a click on a call button would: the built-in one,
// or the user's in its place.
void Model::operate() {
    if (userOperator == nullptr) {
        // Pressed again on what it pressed for, with those floors still lit,
        // the built-in operator would change nothing.
        if (builtin.on()) {
            const OperatorSaw now = operatorSees();
            if (!(operatorSaw && *operatorSaw == now)) {
                const BuiltinOperator::Calls calls = builtin.tick(
                    people.waitingHumans(), people.cabinHumans(), load >= fullLoad, now.serving);
                ++decisions;
                // Only the unlit ones: pressing a lit button does nothing.
                std::array<bool, floorCount> lit{};
                for (int floor : queue) {
                    if (floor >= 0 && floor < floorCount) {
                        lit[static_cast<std::size_t>(floor)] = true;
                    }
                }
                for (int floor = 0; floor < floorCount; ++floor) {
                    const auto k = static_cast<std::size_t>(floor);
                    if (calls[k] && !lit[k]) {
                        add_to_queue(floor);
                    }
                }
                operatorSaw = operatorSees();
            }
        }
    } else if (builtin.on()) {
        userPresses.clear();
        const std::int64_t calls = userOperator->calls();
        if (!userOperator->tick(*this, userPresses)) {
            failUserOperator();
        }
        decisions += userOperator->calls() - calls;
        for (int floor : userPresses) {
            add_to_queue(floor);
        }
    }
}

bool Model::OperatorSaw::operator==(const OperatorSaw& other) const {
    return roads == other.roads && stopEdits == other.stopEdits && serving == other.serving;
}

Model::OperatorSaw Model::operatorSees() const {
    return {people.roadEvents(), queue.edits(), servingFloor()};
}

namespace {

// FNV-1a, fed value by value.
class Hash {
  public:
    template <typename T>
    void add(const T& item) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &item, sizeof(T));
        state = std::accumulate(
            std::begin(bytes), std::end(bytes), state,
            [](std::uint64_t h, unsigned char b) { return (h ^ b) * 1099511628211ULL; });
    }
    void add(const std::string& text) {
        add(text.size());
        for (char c : text) {
            add(c);
        }
    }
    void add(const std::vector<human>& humans) {
        add(humans.size());
        for (const human& h : humans) {
            add(h.floor);
            add(h.destination);
            add(h.body.position.x);
            add(h.body.position.y);
            add(h.body.look);
            add(h.journey.createdAt);
            add(h.journey.boardedAt);
        }
    }
    std::uint64_t value() const { return state; }

  private:
    std::uint64_t state = 14695981039346656037ULL;
};

}  // namespace

std::uint64_t Model::checksum() const {
    Hash h;
    h.add(cabinY);
    h.add(elevdesty);
    h.add(direction);
    h.add(load);
    h.add(queue.size());
    for (int floor : queue) {
        h.add(floor);
    }
    h.add(lastStop);
    h.add(exitTimer);
    h.add(idleFrames);
    h.add(clicked);
    h.add(startfloor);
    h.add(endfloor);
    h.add(people.waitingHumans());
    h.add(people.cabinHumans());
    h.add(people.leavingHumans());
    h.add(startFloorCaption(shown.startFloor));
    h.add(endFloorCaption(shown.endFloor));
    h.add(masstring(shown.load));
    h.add(ridersCaption(shown.riders));
    for (ArrowLook look : arrowLooks) {
        h.add(look);
    }
    h.add(addLit);
    for (bool lit : callLit) {
        h.add(lit);
    }
    h.add(simClock.paused());
    h.add(simClock.tickRequested());
    h.add(simClock.speed());
    h.add(simTraffic.level());
    h.add(builtin.on());
    h.add(guide);
    h.add(statisticsPanel);
    h.add(ticksRun);
    h.add(quit);
    h.add(stats.delivered());
    h.add(stats.refusedCount());
    h.add(stats.meanWait());
    h.add(stats.longestWait());
    h.add(stats.meanTransit());
    return h.value();
}
