// A challenge in the window, played by hand with the panel alone: its box of
// goals until the first click, its lines over the building, the result box
// at the end, the stars kept; and a recording of it that replays to the
// same result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "batch/batch.h"
#include "challenge/challenge.h"
#include "challenge/scores.h"
#include "recording/recording.h"
#include "temp_file.h"
#include "window_scenario.h"

namespace {

const char* const byHand =
    "name: Three by hand\n"
    "about: Carry three passengers from floor 0 to floor 1.\n"
    "traffic: off\n"
    "operator: off\n"
    "duration: 1m\n"
    "until: 3 delivered\n"
    "runs: 1\n"
    "goal: delivered >= 3\n"
    "two stars: time_s <= 20\n"
    "three stars: time_s <= 3\n";

challenge::Challenge parsedByHand() {
    std::string error;
    auto c = challenge::parse(byHand, "three.challenge", error, false);
    EXPECT_TRUE(c) << error;
    return c.value_or(challenge::Challenge{});
}

// The user's clicks: the destination one floor up, three passengers added on
// floor 0, and the car sent to floor 1 once they are in.
void playByHand(Scenario& s, int from) {
    s.click(from, screen::endUp);
    s.click(from + 1, screen::addButton);
    s.click(from + 2, screen::addButton);
    s.click(from + 3, screen::addButton);
    s.call(from + 4, 1);
}

// The state directory, a fresh one of this test's, for the scores.
struct StateHome {
    std::string dir = testing::TempDir() + "state." + std::to_string(getpid());
    StateHome() {
        std::filesystem::remove_all(dir);
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
    }
    ~StateHome() {
        unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(dir);
    }
};

}  // namespace

