// A user's operator script in the window: the status line names it, a
// failure switches it off and says so, and R reloads it from its file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/layout.h"
#include "recording/recording.h"
#include "sim.h"
#include "temp_file.h"

namespace {

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

struct ScriptedWindow {
    ScriptedInput input;
    Elevator sim;
    ElevatorProbe probe{sim};
    explicit ScriptedWindow(bool operatorOn) : sim(input, optionsOf(operatorOn)) {}
    static Options optionsOf(bool operatorOn) {
        Options options;
        options.traffic = Traffic::Level::busy;
        options.operatorOn = operatorOn;
        return options;
    }
    std::string status() const { return probe.overlay().statusText(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            sim.pollEvents();
        }
    }
};

TEST(OperatorScript, TheStatusLineNamesTheScriptAndItDelivers) {
    ScriptedWindow w(true);
    w.sim.useScript("operators/builtin.lua");
    EXPECT_EQ(w.status(), "ruch: duzy   operator: builtin.lua");
    w.steps(3000);
    EXPECT_GT(w.probe.statistics().delivered(), 10);
    EXPECT_TRUE(w.probe.operatorOn());
}

// A script that fails: the operator goes off, the status line says "blad",
// stderr has the one line; after an edit, R brings it back on.
TEST(OperatorScript, AFailureSwitchesItOffAndRReloadsIt) {
    const std::string path = uniqueTempFile("op");
    write(path, "function decide(state)\n  return {9}\nend\n");
    ScriptedWindow w(true);
    testing::internal::CaptureStderr();
    w.sim.useScript(path);
    w.steps(2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "elevator: " + path +
                        ":2: decide(state) returned 9, not a floor 0-5 (run seed 20261221, at "
                        "00:00:00)\n");
    EXPECT_FALSE(w.probe.operatorOn());
    EXPECT_EQ(w.status(), "ruch: duzy   operator: blad");
    // The reason on the screen too, without the script's directory and the run's seed.
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(w.probe.overlay().reasonText(), "blad: " + file + ":2: returned 9, not a floor 0-5");

    write(path, "function decide(state) return {} end\n");
    w.input.eventAt(3, {WindowEvent::keyPressed, sf::Keyboard::Key::R});
    w.steps(2);
    EXPECT_TRUE(w.probe.operatorOn());
    EXPECT_NE(w.status().find("operator: op."), std::string::npos) << w.status();
    EXPECT_FALSE(w.probe.overlay().reasonShown()) << "until R reloads it";

    write(path, "function decide(state) return {\n");  // a reload that fails stays off
    w.input.eventAt(5, {WindowEvent::keyPressed, sf::Keyboard::Key::R});
    testing::internal::CaptureStderr();
    w.steps(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("elevator: " + path + ":2: ", 0), 0u);
    EXPECT_FALSE(w.probe.operatorOn());
    EXPECT_EQ(w.status(), "ruch: duzy   operator: blad");
}

// Without a script R does nothing, and a recording keeps it as any other key,
// as a recording of the same keys always did.
TEST(OperatorScript, WithoutAScriptRIsAnyOtherKey) {
    const std::string path = uniqueTempFile("r-key.rec");
    std::string error;
    auto writer = recording::Writer::create(path, {"test", Options{}}, error);
    ASSERT_TRUE(writer) << error;
    ScriptedWindow w(false);
    w.sim.record(*writer);
    w.input.eventAt(2, {WindowEvent::keyPressed, sf::Keyboard::Key::R});
    w.steps(3);
    w.sim.finish();
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n2 k other\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" k r"), std::string::npos) << text;
    EXPECT_FALSE(w.probe.operatorOn());
}

