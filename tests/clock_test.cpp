#include <gtest/gtest.h>

#include "scenario.h"

namespace {

using KeyCode = sf::Keyboard::Key;

// A busy building: passengers on four floors, a full car at floor 0 and calls
// all over. Every action comes at a tick t with t % 8 == 1, the first tick of
// a frame step at x1, x2, x4 and x8 alike, so that a faster run can make it in
// the frame step that starts with tick t.
struct Action {
    int tick;
    int start;        // an add from `start` to `destination`,
    int destination;  // or, with start -1, a call for `destination`
};
const Action busyBuilding[] = {
    {1, 0, 3},    {9, 0, 5},    {17, 0, 5},   {25, 0, 4},   {33, 0, 2},   {41, 0, 5},  {49, 0, 1},
    {57, 0, 5},   {65, 0, 3},   {73, 2, 0},   {81, 4, 1},   {89, -1, 5},  {97, -1, 2}, {105, 3, 0},
    {113, 5, 2},  {121, -1, 0}, {241, 1, 4},  {249, -1, 1}, {401, -1, 4}, {409, 2, 5}, {417, 4, 0},
    {425, -1, 3}, {601, 0, 4},  {609, -1, 0}, {801, -1, 2}, {809, -1, 5}, {817, 3, 1},
};

// Schedules the actions up to `lastTick` for a run at `speed` ticks per step.
void script(RulesScenario& s, int speed, int lastTick = 1 << 30) {
    for (const Action& a : busyBuilding) {
        if (a.tick > lastTick) {
            break;
        }
        const int step = (a.tick - 1) / speed + 1;
        if (a.start < 0) {
            s.call(step, a.destination);
        } else {
            s.add(step, a.start, a.destination);
        }
    }
}

KeyCode speedKey(int speed) {
    switch (speed) {
        case 2:
            return sf::Keyboard::Key::Num2;
        case 4:
            return sf::Keyboard::Key::Numpad3;  // the keypad chooses as the main row does
        case 8:
            return sf::Keyboard::Key::Num4;
        default:
            return sf::Keyboard::Key::Num1;
    }
}

std::string stateOf(RulesScenario& s) {
    return invariants::describe(s.probe);
}

// n frame steps at xk reach the state of k n steps at x1.
TEST(Clock, FastRunReachesTheStateOfTheSameTicksAtNormalSpeed) {
    for (int speed : {2, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << "x" << speed);
        RulesScenario normal;
        script(normal, 1);
        RulesScenario fast;
        script(fast, speed);
        fast.key(1, speedKey(speed));  // already applies to step 1
        for (int step : {1, 7, 20, 45, 60, 111, 140}) {
            fast.runUntil(step);
            normal.runUntil(step * speed);
            ASSERT_EQ(stateOf(fast), stateOf(normal)) << "after step " << step;
        }
        EXPECT_EQ(fast.probe.ticks(), 140 * speed);
        EXPECT_GT(normal.probe.leaving().size() + normal.probe.riding().size(), 0u);
    }
}

// The busy building at x1, but with the clock switched between speeds while
// the car travels and while riders alight: every invariant holds after every
// step (the scenario checks them), and the state is that of the same ticks.
TEST(Clock, SwitchingSpeedMidTravelAndMidAlightingChangesNothingButThePace) {
    RulesScenario normal;
    script(normal, 1, 121);
    RulesScenario switched;
    script(switched, 1, 121);
    // Ticks 1..121 at x1; then x8 while the full car climbs, x2, x4 and x8
    // while riders alight at floors 1 to 5, and x1 again.
    const struct {
        int step;
        int speed;
    } switches[] = {{122, 8}, {131, 2}, {150, 4}, {161, 8}, {170, 1}, {180, 4}, {200, 2}};
    for (const auto& change : switches) {
        switched.key(change.step, speedKey(change.speed));
    }
    switched.runUntil(260);
    normal.runUntil(static_cast<int>(switched.probe.ticks()));
    EXPECT_EQ(stateOf(switched), stateOf(normal));
    EXPECT_GT(normal.probe.ticks(), 260) << "it ran faster than x1 for a while";
    EXPECT_GT(normal.probe.statistics().delivered(), 3) << "riders got out on the way";
}

TEST(Clock, PauseFreezesTheWholeStateWhileThePanelActs) {
    RulesScenario s;
    script(s, 1, 121);
    s.key(130, sf::Keyboard::Key::Space);  // the car is climbing, riders inside
    s.runUntil(129);
    const std::string running = stateOf(s);
    s.runUntil(130);
    const std::string paused = stateOf(s);
    EXPECT_EQ(paused, running) << "the step that takes the pause runs no tick";
    EXPECT_EQ(s.probe.ticks(), 129);
    s.runUntil(400);
    EXPECT_EQ(stateOf(s), paused) << "car, passengers, pace and idle count stand still";

    // The panel still acts, and shows it at once.
    s.click(401, screen::startUp);
    s.add(405, 4, 1);
    s.call(410, 3);
    s.runUntil(420);
    EXPECT_EQ(s.probe.startFloorText(), "Pietro poczatkowe: 5") << "the arrow's caption";
    ASSERT_FALSE(s.probe.waiting().empty());
    EXPECT_EQ(s.probe.waiting().back().body.getPosition(), sf::Vector2f(0, 140));
    EXPECT_NE(std::find(s.probe.queue().begin(), s.probe.queue().end(), 3), s.probe.queue().end());
    EXPECT_EQ(s.probe.ticks(), 129);

    s.key(421, sf::Keyboard::Key::Space);
    s.runUntil(421);
    EXPECT_EQ(s.probe.ticks(), 130) << "the step that resumes runs its tick";
    EXPECT_FLOAT_EQ(s.probe.waiting().back().body.getPosition().x, 10);
}

TEST(Clock, PauseStopsTheIdleCount) {
    RulesScenario s;
    s.call(1, 2);
    s.key(100, sf::Keyboard::Key::Space);
    s.key(500, sf::Keyboard::Key::Space);
    s.runUntil(99);
    ASSERT_EQ(s.probe.idleFrames(), 49);  // standing at floor 2 since tick 51
    s.runUntil(499);
    EXPECT_EQ(s.probe.idleFrames(), 49);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 300) << "no idle return while paused";
    // Resumed at tick 100: 100 more standing ticks make 149, and the idle
    // return fires in the next one.
    s.runUntil(599);
    EXPECT_EQ(s.probe.idleFrames(), 149);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 300);
    s.runUntil(600);
    EXPECT_FLOAT_EQ(s.probe.targetY(), 500);
}

