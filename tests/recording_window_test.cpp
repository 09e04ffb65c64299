// Recording and replaying in the window: recording changes nothing, a replay
// shows the recorded session step for step, in the window and in batch, and
// the user's input takes over where the recording ends.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "batch/batch.h"
#include "invariants.h"
#include "recording/recording.h"
#include "temp_file.h"
#include "window_scenario.h"

namespace {

// A session at the panel, all of it through the input: floors chosen with
// the arrows, passengers, calls, the operator, traffic and the statistics,
// and a pause with one tick.
void script(Scenario& s) {
    s.click(1, screen::endUp);
    s.click(2, screen::endUp);
    s.click(3, screen::endUp);
    s.click(4, screen::addButton);
    s.click(5, screen::startUp);
    s.click(6, screen::startUp);
    s.click(7, screen::endUp);
    s.click(8, screen::endUp);
    s.click(9, screen::addButton);
    s.call(10, 2);
    s.key(40, sf::Keyboard::Key::S);
    s.key(60, sf::Keyboard::Key::T);
    s.key(61, sf::Keyboard::Key::A);
    s.call(200, 5);
    s.key(300, sf::Keyboard::Key::Space);
    s.key(310, sf::Keyboard::Key::N);
    s.key(320, sf::Keyboard::Key::Space);
    s.key(330, sf::Keyboard::Key::Num2);
    s.input.from(400, {screen::startUp.centre(), false, false});
}

std::string path(const char* name) {
    return uniqueTempFile(name);
}

std::optional<recording::Writer> writerFor(const std::string& file) {
    std::string error;
    auto writer = recording::Writer::create(file, {"test", Options{}}, error);
    EXPECT_TRUE(writer) << error;
    return writer;
}

recording::Recording readBack(const std::string& file) {
    std::string error;
    auto r = recording::read(file, error);
    EXPECT_TRUE(r) << error;
    return r ? *r : recording::Recording{};
}

constexpr int sessionSteps = 600;

TEST(RecordingWindow, RecordingChangesNoFrame) {
    Scenario plain;
    Scenario recorded;
    script(plain);
    script(recorded);
    auto writer = writerFor(path("unchanged.rec"));
    recorded.sim.record(*writer);
    for (int step = 1; step <= sessionSteps; ++step) {
        plain.runUntil(step);
        recorded.runUntil(step);
        ASSERT_EQ(invariants::describe(plain.probe), invariants::describe(recorded.probe)) << step;
        if (step % 200 == 0) {
            const sf::Image a = plain.probe.drawAndCapture();
            const sf::Image b = recorded.probe.drawAndCapture();
            EXPECT_TRUE(
                std::equal(a.getPixelsPtr(), a.getPixelsPtr() + 1200 * 600 * 4, b.getPixelsPtr()))
                << "the frame after step " << step;
        }
    }
}

// The recorded session, replayed in a window with nobody at the panel and
// in a batch, is the same at every step.
TEST(RecordingWindow, ReplayShowsTheSessionStepForStep) {
    const std::string file = path("session.rec");
    Scenario original;
    script(original);
    std::vector<std::string> states;
    std::vector<std::uint64_t> sums;
    {
        auto writer = writerFor(file);
        original.sim.record(*writer);
        for (int step = 1; step <= sessionSteps; ++step) {
            original.runUntil(step);
            states.push_back(invariants::describe(original.probe));
            sums.push_back(original.probe.m.checksum());
        }
        original.sim.finish();
    }
    const recording::Recording r = readBack(file);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.length, sessionSteps);

    Scenario window;
    window.sim.play(r, file);
    for (int step = 1; step <= sessionSteps; ++step) {
        window.runUntil(step);
        ASSERT_EQ(invariants::describe(window.probe), states[static_cast<std::size_t>(step - 1)])
            << step;
    }
    EXPECT_EQ(window.sim.exitStatus(), 0);
    EXPECT_EQ(window.probe.statistics().delivered(), original.probe.statistics().delivered());