TEST(ChallengeWindow, PlayedByHandFromTheGoalsToTheStarsKept) {
    const StateHome home;
    Scenario s;
    s.sim.playChallenge(parsedByHand());
    const Overlay& o = s.probe.overlay();
    ASSERT_TRUE(o.challengeShown());
    EXPECT_TRUE(o.challengeBoxShown()) << "its text and goals before the first click";
    s.runUntil(20);
    EXPECT_TRUE(o.challengeBoxShown());
    EXPECT_TRUE(s.probe.clock().paused()) << "the game waits while the goals are read";
    EXPECT_EQ(s.probe.ticks(), 0);
    EXPECT_NE(o.statusText().find("PAUZA"), std::string::npos) << o.statusText();
    EXPECT_EQ(o.challengeText().rfind(
                  "Wyzwanie: Three by hand   czas 0:00 z 0:03 (***)   limit 1:00\n", 0),
              0u)
        << o.challengeText();
    EXPECT_NE(o.challengeText().find("Cele:\n*  dowiezieni co najmniej 3\n"
                                     "**  czas najwyzej 0:20\n***  czas najwyzej 0:03\n"),
              std::string::npos)
        << o.challengeText();
    // The click that hides the goals starts the game and presses nothing.
    s.click(21, screen::addButton);
    s.runUntil(21);
    EXPECT_FALSE(o.challengeBoxShown()) << "the first click hides it";
    EXPECT_FALSE(s.probe.clock().paused());
    EXPECT_TRUE(s.probe.waiting().empty()) << "the hiding click adds nobody";
    playByHand(s, 22);
    s.runUntil(25 + ticksPerSecond);
    EXPECT_NE(o.challengeText().find("czas 0:01 z 0:03 (***)"), std::string::npos)
        << o.challengeText();
    testing::internal::CaptureStderr();
    int step = 25 + ticksPerSecond;
    while (!s.sim.challengePlayed()->over() && step < 1800) {
        s.runUntil(++step);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s.sim.challengePlayed()->over()) << "3 delivered by step " << step;
    EXPECT_EQ(s.probe.statistics().delivered(), 3);
    EXPECT_EQ(said,
              "elevator: challenge Three by hand over: passed, 2 of 3 stars, played by hand; new "
              "best\n");
    EXPECT_TRUE(o.challengeBoxShown()) << "the result, until the next click";
    const std::string text = o.challengeText();
    EXPECT_NE(text.find("Wyzwanie: Three by hand   koniec   czas 0:03"), std::string::npos) << text;
    EXPECT_NE(text.find("ZALICZONE\nThree by hand\ngwiazdki: 2 z 3   gracz: recznie\n"
                        "nowy rekord\njeden przebieg: ziarno 20261221\n"
                        "wszystkie przebiegi (1): --batch --challenge three.challenge\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("tak  dowiezieni co najmniej 3  (3)"), std::string::npos) << text;
    // The third alighted at tick 110, not 111: 3.67 s.
    EXPECT_NE(text.find("nie  czas najwyzej 0:03  (0:03.7, brakuje 0.7 s)"), std::string::npos)
        << text;
    // The stars kept, under the hand's name; the window stays the user's.
    std::string told;
    const auto scores = challenge::Scores::load(challenge::scoresPath(), told);
    EXPECT_EQ(told, "");
    EXPECT_EQ(scores.best(challenge::keyOf("three.challenge"), "by hand"), 2);
    s.click(step + 1, screen::addButton);
    s.runUntil(step + 2);
    EXPECT_FALSE(o.challengeBoxShown());
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.probe.waiting().size() + s.probe.riding().size(), 0u)
        << "the click that hides the result adds nobody";
    s.click(step + 3, screen::addButton);
    s.runUntil(step + 4);
    EXPECT_EQ(s.probe.waiting().size() + s.probe.riding().size(), 1u)
        << "a click after is the user's";
}

namespace {

// How a box is hidden: in frame step `step`, the pointer at `where`.
using Hide = std::function<void(Scenario&, int step, sf::Vector2i where)>;

// The state some frame steps after the by-hand challenge's box, its goals'
// or (with `result`) its result's, was hidden by `hide`, the pointer at
// `where` from the step before on; and what the session recorded.
struct HiddenBy {
    std::uint64_t checksum = 0;
    bool paused = true;
    bool boxShown = true;
    std::string recorded;
};

HiddenBy hiddenBy(const Hide& hide, sf::Vector2i where, bool result) {
    const StateHome home;
    const std::string file = uniqueTempFile("hidden.rec");
    Scenario s;
    std::string text = byHand;
    if (result) {
        // Over a second after its goals are hidden in step 2: the result's
        // box is up from step 31.
        text.replace(text.find("duration: 1m"), 12, "duration: 1s");
        s.key(2, sf::Keyboard::Key::Q);
    }
    std::string error;
    recording::Header header{"test", Options{}};
    header.challengeName = "three.challenge";
    header.challengeText = text;
    auto writer = recording::Writer::create(file, header, error);
    EXPECT_TRUE(writer) << error;
    s.sim.record(*writer);
    auto c = challenge::parse(text, "three.challenge", error, false);
    EXPECT_TRUE(c) << error;
    s.sim.playChallenge(std::move(*c));
    const int at = result ? 40 : 5;
    s.point(at - 1, where);
    hide(s, at, where);
    testing::internal::CaptureStderr();
    s.runUntil(at - 1);
    EXPECT_TRUE(s.probe.overlay().challengeBoxShown());
    EXPECT_EQ(s.sim.challengePlayed()->over(), result);
    s.runUntil(at + 30);
    testing::internal::GetCapturedStderr();
    s.sim.finish();
    HiddenBy h{s.probe.e.simulation().checksum(), s.probe.clock().paused(),
               s.probe.overlay().challengeBoxShown(), ""};
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        h.recorded += line + "\n";
    }
    std::filesystem::remove(file);
    return h;
}

}  // namespace