TEST(Clock, NAdvancesExactlyOneTickWhilePausedAndNothingWhileRunning) {
    RulesScenario normal;
    script(normal, 1, 121);
    RulesScenario s;
    script(s, 1, 121);
    s.key(140, sf::Keyboard::Key::Space);
    s.key(150, sf::Keyboard::Key::N);
    s.key(151, sf::Keyboard::Key::N);
    s.key(160, sf::Keyboard::Key::N);
    s.key(170, sf::Keyboard::Key::Num4);  // x8 while paused: N is still one tick
    s.key(171, sf::Keyboard::Key::N);
    const struct {
        int step;
        int ticks;
    } expected[] = {{149, 139}, {150, 140}, {151, 141}, {159, 141}, {160, 142}, {171, 143}};
    for (const auto& e : expected) {
        s.runUntil(e.step);
        normal.runUntil(e.ticks);
        EXPECT_EQ(stateOf(s), stateOf(normal)) << "after step " << e.step;
    }

    RulesScenario running;
    script(running, 1, 121);
    running.key(30, sf::Keyboard::Key::N);
    running.runUntil(60);
    RulesScenario plain;
    script(plain, 1, 121);
    plain.runUntil(60);
    EXPECT_EQ(stateOf(running), stateOf(plain));
}

// A key every frame step for thousands of steps, the clock's and every other:
// the invariants hold after each (the scenario checks them), nothing closes,
// and the sanitized build sees no leak.
TEST(Clock, KeyPressedStormChangesNothingItShouldNot) {
    const KeyCode keys[] = {
        sf::Keyboard::Key::Space,   sf::Keyboard::Key::N,       sf::Keyboard::Key::Num1,
        sf::Keyboard::Key::Num2,    sf::Keyboard::Key::Num3,    sf::Keyboard::Key::Num4,
        sf::Keyboard::Key::Numpad1, sf::Keyboard::Key::Numpad4, sf::Keyboard::Key::H,
        sf::Keyboard::Key::F1,      sf::Keyboard::Key::S,       sf::Keyboard::Key::T,
        sf::Keyboard::Key::A,       sf::Keyboard::Key::Escape,  sf::Keyboard::Key::Enter,
        sf::Keyboard::Key::Q,       sf::Keyboard::Key::Num5,    sf::Keyboard::Key::Unknown};
    RulesScenario s;
    script(s, 1);
    const int steps = 6000;
    for (int step = 1; step <= steps; ++step) {
        s.key(step, keys[(step * 7) % std::size(keys)]);
    }
    s.runUntil(steps);
    EXPECT_TRUE(s.running()) << "Escape as a key event is not Escape held";
    EXPECT_GT(s.probe.ticks(), 0);
}