// D shows the operator's panel: the script's name, its calls, and its
// last call in short; paused, G runs to the next call and stops there,
// still paused, where N would have run one tick.
TEST(OperatorScript, ThePanelAndTheStepToTheNextDecision) {
    const std::string path = uniqueTempFile("logging.lua");
    write(path, std::string("function decide(s)\n  log('saw ' .. #s.waiting .. ' waiting')\n") +
                    "  local p = {}\n  for _, w in ipairs(s.waiting) do p[#p + 1] = w.floor end\n"
                    "  for _, d in ipairs(s.riders) do p[#p + 1] = d end\n  return p\nend\n");
    ScriptedWindow w(true);
    w.sim.useScript(path);
    w.input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::D});
    w.input.eventAt(2, {WindowEvent::keyPressed, sf::Keyboard::Key::Space});
    w.steps(2);
    ASSERT_TRUE(w.probe.overlay().panelShown());
    const long pausedAt = w.probe.ticks();
    for (int step = 3; step <= 6; ++step) {
        w.input.eventAt(step, {WindowEvent::keyPressed, sf::Keyboard::Key::G});
    }
    // Each G: at least a tick on, to the tick of the next call.
    long last = pausedAt;
    for (int step = 3; step <= 6; ++step) {
        const std::string panel = w.probe.overlay().panelText();
        w.steps(1);
        EXPECT_TRUE(w.probe.clock().paused()) << step;
        EXPECT_GT(w.probe.ticks(), last) << step;
        last = w.probe.ticks();
        const std::string shown = w.probe.overlay().panelText();
        EXPECT_NE(shown, panel) << "a new call: " << shown;
        EXPECT_NE(shown.find("(tick " + std::to_string(last - 1) + ")"), std::string::npos)
            << "stopped just after the call's tick: " << shown;
        EXPECT_NE(shown.find("saw "), std::string::npos) << shown;
    }
    EXPECT_EQ(w.probe.overlay().panelText().rfind("wywolania: ", 0), 0u);
}

}  // namespace

namespace {

// How many the panel's row says wait at a floor: its "czeka N: ", or 0.
std::size_t waitingInRow(const std::string& row) {
    return row.rfind("czeka ", 0) == 0 ? std::stoul(row.substr(6)) : 0;
}

}  // namespace

// Paused at a script's call (D, Space, G), the rows over the floors say who
// waited where and the box what it pressed; A switches the operator off and
// the panel says so, A again brings it back.
TEST(OperatorScript, ThePanelShowsTheLastCallBesideTheBuildingAndWhenItIsOff) {
    const std::string path = uniqueTempFile("still.lua");
    write(path, "function decide(s)\n  log(#s.waiting .. ' waiting')\n  return {}\nend\n");
    ScriptedWindow w(true);
    w.sim.useScript(path);
    w.input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::D});
    w.steps(400);  // some waiting by now, for a car never called
    w.input.eventAt(401, {WindowEvent::keyPressed, sf::Keyboard::Key::Space});
    w.input.eventAt(402, {WindowEvent::keyPressed, sf::Keyboard::Key::G});
    w.steps(2);
    const Overlay& o = w.probe.overlay();
    ASSERT_TRUE(o.panelShown());
    std::size_t inRows = 0;
    for (int floor = 0; floor < layout::floorCount; ++floor) {
        const auto there = static_cast<std::size_t>(
            std::count_if(w.probe.waiting().begin(), w.probe.waiting().end(),
                          [floor](const human& h) { return h.floor == floor; }));
        EXPECT_EQ(waitingInRow(o.floorRowText(floor)), there)
            << "floor " << floor << ": " << o.floorRowText(floor);
        inRows += waitingInRow(o.floorRowText(floor));
    }
    EXPECT_GT(inRows, 0u) << "somebody waits, a tick after the call";
    EXPECT_EQ(o.panelText().rfind("wywolania: ", 0), 0u) << o.panelText();
    const std::string newest = "\n " + std::to_string(inRows) + " waiting";  // the log's last
    const std::string text = o.panelText();
    EXPECT_TRUE(text.size() > newest.size() &&
                text.compare(text.size() - newest.size(), newest.size(), newest) == 0)
        << "the rows and the log of the same call: " << text;

    w.input.eventAt(403, {WindowEvent::keyPressed, sf::Keyboard::Key::A});
    w.steps(1);
    EXPECT_FALSE(w.probe.operatorOn());
    EXPECT_EQ(o.panelText().rfind("wylaczony\nwywolania: ", 0), 0u) << o.panelText();
    w.input.eventAt(404, {WindowEvent::keyPressed, sf::Keyboard::Key::A});
    w.steps(1);
    EXPECT_TRUE(w.probe.operatorOn());
    EXPECT_EQ(o.panelText().rfind("wywolania: ", 0), 0u) << o.panelText();
}