// The click or key that hides a box, the goals' or the result's, does
// nothing else: the session goes on as if a key of no meaning had hidden it,
// pressed nothing beneath, switched nothing; the goals' box let the game go.
TEST(ChallengeWindow, WhatHidesABoxDoesNothingElse) {
    using K = sf::Keyboard::Key;
    const sf::Vector2i add = screen::addButton.centre();
    const sf::Vector2i arrow = screen::endUp.centre();
    const sf::Vector2i call = screen::callButton(3).centre();
    const auto key = [](K code) -> Hide {
        return [code](Scenario& s, int step, sf::Vector2i /*where*/) { s.key(step, code); };
    };
    const Hide click = [](Scenario& s, int step, sf::Vector2i where) { s.click(step, where); };
    // Held for seven steps: the whole press is the box's.
    const Hide held = [](Scenario& s, int step, sf::Vector2i where) {
        s.press(step, where);
        s.release(step + 7, where);
    };
    const struct {
        const char* what;
        Hide hide;
        sf::Vector2i where;
    } cases[] = {
        {"A, the operator's key", key(K::A), add},
        {"Space, the pause", key(K::Space), add},
        {"N, one tick", key(K::N), add},
        {"4, the speed", key(K::Num4), add},
        {"T, the traffic", key(K::T), add},
        {"S, the statistics", key(K::S), add},
        {"H, the guide", key(K::H), add},
        {"D, the operator's panel", key(K::D), add},
        {"G, to a decision", key(K::G), add},
        {"a click on the add button", click, add},
        {"a click on an arrow", click, arrow},
        {"a click on a call button", click, call},
        {"a press held on the add button", held, add},
        {"a press held on an arrow", held, arrow},
    };
    for (const bool result : {false, true}) {
        const std::string box = result ? "the result's box: " : "the goals' box: ";
        for (const sf::Vector2i where : {add, arrow, call}) {
            const HiddenBy plain = hiddenBy(key(K::Q), where, result);
            EXPECT_FALSE(plain.boxShown) << box;
            EXPECT_FALSE(plain.paused) << box << "hidden, the game goes on";
            for (const auto& c : cases) {
                if (c.where != where) {
                    continue;
                }
                const HiddenBy by = hiddenBy(c.hide, c.where, result);
                EXPECT_FALSE(by.boxShown) << box << c.what;
                EXPECT_EQ(by.checksum, plain.checksum) << box << c.what << " does more than hide";
                EXPECT_EQ(by.recorded, plain.recorded) << box << c.what;
            }
        }
    }
}

// The recording keeps the challenge's file and the steps that paused and
// let go of the game; its replay, in the window and in a batch, shows the
// same and ends in the same result, and keeps no stars of its own.
TEST(ChallengeWindow, ARecordedOneReplaysToTheSameResult) {
    const StateHome home;
    const std::string file = uniqueTempFile("challenge.rec");
    std::string played;
    std::uint64_t end = 0;
    {
        Scenario s;
        recording::Header header{"test", Options{}};
        header.challengeName = "three.challenge";
        header.challengeText = byHand;
        std::string error;
        auto writer = recording::Writer::create(file, header, error);
        ASSERT_TRUE(writer) << error;
        s.sim.record(*writer);
        s.sim.playChallenge(parsedByHand());
        s.press(30, screen::addButton);  // held a while: the box's, all of it
        s.release(40, screen::addButton);
        playByHand(s, 41);
        testing::internal::CaptureStderr();
        s.runUntil(330);
        played = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s.sim.challengePlayed()->over());
        s.click(331, screen::addButton);  // hides the result, adds nobody
        s.click(333, screen::addButton);
        s.runUntil(340);
        EXPECT_EQ(s.probe.statistics().delivered() + s.probe.waiting().size(), 4u);
        s.sim.finish();
        end = s.probe.e.simulation().checksum();
    }
    std::filesystem::remove_all(home.dir);
    std::string error;
    const std::optional<recording::Recording> r = recording::read(file, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->header.challengeName, "three.challenge");
    EXPECT_EQ(r->header.challengeText, byHand);
    // The batch knows nothing of challenges: the pause is in the steps.
    const batch::Replayed batchRun = batch::playThrough(*r, file);
    EXPECT_FALSE(batchRun.diverged);
    EXPECT_EQ(batchRun.said, std::vector<std::string>{});
    EXPECT_EQ(batchRun.steps, 340);
    auto again = challenge::parse(r->header.challengeText, r->header.challengeName, error, false);
    ASSERT_TRUE(again) << error;
    Scenario s;
    s.sim.play(*r, file);
    s.sim.playChallenge(std::move(*again));
    testing::internal::CaptureStderr();
    s.runUntil(340);
    // The same line, but for the stars kept, which a replay keeps not.
    const std::string over =
        "elevator: challenge Three by hand over: passed, 2 of 3 stars, played by hand";
    EXPECT_EQ(played, over + "; new best\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), over + "\n");
    ASSERT_TRUE(s.sim.challengePlayed()->over());
    EXPECT_EQ(s.sim.challengePlayed()->outcome()->stars, 2);
    EXPECT_EQ(s.probe.e.simulation().checksum(), end);
    EXPECT_EQ(s.sim.exitStatus(), 0) << "no divergence";
    EXPECT_FALSE(std::filesystem::exists(home.dir)) << "a replay keeps no stars";
}

