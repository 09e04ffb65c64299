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
void playByHand(Scenario& s) {
    s.click(1, screen::endUp);
    s.click(2, screen::addButton);
    s.click(3, screen::addButton);
    s.click(4, screen::addButton);
    s.call(5, 1);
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
    EXPECT_NE(o.challengeText().find("Wyzwanie: Three by hand   zostalo 00:01:00"),
              std::string::npos)
        << o.challengeText();
    EXPECT_NE(o.challengeText().find("*  delivered >= 3\n**  time_s <= 20"), std::string::npos)
        << o.challengeText();
    playByHand(s);
    s.runUntil(1);
    EXPECT_FALSE(o.challengeBoxShown()) << "the first click hides it";
    testing::internal::CaptureStderr();
    int step = 1;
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
    EXPECT_NE(text.find("Wyzwanie: Three by hand   koniec"), std::string::npos) << text;
    EXPECT_NE(text.find("ZALICZONE\nThree by hand\ngwiazdki: 2 z 3   gracz: recznie"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("tak  delivered >= 3  (3.00)"), std::string::npos) << text;
    // The third alighted at tick 110, not 111.
    EXPECT_NE(text.find("nie  time_s <= 3  (3.67, brakuje 0.67)"), std::string::npos) << text;
    // The stars kept, under the hand's name; the window stays the user's.
    std::string told;
    const auto scores = challenge::Scores::load(challenge::scoresPath(), told);
    EXPECT_EQ(told, "");
    EXPECT_EQ(scores.best(challenge::keyOf("three.challenge"), "by hand"), 2);
    s.click(step + 1, screen::addButton);
    s.runUntil(step + 2);
    EXPECT_FALSE(o.challengeBoxShown());
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.probe.waiting().size() + s.probe.riding().size(), 1u)
        << "a click after is the user's";
}

// The recording keeps the challenge's file; its replay shows the same lines
// and ends in the same result, and keeps no stars of its own.
TEST(ChallengeWindow, ARecordedOneReplaysToTheSameResult) {
    const StateHome home;
    const std::string file = uniqueTempFile("challenge.rec");
    std::string played;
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
        playByHand(s);
        testing::internal::CaptureStderr();
        s.runUntil(300);
        played = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s.sim.challengePlayed()->over());
        s.sim.finish();
    }
    std::filesystem::remove_all(home.dir);
    std::string error;
    const std::optional<recording::Recording> r = recording::read(file, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->header.challengeName, "three.challenge");
    EXPECT_EQ(r->header.challengeText, byHand);
    auto again = challenge::parse(r->header.challengeText, r->header.challengeName, error, false);
    ASSERT_TRUE(again) << error;
    Scenario s;
    s.sim.play(*r, file);
    s.sim.playChallenge(std::move(*again));
    testing::internal::CaptureStderr();
    s.runUntil(300);
    // The same line, but for the stars kept, which a replay keeps not.
    const std::string over =
        "elevator: challenge Three by hand over: passed, 2 of 3 stars, played by hand";
    EXPECT_EQ(played, over + "; new best\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), over + "\n");
    ASSERT_TRUE(s.sim.challengePlayed()->over());
    EXPECT_EQ(s.sim.challengePlayed()->outcome()->stars, 2);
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
        {Language::pl, "gracz: recznie\nnajlepszy dotad: **\n", "best so far: **"},
        {Language::en, "player: by hand\nbest so far: **\n", "best so far: **"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.box);
        ScriptedInput input;
        Elevator sim(input, Options{}, round.language);
        const ElevatorProbe probe(sim);
        sim.playChallenge(parsedByHand());
        int step = 0;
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
        EXPECT_EQ(said, std::string("elevator: challenge Three by hand over: passed, 2 of 3 "
                                    "stars, played by hand; ") +
                            round.said + "\n");
    }
}