    Model batch(r.header.options);
    recording::Player player(r);
    while (!player.done()) {
        batch.step(player.next());
        ASSERT_EQ(batch.checksum(), sums[static_cast<std::size_t>(player.step() - 1)])
            << player.step();
    }
}

// The user's clicks are not read during the replay, and count after it.
TEST(RecordingWindow, TheUserTakesOverWhereTheRecordingEnds) {
    const std::string file = path("short.rec");
    {
        Scenario s;
        auto writer = writerFor(file);
        s.sim.record(*writer);
        s.runUntil(100);
        s.sim.finish();
    }
    const recording::Recording r = readBack(file);
    Scenario s;
    s.sim.play(r, file);
    s.click(50, screen::addButton);
    s.click(150, screen::addButton);
    s.runUntil(149);
    EXPECT_TRUE(s.probe.waiting().empty()) << "the click during the replay is not read";
    s.runUntil(150);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
}

// A session closed with the close button replays to its end, and the
// window stays open there for the user instead of closing.
TEST(RecordingWindow, AReplayedCloseLeavesTheWindowToTheUser) {
    const std::string file = path("closed.rec");
    {
        Scenario s;
        script(s);
        s.input.eventAt(100, {WindowEvent::closed, sf::Keyboard::Key::Unknown});
        auto writer = writerFor(file);
        s.sim.record(*writer);
        s.runUntil(100);
        EXPECT_FALSE(s.sim.running());
        s.sim.finish();
    }
    const recording::Recording r = readBack(file);
    ASSERT_TRUE(r.complete);
    Scenario s;
    s.sim.play(r, file);
    s.click(110, screen::addButton);
    s.runUntil(100);
    EXPECT_TRUE(s.sim.running()) << "the recorded close ends the recording only";
    EXPECT_EQ(s.sim.exitStatus(), 0);
    const std::size_t waiting = s.probe.waiting().size();
    s.runUntil(110);
    EXPECT_TRUE(s.sim.running());
    EXPECT_EQ(s.probe.waiting().size(), waiting + 1) << "the user's click counts after it";
}

// While it plays the status line says so, and Escape held ends it, and the
// program, as it ends a session; once it has played, the window is the
// user's and the status line says nothing of it.
TEST(RecordingWindow, AReplaySaysSoWhileItPlaysAndEscapeEndsIt) {
    const std::string file = path("watched.rec");
    {
        Scenario s;
        auto writer = writerFor(file);
        s.sim.record(*writer);
        s.runUntil(100);
        s.sim.finish();
    }
    const recording::Recording r = readBack(file);
    Scenario watched;
    watched.sim.play(r, file);
    watched.runUntil(99);
    EXPECT_EQ(watched.probe.overlay().statusText(), "powtorka");
    watched.runUntil(100);
    EXPECT_FALSE(watched.probe.overlay().statusShown()) << "the window is the user's again";

    Scenario ended;
    ended.sim.play(r, file);
    ended.input.from(40, {sf::Vector2i{-50, -50}, false, true, true});  // Escape held
    ended.runUntil(40);
    EXPECT_FALSE(ended.sim.running());
    EXPECT_EQ(ended.sim.exitStatus(), 0) << "the user ended it: no divergence";
}