// Escape held, or the close button, ends the program in the step that sees
// it, also while paused or at x8.
TEST(Clock, EscapeAndTheCloseButtonActAsEverPausedOrFast) {
    for (KeyCode mode : {sf::Keyboard::Key::Space, sf::Keyboard::Key::Num4}) {
        RulesScenario escape;
        escape.key(2, mode);
        escape.input.from(10, {screen::outside, false, true});
        escape.runUntil(9);
        EXPECT_TRUE(escape.running());
        escape.runUntil(10);
        EXPECT_FALSE(escape.running()) << "Escape, mode key " << static_cast<int>(mode);

        RulesScenario close;
        close.key(2, mode);
        const WindowEvent closed{WindowEvent::closed, sf::Keyboard::Key::Unknown};
        close.input.eventAt(10, closed);
        close.runUntil(9);
        EXPECT_TRUE(close.running());
        close.runUntil(10);
        EXPECT_FALSE(close.running()) << "close button, mode key " << static_cast<int>(mode);
    }
}

TEST(Clock, OtherKeysDoNothing) {
    RulesScenario plain;
    script(plain, 1);
    RulesScenario pressed;
    script(pressed, 1);
    int step = 1;
    for (KeyCode key :
         {sf::Keyboard::Key::B, sf::Keyboard::Key::Num0, sf::Keyboard::Key::Num5,
          sf::Keyboard::Key::Numpad5, sf::Keyboard::Key::Enter, sf::Keyboard::Key::Escape,
          sf::Keyboard::Key::F2, sf::Keyboard::Key::LShift, sf::Keyboard::Key::Unknown}) {
        pressed.key(step, key);
        step += 13;
    }
    plain.runUntil(300);
    pressed.runUntil(300);
    EXPECT_EQ(stateOf(pressed), stateOf(plain));
    EXPECT_TRUE(pressed.running());
}

}  // namespace

// The batch's stretches of steps with no input are those steps one by one,
// state for state: for traffic at each speed, from a list and from a profile,
// with the operator on.
TEST(Clock, IdleStepsAreFrameStepsWithNoInput) {
    Options busy;
    busy.traffic = Traffic::Level::busy;
    busy.rate = 240;
    busy.operatorOn = true;
    Options fast = busy;
    fast.speed = 8;
    Options listed;
    listed.operatorOn = true;
    listed.arrivals = std::make_shared<const std::vector<Arrival>>(
        std::vector<Arrival>{{3, 0, 4}, {3, 2, 0}, {400, 5, 1}, {401, 5, 1}});
    Options profiled = busy;
    profiled.profile = std::make_shared<const std::vector<TrafficPeriod>>(
        std::vector<TrafficPeriod>{{0, Traffic::Level::off, 0},
                                   {500, Traffic::Level::lunch, 300},
                                   {4000, Traffic::Level::light, 0}});
    const struct {
        const char* what;
        Options options;
    } cases[] = {{"busy", busy}, {"busy at x8", fast}, {"a list", listed}, {"a profile", profiled}};
    for (const auto& c : cases) {
        Model stretched(c.options);
        Model stepped(c.options);
        for (std::int64_t stretch : {1, 2, 7, 300, 1, 4000, 9000}) {
            stretched.idleSteps(stretch);
            for (std::int64_t i = 0; i < stretch; ++i) {
                stepped.step(FrameInput{});
            }
            ASSERT_EQ(stretched.checksum(), stepped.checksum())
                << c.what << ", at tick " << stepped.ticks();
        }
        EXPECT_GT(stretched.statistics().delivered(), 0) << c.what;
    }
}

// A step the window cuts short runs the ticks its gate lets it, and a step
// whose input names those ticks runs exactly as many: the same state.
TEST(Clock, AStepCutShortRunsTheTicksItsInputSays) {
    struct Ticks final : TickGate {
        int left;
        explicit Ticks(int allowed) : left(allowed - 1) {}  // the first tick always runs
        bool more() override { return left-- > 0; }
    };
    Options options;
    options.traffic = Traffic::Level::busy;
    options.speed = 8;
    Model cut(options);
    Ticks three(3);
    EXPECT_EQ(cut.step(FrameInput{}, &three), 3);
    EXPECT_TRUE(cut.lastStepCutShort());
    EXPECT_EQ(cut.ticks(), 3);
    Model replayed(options);
    FrameInput recorded;
    recorded.tickLimit = 3;
    EXPECT_EQ(replayed.step(recorded), 3);
    EXPECT_EQ(replayed.checksum(), cut.checksum());
    Model whole(options);
    Ticks plenty(100);
    EXPECT_EQ(whole.step(FrameInput{}, &plenty), 8);
    EXPECT_FALSE(whole.lastStepCutShort());
    // A gate that lets nothing still lets a step's first tick run.
    Model least(options);
    Ticks none(0);
    EXPECT_EQ(least.step(FrameInput{}, &none), 1);
}