// At x8 a frame step runs eight ticks, but the challenge ends at the tick of
// its last delivery, as a batch run does: the built-in operator in the
// window takes exactly the time it takes in the batch, and so beats itself
// by nothing, which a count to the frame's end would miss.
TEST(ChallengeWindow, ItEndsAtItsTickWhateverTheSpeed) {
    const StateHome home;
    std::string error;
    auto c = challenge::parse(
        "name: Race\nabout: Twenty.\ntraffic: busy 150\nduration: 5m\n"
        "until: 20 delivered\nruns: 1\ngoal: delivered >= 20\n"
        "two stars: time_s beats builtin by 0\n",
        "race.challenge", error, false);
    ASSERT_TRUE(c) << error;
    Options options = c->options;
    options.speed = 8;
    ScriptedInput input;
    input.eventAt(2, {WindowEvent::keyPressed, sf::Keyboard::Key::Q});  // the goals read
    Elevator sim(input, options);
    sim.playChallenge(std::move(*c));
    testing::internal::CaptureStderr();
    for (int step = 0; step < 2000 && !sim.challengePlayed()->over(); ++step) {
        sim.pollEvents();
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sim.challengePlayed()->over());
    const challenge::Result& r = *sim.challengePlayed()->outcome();
    EXPECT_EQ(r.stars, 2);
    EXPECT_DOUBLE_EQ(r.goals[0].value, 20);
    EXPECT_DOUBLE_EQ(r.goals[1].value, r.goals[1].target) << "the same time as the batch's run";
    // That time is the tick of the 20th alighting: a run of the ticks up to
    // it has 19 delivered, and one of a tick more 20.
    batch::Plan plan;
    plan.options = options;
    plan.options.operatorOn = true;
    plan.durationTicks = static_cast<std::int64_t>(std::lround(r.goals[1].value * ticksPerSecond));
    EXPECT_EQ(batch::runOne(plan, 0).figures[report::delivered], 19);
    ++plan.durationTicks;
    EXPECT_EQ(batch::runOne(plan, 0).figures[report::delivered], 20);
}

// The result says how its stars stand against the player's best before:
// a new best, or the best so far, in the window's language, and on stderr.
TEST(ChallengeWindow, TheResultSaysANewBestOrTheBestSoFar) {
    const StateHome home;
    const struct {
        Language language;
        const char* box;  // the line under the stars and the player
        const char* said;
    } rounds[] = {
        {Language::pl, "gracz: recznie\nnowy rekord\n", "new best"},
        {Language::pl, "gracz: recznie\nnajlepszy dotad: ***\n", "best so far: ***"},
        {Language::en, "player: by hand\nbest so far: ***\n", "best so far: ***"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.box);
        ScriptedInput input;
        Elevator sim(input, Options{}, round.language);
        const ElevatorProbe probe(sim);
        sim.playChallenge(parsedByHand());
        // A click hides the goals; the button is let go before the next.
        input.from(1, {screen::addButton.centre(), false, false});
        input.buttonReads(1, {true});
        int step = 2;
        for (const screen::Box& box :
             {screen::endUp, screen::addButton, screen::addButton, screen::addButton}) {
            input.from(++step, {box.centre(), false, false});
            input.buttonReads(step, {true});
        }
        input.from(++step, {screen::callButton(1).centre(), false, false});
        input.buttonReads(step, {true});
        testing::internal::CaptureStderr();
        for (int i = 0; i < 1800 && !sim.challengePlayed()->over(); ++i) {
            sim.pollEvents();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(sim.challengePlayed()->over());
        EXPECT_NE(probe.overlay().challengeText().find(round.box), std::string::npos)
            << probe.overlay().challengeText();
        EXPECT_EQ(said, std::string("elevator: challenge Three by hand over: passed, 3 of 3 "
                                    "stars, played by hand; ") +
                            round.said + "\n");
    }
}