// A changed line stops the replay at the next checksum: the status line
// says so, the window stays for the user, and the program ends with status 3.
TEST(RecordingWindow, ADivergingReplayStopsAndSaysSoWithStatusThree) {
    const std::string file = path("changed.rec");
    {
        Scenario s;
        script(s);
        auto writer = writerFor(file);
        s.sim.record(*writer);
        s.runUntil(200);
        s.sim.finish();
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string changed = text.str();
    const std::size_t at = changed.find("\n40 k s");
    ASSERT_NE(at, std::string::npos) << changed.substr(0, 400);
    changed.replace(at, 7, "\n40 k t");
    std::string error;
    const auto r = recording::parse(changed, file, error);
    ASSERT_TRUE(r) << error;
    Scenario s;
    s.sim.play(*r, file);
    s.runUntil(59);
    EXPECT_TRUE(s.sim.running());
    EXPECT_EQ(s.probe.overlay().statusText().rfind("powtorka", 0), 0u) << "while it plays";
    EXPECT_EQ(s.probe.overlay().statusText().find("rozbiezna"), std::string::npos);
    EXPECT_EQ(s.sim.exitStatus(), 0);
    s.runUntil(60);
    EXPECT_TRUE(s.sim.running()) << "the window stays where it diverged";
    EXPECT_EQ(s.probe.overlay().statusText().rfind("powtorka rozbiezna", 0), 0u)
        << s.probe.overlay().statusText();
    EXPECT_EQ(s.sim.exitStatus(), 3) << "diverged at the checksum of step 60";
    s.input.from(70, {screen::outside, false, true});  // the user's Escape ends it
    s.runUntil(70);
    EXPECT_FALSE(s.sim.running());
    EXPECT_EQ(s.sim.exitStatus(), 3);
}

// A session with an operator script, reloaded with R on the way, or with a
// passenger list, keeps them in its recording: the batch replays it into the
// window's statistics, and the window into the same checksums to the end.
TEST(RecordingWindow, ASessionWithAScriptOrAListReplaysInTheBatchAndInTheWindow) {
    std::vector<Arrival> list;
    for (int i = 0; i < 60; ++i) {
        list.push_back({25 * i, (i * 7) % 6, (i * 7 + 1 + i % 5) % 6});
    }
    const struct {
        const char* what;
        const char* script;
        Arrivals arrivals;
    } cases[] = {
        {"a script", "operators/nearest.lua", {}},
        {"a list", "", std::make_shared<const std::vector<Arrival>>(list)},
    };
    for (const auto& c : cases) {
        const std::string file = path("kept.rec");
        const bool scripted = *c.script != '\0';
        Options options;
        options.traffic = scripted ? Traffic::Level::busy : Traffic::Level::off;
        options.arrivals = c.arrivals;
        options.operatorOn = true;
        std::string error;
        auto writer = recording::Writer::create(file, {"test", options, scripted}, error);
        ASSERT_TRUE(writer) << error;
        ScriptedInput input;
        Elevator session(input, options);
        ElevatorProbe probe{session};
        session.record(*writer);
        if (scripted) {
            session.useScript(c.script);
            input.eventAt(900, {WindowEvent::keyPressed, sf::Keyboard::Key::R});
        }
        const int steps = 1800;
        for (int step = 0; step < steps; ++step) {
            session.pollEvents();
        }
        session.finish();
        ASSERT_GT(probe.statistics().delivered(), 10) << c.what;

        const recording::Recording played = readBack(file);
        if (scripted) {
            ASSERT_EQ(played.scripts.size(), 2u) << "the script at the start and after the reload";
            EXPECT_EQ(played.scripts.begin()->second.name, c.script);
        } else {
            ASSERT_TRUE(played.header.options.arrivals) << c.what;
            EXPECT_EQ(played.header.options.arrivals->size(), list.size());
        }
        const batch::Replayed batched = batch::playThrough(played, file);
        EXPECT_FALSE(batched.diverged) << c.what;
        EXPECT_TRUE(batched.said.empty()) << c.what;
        EXPECT_EQ(batched.run.figures[report::delivered],
                  static_cast<double>(probe.statistics().delivered()))
            << c.what;
        EXPECT_DOUBLE_EQ(batched.run.figures[report::waitMean], probe.statistics().meanWait())
            << c.what;

        // Recorded in Polish, replayed in English: the language is not the session's.
        ScriptedInput idle;
        Elevator again(idle, played.header.options, Language::en);
        ElevatorProbe replayed{again};
        again.play(played, file);
        for (int step = 0; step < steps; ++step) {
            again.pollEvents();
        }
        EXPECT_EQ(again.exitStatus(), 0) << c.what << ": no divergence";
        EXPECT_EQ(replayed.statistics().delivered(), probe.statistics().delivered()) << c.what;
    }
}

}  // namespace
