// Challenges: their files read or refused with the line at fault, goals
// judged at their edges, the stars each shipped challenge says the shipped
// operators score, a run that ends at a number delivered, the scores kept.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch.h"
#include "challenge/challenge.h"
#include "challenge/scores.h"
#include "command_run.h"
#include "commands/commands.h"
#include "sanitizers.h"
#include "temp_file.h"

namespace {

// A challenge with `body` after a name, a text, a traffic and a duration.
std::string withHead(const std::string& body) {
    return "name: Test\nabout: A test.\ntraffic: busy\nduration: 10m\n" + body;
}

std::optional<challenge::Challenge> parsed(const std::string& text, std::string& error) {
    // The name given here goes before the line number in an error, as in "t.challenge:5: goal has
    // no value". No file of that name is opened.
    return challenge::parse(text, "t.challenge", error, true);
}

// The figures that are a run's largest, judged over the runs by the largest.
bool largestOfAnyRun(const std::string& key) {
    // The tests work out what they expect from this list, apart from the code they check. A new
    // figure that is a run's largest has to be added here too, or they expect the mean of the runs
    // for it.
    for (const char* largest : {"waiting_at_end_longest_s", "wait_max_s", "to_destination_max_s",
                                "worst_5min_wait_mean_s", "delivered_per_5min_peak"}) {
        if (key == largest) {
            return true;
        }
    }
    return false;
}

// The stars a batch keeps go to a directory of the test's own
// ($XDG_STATE_HOME), for as long as it lives.
class StateHome {
  public:
    // Takes the variable over: the old value is copied first, because setenv may invalidate the
    // pointer that getenv gave.
    StateHome() {
        const char* before = std::getenv("XDG_STATE_HOME");
        if (before != nullptr) {
            earlier = before;
        }
        // mkdtemp writes over the six X in place, so it needs a buffer of its own to change, and
        // `path` is taken from the buffer after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "elevator-state-XXXXXX").string();
        // EXPECT, not ASSERT: an ASSERT returns from its function with a value, which a
        // constructor cannot do.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
        setenv("XDG_STATE_HOME", path.c_str(), 1);
    }
    // A copy would put the variable back and remove the directory while the first object still
    // counts on both.
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
    ~StateHome() {
        // A variable that was not set is unset again, not set to an empty text: the two can mean
        // different things to whoever reads it.
        if (earlier) {
            setenv("XDG_STATE_HOME", earlier->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        std::filesystem::remove_all(path);
    }

  private:
    std::string path;
    // Empty if the variable was not set when the object was made.
    std::optional<std::string> earlier;
};

}  // namespace

// The tests that find the shipped challenges and scripts, beside the
// program, from a directory of the user's that holds folders named as the
// program's are: challenges/ with a challenge, operators/ with a nearest.lua.
class FromAUsersDirectory : public testing::Test {
  protected:
    // The working directory is noted before the move, so that TearDown can go back. A failed
    // ASSERT here keeps the test's body from running.
    void SetUp() override {
        before = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "elevator-user-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        users = pattern;
        std::filesystem::create_directories(users / "challenges");
        std::filesystem::create_directories(users / "operators");
        // A name alone is no whole challenge. It stands here to be found by mistake: a search of
        // the working directory would come upon it.
        std::ofstream(users / "challenges" / "decoy.challenge") << "name: Decoy\n";
        // This operator decides nothing, so a run that picked it up in place of the shipped one
        // would score differently.
        std::ofstream(users / "operators" / "nearest.lua") << "function decide(s) end\n";
        // From here on a relative path means the user's directory. The tests therefore build their
        // own paths from absolute ones or ask the program for them.
        std::filesystem::current_path(users);
    }
    void TearDown() override {
        // Out of the directory first: otherwise the process would be left in a working directory
        // that no longer exists.
        std::filesystem::current_path(before);
        std::filesystem::remove_all(users);
    }

  private:
    std::filesystem::path before;
    std::filesystem::path users;
};

// One goal of each form: a bound, a bound with a comment after it, a bound on the time, and a beat
// of a baseline with a margin.
TEST(ChallengeFile, AWholeOneReads) {
    std::string error;
    const auto c = parsed(withHead("until: 40 delivered\nruns: 3\nseed: 9\n"
                                   "goal: wait_mean_s <= 6   # the mean\n"
                                   "goal: delivered >= 40\n"
                                   "two stars: time_s < 120\n"
                                   "three stars: delivered_per_5min_mean beats nearest by 2\n"),
                          error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->untilDelivered, 40);
    EXPECT_EQ(c->runs, 3);
    EXPECT_EQ(c->options.seed, 9u);
    EXPECT_EQ(c->options.traffic, Traffic::Level::busy);
    EXPECT_EQ(c->durationTicks, 10 * ticksPerMinute);
    // The goals stay in the file's order: two for the first star, then one each for the second and
    // the third.
    ASSERT_EQ(c->goals.size(), 4u);
    EXPECT_EQ(c->goals[0].line, 8);
    // The text leaves out the key and the comment after the bound.
    EXPECT_EQ(c->goals[0].text, "wait_mean_s <= 6");
    EXPECT_EQ(c->goals[3].compare, challenge::Goal::Compare::beats);
    EXPECT_EQ(c->goals[3].baseline, challenge::Baseline::nearest);
    EXPECT_EQ(c->mostStars(), 3);
    // A baseline is needed if some goal names it. Here one beats nearest and none beats builtin.
    EXPECT_TRUE(c->needs(challenge::Baseline::nearest));
    EXPECT_FALSE(c->needs(challenge::Baseline::builtin));
}

TEST(ChallengeFile, ABadOneIsToldWithItsLine) {
    // Each text has one fault, and the error gives the line it is on: 5 for the first line after
    // the head, 6 for the second. Something that is absent has no line of its own and is told at
    // the last one: a head without goals gives 4, an empty file gives 1.
    const struct {
        std::string text;
        std::string error;  // after "t.challenge:"
    } cases[] = {
        {withHead("goal:\n"), "5: goal has no value"},
        {withHead("goal: <= 5\n"), "5: no figure <="},
        {withHead("goal: wait_average <= 5\n"), "5: no figure wait_average; the figures are"},
        {withHead("goal: wait_mean_s < 0\n"), "5: no run can meet wait_mean_s < 0"},
        {withHead("goal: wait_mean_s <= -1\n"), "5: no run can meet"},
        {withHead("goal: wait_over_30s_pct > 100\n"), "5: no run can meet"},
        {withHead("goal: wait_mean_s <=\n"), "5: a goal's bound is one number"},
        {withHead("goal: wait_mean_s about 5\n"), "5: not FIGURE <=, <, >= or > VALUE"},
        {withHead("goal: wait_mean_s <= soon\n"), "5: soon is not a number"},
        {withHead("goal: arrived beats builtin by 1\n"), "5: no operator does better on arrived"},
        {withHead("goal: wait_mean_s beats elevatorman by 1\n"), "5: no operator elevatorman"},
        {withHead("goal: wait_mean_s beats builtin by -1\n"), "5: the margin -1"},
        {"name: T\nabout: A.\ntraffic: rush-hour\n", "3: not PATTERN [RATE]"},
        {"name: T\nabout: A.\ntraffic: busy 0\n", "3: the rate 0 is not"},
        {"name: T\nabout: A.\ntraffic: busy 10 20\n", "3: not PATTERN [RATE]"},
        {withHead("arrivals: list.csv\ngoal: refused <= 0\n"),
         "6: one of traffic:, profile: or arrivals:"},
        {withHead(""), "4: no goal: line"},
        {withHead("goal: refused <= 0\nthree stars: refused <= 0\n"), "6: no two stars: line"},
        {withHead("goal: refused <= 0\nduration: 1h\n"), "6: duration is given twice"},
        {withHead("colour: blue\n"), "5: no key colour"},
        {withHead("just words\n"), "5: not KEY: VALUE"},
        {withHead("until: some delivered\n"), "5: not N delivered"},
        {withHead("runs: 0\n"), "5: runs is not a whole number from 1 to 1000"},
        {withHead("measured: builtin 4\n"), "5: not OPERATOR STARS"},
        {"name: T\nabout: A.\ntraffic: busy\nduration: 25h\n", "4: not a duration"},
        {withHead("about2: \x1b[2J\n"), "5: not text: a control character"},
        {"", "1: no name: line"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parsed(c.text, error)) << c.text;
        // rfind from position 0 asks whether the error starts with the expected text, so a case
        // may give the beginning of a long message, such as the one that goes on to list the
        // figures.
        EXPECT_EQ(error.rfind("t.challenge:" + c.error, 0), 0u) << error;
    }
}

// Each limit at its edge and one past it: the file's 64 KiB, a line's 1,000
// characters, 100 goals.
TEST(ChallengeFile, ItsLimitsHoldAtTheirEdges) {
    // A whole challenge of 73 bytes, to which comment lines are added: whatever is refused below
    // is refused for the limit and not for its content.
    const std::string goal = withHead("goal: refused <= 0\n");
    // Fills the text to exactly `bytes`. A line of 999 signs and its line end make 1,000 bytes,
    // within the limit for a line. The last line takes what is left less one for its end: 65,536 -
    // 73 = 65,463 gives 65 full lines and one of 462 signs.
    const auto padded = [&goal](std::size_t bytes) {
        std::string text = goal;
        while (text.size() < bytes) {
            const std::size_t line = std::min<std::size_t>(999, bytes - text.size() - 1);
            text += std::string(line, '#') + "\n";
        }
        return text;
    };
    // This limit is tried through a file on the disk, with read(); the limits after it go through
    // the parser alone.
    for (const std::size_t bytes : {std::size_t{64} * 1024, std::size_t{64} * 1024 + 1}) {
        const std::string path = uniqueTempFile("edge.challenge");
        std::ofstream(path) << padded(bytes);
        std::string error;
        const bool read = challenge::read(path, error).has_value();
        EXPECT_EQ(read, bytes == 64 * 1024) << bytes << ": " << error;
        if (!read) {
            EXPECT_NE(error.find(": longer than 64 KiB"), std::string::npos) << error;
        }
    }
    for (const std::size_t length : {std::size_t{1000}, std::size_t{1001}}) {
        std::string error;
        // The two characters "# " count towards the line's length and the line end does not, so
        // this line has exactly `length` characters.
        const std::string line = "# " + std::string(length - 2, 'x') + "\n";
        EXPECT_EQ(parsed(goal + line, error).has_value(), length == 1000) << length << error;
    }
    for (const int goals : {100, 101}) {
        std::string many = withHead("");
        for (int g = 0; g < goals; ++g) {
            many += "goal: refused <= " + std::to_string(g) + "\n";
        }
        std::string error;
        EXPECT_EQ(parsed(many, error).has_value(), goals == 100) << goals;
        EXPECT_EQ(error, goals == 100 ? "" : "t.challenge:105: more than 100 goals");
    }
    // Each number the file holds, at its highest and lowest and one past.
    const std::string head = "name: T\nabout: A.\ngoal: refused <= 0\n";
    // The lines are put after a head that already has a name, a text and a goal, so each case
    // holds a traffic and a duration besides the number it tries.
    const struct {
        std::string lines;
        bool read;
    } numbers[] = {
        {"traffic: busy\nduration: 24h", true},
        {"traffic: busy\nduration: 86400s", true},
        {"traffic: busy\nduration: 86401s", false},
        {"traffic: busy\nduration: 2592001t", false},
        {"traffic: busy\nduration: 1", true},
        {"traffic: busy\nduration: 0", false},
        {"traffic: busy 100000\nduration: 1h", true},
        {"traffic: busy 100001\nduration: 1h", false},
        {"traffic: busy 1\nduration: 1h", true},
        {"traffic: busy\nduration: 1h\nruns: 1000", true},
        {"traffic: busy\nduration: 1h\nruns: 1001", false},
        {"traffic: busy\nduration: 1h\nruns: 1", true},
        {"traffic: busy\nduration: 1h\nuntil: 1000000 delivered", true},
        {"traffic: busy\nduration: 1h\nuntil: 1000001 delivered", false},
        {"traffic: busy\nduration: 1h\nuntil: 0 delivered", false},
        {"traffic: busy\nduration: 1h\nseed: 4294966295", true},
        {"traffic: busy\nduration: 1h\nseed: 4294966296", false},
        {"traffic: busy\nduration: 1h\nseed: 0", true},
        {"traffic: busy\nduration: 1h\nseed: -1", false},
        {"traffic: busy\nduration: 1h\nlevel: 5", true},
        {"traffic: busy\nduration: 1h\nlevel: 6", false},
        {"traffic: busy\nduration: 1h\nlevel: 0", false},
        {"traffic: busy\nduration: 1h\nmeasured: builtin 3, nearest 0", true},
        {"traffic: busy\nduration: 1h\nmeasured: builtin 4, nearest 0", false},
    };
    for (const auto& n : numbers) {
        std::string error;
        const auto c = parsed(head + n.lines + "\n", error);
        // Where a number is accepted or refused against expectation, the message shows the lines
        // and what the parser said.
        EXPECT_EQ(c.has_value(), n.read) << n.lines << ": " << error;
    }
    std::string error;
    // Accepted is not enough: the highest values must also arrive whole. The optional is used
    // without a check because the table above has just seen the same lines accepted.
    EXPECT_EQ(parsed(head + "traffic: busy\nduration: 24h\n", error)->durationTicks,
              24 * ticksPerHour);
    // This seed is above the largest signed 32-bit number, so a parser that went through an int
    // would lose it.
    EXPECT_EQ(parsed(head + "traffic: busy\nduration: 1h\nseed: 4294966295\n", error)->options.seed,
              4294966295u);
}

// A file with CRLF line ends, as an editor elsewhere writes it, is the same
// challenge as with LF: every setting and goal, and a line of 1,000
// characters before its CR.
TEST(ChallengeFile, CarriageReturnsBeforeLineEndsAreRead) {
    // The spaces after "A test." and the comment after the first goal stand just before a line
    // end, where a CR left in place would hide them from trimming. The last line has 2 + 998 =
    // 1,000 characters, so a CR counted with it would make 1,001 and have the file refused.
    const std::string lf =
        "# a comment\n"
        "name: Test\n"
        "about: A test.   \n"
        "level: 3\n"
        "traffic: up-peak 150\n"
        "duration: 30m\n"
        "until: 40 delivered\n"
        "runs: 4\n"
        "seed: 12\n"
        "operator: off\n"
        "measured: builtin 2, nearest 1\n"
        "\n"
        "goal: wait_mean_s <= 6   # the mean\n"
        "goal: refused < 1\n"
        "two stars: delivered >= 40\n"
        "three stars: wait_mean_s beats nearest by 0.2\n"
        "# " +
        std::string(998, 'x') + "\n";
    std::string crlf;
    // The second text is made from the first, so the two can differ in nothing but their line
    // ends.
    for (const char ch : lf) {
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    std::string error;
    // The LF reading is the measure for the CRLF one. Some values are also compared with literals,
    // since both readings could be wrong in the same way.
    const auto a = parsed(lf, error);
    ASSERT_TRUE(a) << error;
    const auto b = parsed(crlf, error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->name, "Test");
    EXPECT_EQ(b->about, "A test.");
    EXPECT_EQ(b->level, a->level);
    // The file's word up-peak stands for the level named morningPeak in the code.
    EXPECT_EQ(b->options.traffic, Traffic::Level::morningPeak);
    EXPECT_EQ(b->options.rate, 150);
    EXPECT_EQ(b->options.seed, 12u);
    EXPECT_EQ(b->options.operatorOn, false);
    EXPECT_EQ(b->durationTicks, a->durationTicks);
    EXPECT_EQ(b->untilDelivered, 40);
    EXPECT_EQ(b->runs, 4);
    EXPECT_EQ(b->measured, a->measured);
    ASSERT_EQ(b->goals.size(), 4u);
    for (std::size_t g = 0; g < b->goals.size(); ++g) {
        // Equal line numbers show that a CR and LF together end one line, not two.
        EXPECT_EQ(b->goals[g].line, a->goals[g].line);
        EXPECT_EQ(b->goals[g].stars, a->goals[g].stars);
        EXPECT_EQ(b->goals[g].text, a->goals[g].text);
        EXPECT_EQ(b->goals[g].figure, a->goals[g].figure);
        EXPECT_EQ(b->goals[g].compare, a->goals[g].compare);
        EXPECT_EQ(b->goals[g].value, a->goals[g].value);
        EXPECT_EQ(b->goals[g].baseline, a->goals[g].baseline);
    }
    EXPECT_EQ(b->goals[0].text, "wait_mean_s <= 6");
    EXPECT_EQ(b->goals[3].text, "wait_mean_s beats nearest by 0.2");
    // A bad line is told at the same line, its CR not shown.
    const auto bad = parsed("name: T\r\nabout: A.\r\ntraffic: rush\r\n", error);
    EXPECT_FALSE(bad);
    EXPECT_EQ(error.rfind("t.challenge:3: not PATTERN [RATE]", 0), 0u) << error;
    // A CR in the message would send a terminal's cursor back to the start of the line, and the
    // text after it would write over the beginning.
    EXPECT_EQ(error.find('\r'), std::string::npos) << error;
}

TEST(ChallengeGoals, AreJudgedAtTheirEdgesAndStarsNeedTheStarsBelow) {
    std::string error;
    // By index: 0 and 1 are the first star's goals, 2 is the second's, 3 and 4 are the third's.
    // Both goals of the third star have to be met for it.
    const auto c = parsed(withHead("goal: wait_mean_s <= 5\n"
                                   "goal: refused < 1\n"
                                   "two stars: delivered >= 100\n"
                                   "three stars: delivered beats builtin by 10\n"
                                   "three stars: wait_mean_s beats builtin by 1\n"),
                          error);
    ASSERT_TRUE(c) << error;
    // The three figures that the goals name are enough for judging, so the others are left out.
    const auto figures = [](double wait, double refused, double delivered) {
        return challenge::Figures{
            {"wait_mean_s", wait}, {"refused", refused}, {"delivered", delivered}};
    };
    // With these numbers the beats aim at 95 + 10 = 105 delivered and at a mean wait of 6 - 1 = 5
    // seconds.
    const challenge::Figures builtin = figures(6, 0, 95);
    const struct {
        challenge::Figures ours;
        int stars;
        // This is about the first goal alone. It is 0 where that goal is met, even if the case
        // loses its stars through another one.
        double firstMissedBy;
    } cases[] = {
        {figures(5, 0, 105), 3, 0},  // every edge met exactly: 5 <= 5, 105 >= 95 + 10, 5 <= 6 - 1
        {figures(5.01, 0, 200), 0, 0.01},  // the first goal missed: no star, whatever the rest
        {figures(4, 1, 200), 0, 0},        // refused < 1 is not met by 1
        {figures(4, 0, 99), 1, 0},         // the second star's goal missed
        {figures(4, 0, 104), 2, 0},        // a beat short of its margin
        {figures(report::none, 0, 104), 0, report::none},  // nobody delivered: no mean to meet
    };
    for (const auto& k : cases) {
        // Only the built-in operator's figures are handed over, because no goal here names the
        // other baseline.
        const challenge::Result r =
            challenge::judge(*c, k.ours, {{challenge::Baseline::builtin, builtin}});
        EXPECT_EQ(r.stars, k.stars) << k.ours.at("wait_mean_s") << " " << k.ours.at("delivered");
        ASSERT_EQ(r.goals.size(), 5u);
        // A figure that nobody has cannot be compared as a number. The goal is then missed, but
        // there is no distance to tell, so missedBy must be unknown as well.
        if (report::known(k.firstMissedBy)) {
            EXPECT_NEAR(r.goals[0].missedBy, k.firstMissedBy, 1e-9);
        } else {
            EXPECT_FALSE(report::known(r.goals[0].missedBy));
        }
    }
    // A beat of a higher-is-better figure aims above the baseline.
    const challenge::Result r =
        challenge::judge(*c, figures(4, 0, 100), {{challenge::Baseline::builtin, builtin}});
    EXPECT_DOUBLE_EQ(r.goals[3].target, 105);
    // A lower wait is better, so the margin is taken off the baseline here, where it was added for
    // the deliveries.
    EXPECT_DOUBLE_EQ(r.goals[4].target, 5);
}

// Over the runs, a figure that is a run's largest is the largest of any run,
// so that "at most" means nobody in any run; the others are the means of
// the runs, the time too.
TEST(ChallengeFigures, ARunsLargestIsTheLargestOfAnyRunTheRestTheirMean) {
    // The values 1, 6 and 2 have the mean 3 and the largest 6, so the two ways of counting cannot
    // be taken for one another.
    std::vector<report::RunFigures> runs(3);
    for (std::size_t f = 0; f < report::figureCount; ++f) {
        runs[0][f] = 1;
        runs[1][f] = 6;
        runs[2][f] = 2;
    }
    // The run without the figure is passed over: the largest of the other two, 1 and 2, is 2.
    // Counted in any other way, the 6 it held before or the missing value would show.
    runs[1][report::toDestinationMax] = report::none;  // a run with nobody delivered
    runs[1][report::saturated] = 100;                  // a run's is all or nothing
    // One run of three saturated gives (0 + 100 + 0) / 3, a third of a hundred.
    runs[0][report::saturated] = runs[2][report::saturated] = 0;
    // The times are given apart from the figures. Their mean is 336 / 3 = 112, which is neither
    // the middle one, 110, nor the largest, 126.
    const challenge::Figures figures = challenge::figuresOf(runs, {100, 110, 126});
    for (const report::FigureDescription& d : report::figureDescriptions()) {
        const std::string key = d.key;
        const double expected = key == "to_destination_max_s" ? 2
                                : key == "saturated_pct"      ? 100.0 / 3
                                : largestOfAnyRun(key)        ? 6
                                                              : 3;
        EXPECT_DOUBLE_EQ(figures.at(d.key), expected) << d.key;
    }
    EXPECT_DOUBLE_EQ(figures.at("time_s"), 112);

    // Two runs of three had somebody wait 17 s: "nobody over 16 s" is missed
    // by a second, though the runs' mean is 16.33.
    std::string error;
    const auto c = parsed(withHead("goal: wait_max_s <= 16\ngoal: wait_mean_s <= 5\n"), error);
    ASSERT_TRUE(c) << error;
    // The longest waits are 15, 17 and 17. The mean waits 4, 5.5 and 5.5 add up to exactly 15, so
    // their mean is 5 without rounding and meets the second goal right at its edge.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runs[r][report::waitMax] = r == 0 ? 15 : 17;
        runs[r][report::waitMean] = r == 0 ? 4 : 5.5;
    }
    // No times and no baselines are given, since neither goal asks for them.
    const challenge::Result judged = challenge::judge(*c, challenge::figuresOf(runs, {}), {});
    // Both goals belong to the first star, so missing one of them loses it although the other is
    // met.
    EXPECT_EQ(judged.stars, 0);
    EXPECT_DOUBLE_EQ(judged.goals[0].value, 17);
    EXPECT_DOUBLE_EQ(judged.goals[0].missedBy, 1);
    EXPECT_DOUBLE_EQ(judged.goals[1].value, 5) << "the mean of the runs' means";
    EXPECT_TRUE(judged.goals[1].met);
}

// Each is run once with each shipped operator, and judged as each player
// against both.
TEST_F(FromAUsersDirectory, EachShippedChallengeGivesTheStarsItsFileSays) {
    const std::vector<challenge::Shipped> all = challenge::shipped();
    ASSERT_GE(all.size(), 8u);
    // The script is found and read once. A plan takes its path together with its text, so the runs
    // do not read the file again.
    const std::string nearest = challenge::shippedScript("nearest");
    ASSERT_FALSE(nearest.empty());
    std::ifstream in(nearest);
    std::ostringstream script;
    script << in.rdbuf();
    std::vector<challenge::Challenge> challenges;
    std::vector<batch::Plan> plans;
    for (const challenge::Shipped& s : all) {
        std::string error;
        const auto c = challenge::read(s.path, error);
        ASSERT_TRUE(c) << error;
        // The file has to state a result for both players. Without this check, the lookup by name
        // at the end would throw for the one left out.
        ASSERT_EQ(c->measured.size(), 2u) << s.name << ": what builtin and nearest score";
        // The sanitizers take the short ones, which run every path the
        // long ones do; the plain build's check of the rest stands for theirs.
        if (addressSanitizer && c->durationTicks * c->runs > 3 * ticksPerHour) {
            continue;
        }
        // `challenges` grows by one and `plans` by two, the built-in operator's first and
        // nearest's second. A challenge that is skipped adds to neither, so the indexes below
        // still fit together.
        challenges.push_back(*c);
        plans.push_back(commands::challengePlan(*c, true, 4));
        // The second plan is a copy of the first, so that the two players get the same traffic,
        // seeds and length and differ in the script alone.
        plans.push_back(plans.back());
        plans.back().script = {nearest, script.str()};
    }
    // All the plans go in together, and the results come back in the order of the plans.
    const std::vector<std::vector<batch::Run>> runs = batch::runPlans(plans);
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        std::map<challenge::Baseline, challenge::Figures> figures;
        for (const auto baseline : {challenge::Baseline::builtin, challenge::Baseline::nearest}) {
            // The baseline's value is the offset within the pair: challenge 3 has its built-in
            // runs at 6 and its nearest runs at 7. Changing the order of the enum's values or of
            // the pushes above would swap the players.
            const std::vector<batch::Run>& played =
                runs[2 * i + static_cast<std::size_t>(baseline)];
            std::vector<double> seconds;
            for (const batch::Run& run : played) {
                // A script that failed would still leave figures behind, and judging them would
                // only show a puzzling number of stars.
                ASSERT_EQ(run.error, "");
                seconds.push_back(secondsOf(run.took()));
            }
            figures[baseline] = challenge::figuresOf(batch::figuresOfRuns(played), seconds);
        }
        // A loop of its own, because judging one player may need the figures of the other: the map
        // must be filled for both before the first judgement. A player is also judged against
        // itself, and then a beat by more than 0 is out of reach.
        for (const auto& [player, ours] : figures) {
            const char* name = challenge::keywordOf(player);
            EXPECT_EQ(challenge::judge(challenges[i], ours, figures).stars,
                      challenges[i].measured.at(name))
                << challenges[i].name << " by " << name;
        }
    }
}

TEST_F(FromAUsersDirectory, TheShippedOnesAreListedFromGentleToHard) {
    const std::vector<challenge::Shipped> all = challenge::shipped();
    ASSERT_FALSE(all.empty());
    // Levels may repeat but not fall. Starting from 1 leaves each entry one before it to be
    // compared with.
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_LE(all[i - 1].level, all[i].level) << all[i].name;
    }
    // The fixture's own challenges folder holds decoy.challenge. Its name in the list would mean
    // that the working directory had been searched.
    EXPECT_TRUE(std::none_of(all.begin(), all.end(),
                             [](const challenge::Shipped& s) { return s.name == "decoy"; }));
    // A bare name is looked up among the shipped challenges and gives a full path, which holds
    // whatever the working directory is.
    const std::string lunch = challenge::resolve("lunch");
    EXPECT_TRUE(std::filesystem::path(lunch).is_absolute()) << lunch;
    EXPECT_TRUE(std::filesystem::is_regular_file(lunch)) << lunch;
    // The fixture's nearest.lua lies at just this path, so a search that began in the working
    // directory would give it.
    EXPECT_NE(challenge::shippedScript("nearest"),
              (std::filesystem::current_path() / "operators" / "nearest.lua").string());
    // What is written as a path comes back unchanged, even though no such file exists here:
    // finding that out is left to the reading.
    EXPECT_EQ(challenge::resolve("mine/lunch.challenge"), "mine/lunch.challenge");
}

TEST(ChallengeRuns, EndAtTheNumberDelivered) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.rate = 200;
    plan.options.operatorOn = true;
    // The hour is a ceiling that the run should not come near. The check below asks for less than
    // ten minutes, to show that the count ended it.
    plan.durationTicks = ticksPerHour;
    plan.untilDelivered = 25;
    const batch::Run run = batch::runOne(plan, 0);
    // Exactly 25, not at least 25: the run has to stop in the tick that reaches the number.
    EXPECT_EQ(run.figures[report::delivered], 25);
    EXPECT_LT(run.ticks, 10 * ticksPerMinute);
    // It ended at the tick of the 25th: a tick less had one fewer.
    batch::Plan shorter = plan;
    // With 0 no number ends the run, and the duration alone decides. Options and seed are the
    // same, so this run repeats the first one up to its last tick but one.
    shorter.untilDelivered = 0;
    shorter.durationTicks = run.ticks - 1;
    EXPECT_EQ(batch::runOne(shorter, 0).figures[report::delivered], 24);
}

// A challenge's time is the tick at which its last delivery asked for
// alighted, as the passenger log of the same runs has it, not the tick
// after it.
TEST(ChallengeRuns, TakeTheTimeOfTheirLastAlighting) {
    // Held until the test ends: a challenge played by the command keeps its stars, and they must
    // not reach the user's own.
    const StateHome home;
    const std::string file = uniqueTempFile("race.challenge");
    // The goal allows the whole duration, 10 minutes or 600 seconds, so the play passes and the
    // command ends with 0. What the test wants is the value printed for it.
    std::ofstream(file) << "name: Race\nabout: Twenty-five.\ntraffic: busy 200\nduration: 10m\n"
                           "until: 25 delivered\nruns: 2\nseed: 7\ngoal: time_s <= 600\n";
    const CommandRun played = runCommand({"--batch", "--challenge", file, "--format", "json"});
    ASSERT_EQ(played.status, 0) << played.err;
    const double took = nlohmann::json::parse(played.out)["goals"][0]["value"].get<double>();

    const std::string log = uniqueTempFile("race.csv");
    // The same traffic, rate, seeds and number of runs, but with no number delivered to end at.
    // The log therefore goes on past the 25th alighting and is made without the rule under test.
    const CommandRun ran =
        runCommand({"--batch", "--traffic", "busy", "--rate", "200", "--duration", "10m", "--runs",
                    "2", "--seed", "7", "--passengers", log});
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::map<std::string, std::vector<double>> alighted;  // by run
    const std::vector<std::string> rows = linesOf(textOf(log));
    ASSERT_GT(rows.size(), 50u);
    // The first row holds the column names. A passenger who has not alighted by the end has an
    // empty field 6, which is no number to read.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> row = csvFields(rows[i]);
        if (!row[6].empty()) {
            alighted[row[0]].push_back(std::stod(row[6]));
        }
    }
    ASSERT_EQ(alighted.size(), 2u);
    double sum = 0;
    // The rows need not come in the order of alighting, so the times are sorted before the one at
    // index 24, the 25th, is taken. The reference is needed so that the vector in the map is
    // sorted and not a copy.
    for (auto& [run, times] : alighted) {
        ASSERT_GE(times.size(), 25u) << run;
        std::sort(times.begin(), times.end());
        sum += times[24];
    }
    // The challenge's time is the mean over its two runs, so the sum is halved. The tolerance
    // leaves room for the decimals the log writes.
    EXPECT_NEAR(took, sum / 2, 0.001) << "the mean of the runs' 25th alightings";
}

TEST(Scores, KeepTheBestAndPutADamagedFileAside) {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's directory.
    const std::string dir = testing::TempDir() + "scores." + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    // Neither the file nor its directory exists yet. Loading then gives no stars and says nothing,
    // and the first record has to make the directory.
    const std::string path = dir + "/elevator/scores";
    std::string told;
    challenge::Scores scores = challenge::Scores::load(path, told);
    EXPECT_EQ(told, "");
    std::string error;
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "builtin", 2, error)) << error;
    // One star after two is no improvement: the call succeeds, and the two stars stay.
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "builtin", 1, error)) << error;
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "mine.lua", 3, error)) << error;
    // Read again from the disk, so that the checks below are about what was written and not about
    // what `scores` holds in memory.
    const challenge::Scores again = challenge::Scores::load(path, told);
    EXPECT_EQ(told, "");
    EXPECT_EQ(again.best("/c/lunch.challenge", "builtin"), 2);
    // The two players are kept apart under one challenge, and the repeated record of builtin added
    // no second entry.
    EXPECT_EQ(again.of("/c/lunch.challenge").size(), 2u);
    EXPECT_EQ(again.best("/c/other.challenge", "builtin"), 0);
    // Nothing of a temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/elevator")) {
        files += entry.is_regular_file();
    }
    EXPECT_EQ(files, 1);

    // Three kinds of damage: a right first line with a broken entry after it, a file without that
    // first line, and an entry in the right form whose 7 stars are more than a challenge can give.
    for (const std::string damaged :
         {"# elevator challenge scores, version 1\nlunch builtin\n", "my own notes\n",
          "# elevator challenge scores, version 1\n"
          "/c/x\tbuiltin\t7\n"}) {
        std::ofstream(path) << damaged;
        challenge::Scores fresh = challenge::Scores::load(path, told);
        EXPECT_NE(told.find(path + ":"), std::string::npos) << told;
        // The new name is known from the message alone, so it is cut out from after "kept aside as
        // " up to the next comma.
        const std::size_t as = told.find("kept aside as ");
        ASSERT_NE(as, std::string::npos) << told;
        const std::size_t from = as + std::string("kept aside as ").size();
        const std::string asideName = told.substr(from, told.find(',', from) - from);
        // Only the beginning of the name is checked: three damaged files are put aside in turn,
        // and the rest of the name may differ.
        EXPECT_EQ(asideName.rfind(path + ".damaged", 0), 0u) << told;
        std::ifstream aside(asideName);
        std::stringstream kept;
        kept << aside.rdbuf();
        // Moved aside means kept byte for byte, so that somebody who wrote notes in the file can
        // have them back.
        EXPECT_EQ(kept.str(), damaged);
        EXPECT_EQ(fresh.best("/c/lunch.challenge", "builtin"), 0);
        // A fresh list can be written at the old path at once. The next round then damages this
        // new file.
        EXPECT_TRUE(fresh.record("/c/lunch.challenge", "builtin", 1, error)) << error;
        // The message of this round would otherwise satisfy the search in the next one, even if
        // nothing were told there.
        told.clear();
    }
    std::filesystem::remove_all(dir);
}

namespace {

// A figure over the runs that have it, as a challenge counts it: the
// largest of a run's largest, else the mean.
using Means = std::map<std::string, double>;
// A plain batch of the traffic, length, seed and number of runs that the challenge in the test
// below has in its file. The two have to be changed together, or the figures no longer belong to
// the same runs.
Means meansApart(bool operatorOn, const std::string& script) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.seed = 100;
    plan.options.operatorOn = operatorOn;
    plan.durationTicks = 3 * ticksPerMinute;
    plan.runs = 3;
    plan.jobs = 3;
    if (!script.empty()) {
        plan.script = {script, textOf(script)};
    }
    const std::vector<batch::Run> runs = batch::runAll(plan);
    Means means;
    for (std::size_t f = 0; f < report::figureCount; ++f) {
        double sum = 0;
        // Unknown until a run has the figure. The first such run sets it, and the later ones can
        // raise it: a comparison with the unknown value would mean nothing.
        double most = report::none;
        int have = 0;
        for (const batch::Run& run : runs) {
            EXPECT_EQ(run.error, "");
            if (report::known(run.figures[f])) {
                sum += run.figures[f];
                most = have == 0 ? run.figures[f] : std::max(most, run.figures[f]);
                ++have;
            }
        }
        // A figure's place in a run and its place among the descriptions are the same index, which
        // is how the number gets its key.
        const char* key = report::figureDescriptions()[f].key;
        // The sum is divided by the runs that have the figure, not by all three: values 4 and 6
        // with one run missing give 5. If no run has it, the result stays unknown.
        means[key] = largestOfAnyRun(key) ? most : have > 0 ? sum / have : report::none;
    }
    means["time_s"] = 180;  // no run ends before its duration
    return means;
}

// JSON has no way to write an unknown number, so null stands for it. Null where a number is known
// fails, and so does a number where none is.
void expectNumber(const nlohmann::json& got, double value, const std::string& at) {
    if (report::known(value)) {
        ASSERT_TRUE(got.is_number()) << at << ": " << got;
        EXPECT_NEAR(got.get<double>(), value, 1e-6) << at;
    } else {
        EXPECT_TRUE(got.is_null()) << at << ": " << got;
    }
}

// How a CSV cell or the table writes a figure: two decimals, or nothing.
void expectFixed(const std::string& got, double value, const char* missing, const std::string& at) {
    // What is written for an unknown figure depends on the form: an empty cell in the CSV, a dash
    // in the table.
    if (!report::known(value)) {
        EXPECT_EQ(got, missing) << at;
        return;
    }
    char* end = nullptr;
    const double read = std::strtod(got.c_str(), &end);
    // strtod stops at the first character that fits no number. Asking that it stopped at the very
    // end refuses a cell such as "5.00s".
    EXPECT_TRUE(!got.empty() && *end == '\0') << at << ": " << got;
    // Rounding to two decimals moves a value by at most 0.005. The small addition is for the
    // binary error of a value right at that edge.
    EXPECT_NEAR(read, value, 0.005 + 1e-9) << at << ": " << got;
}

}  // namespace

// A challenge with goals of each kind, bounds and beats of both baselines,
// played by nobody, by the built-in operator and by a script: every key of
// its JSON, every column of its CSV and every goal's row of its table is
// what runs made apart on its seeds give, the baselines each with its own
// operator whoever plays.
TEST(ChallengeResult, EveryKeyOfItsThreeFormsIsWhatRunsMadeApartGive) {
    const StateHome home;
    const std::string file = uniqueTempFile("beat.challenge");
    // The quotes and the comma have to be escaped in the JSON and quoted in the CSV, and appear as
    // they are in the table.
    const std::string name = "Beat \"them\", all";
    std::ofstream(file) << "name: " << name
                        << "\n"
                           "about: Beat the others on the same seeds.\n"
                           "traffic: busy\n"
                           "duration: 3m\n"
                           "runs: 3\n"
                           "seed: 100\n"
                           "goal: wait_mean_s <= 60\n"
                           "goal: time_s <= 180\n"
                           "two stars: refused < 1\n"
                           "two stars: wait_max_s < 60\n"
                           "three stars: wait_mean_s beats builtin by 0.5\n"
                           "three stars: delivered beats nearest by 1\n";
    const std::string nearest = std::string(ELEVATOR_SOURCE_DIR) + "/operators/nearest.lua";
    const std::string homeGround = std::string(ELEVATOR_SOURCE_DIR) + "/operators/home-ground.lua";
    // Made once and used twice: as the builtin player's own figures and as what the others are
    // measured against.
    const Means builtin = meansApart(true, "");
    const Means byNearest = meansApart(true, nearest);
    enum Kind { atMost, below, lowerThan, higherThan };
    const struct {
        int line;
        int stars;
        const char* text;
        const char* figure;
        Kind kind;
        double bound;  // or the margin
        // Null for a goal with a fixed bound. Otherwise the figures from which the target is
        // worked out with the margin.
        const Means* baseline;
    } goals[] = {
        {7, 1, "wait_mean_s <= 60", "wait_mean_s", atMost, 60, nullptr},
        {8, 1, "time_s <= 180", "time_s", atMost, 180, nullptr},
        {9, 2, "refused < 1", "refused", below, 1, nullptr},
        {10, 2, "wait_max_s < 60", "wait_max_s", below, 60, nullptr},
        // Beaten by a margin: below the baseline's wait, above its deliveries.
        {11, 3, "wait_mean_s beats builtin by 0.5", "wait_mean_s", lowerThan, 0.5, &builtin},
        {12, 3, "delivered beats nearest by 1", "delivered", higherThan, 1, &byNearest},
    };
    const struct {
        std::vector<std::string> args;
        std::string player;
        Means means;
    } players[] = {
        {{"--no-operator"}, "none", meansApart(false, "")},
        {{}, "builtin", builtin},
        {{"--operator", homeGround}, "home-ground.lua", meansApart(true, homeGround)},
    };
    // Each player goes through the same steps: judge the goals here by hand, then compare the
    // three forms of the command's answer with that.
    for (const auto& p : players) {
        SCOPED_TRACE(p.player);
        struct Judged {
            double value;
            double target;
            bool met;
            double missedBy;
        };
        std::vector<Judged> judged;
        // Indexed by the goal's number of stars, so the place 0 is not used.
        std::array<bool, 4> allMet{true, true, true, true};
        for (const auto& g : goals) {
            Judged j{p.means.at(g.figure), g.bound, false, 0};
            // A bound is its own target. A beat takes its target from the baseline: for a wait of
            // 12 and a margin of 0.5 it is 11.5, for 30 delivered and a margin of 1 it is 31.
            if (g.baseline != nullptr) {
                const double theirs = g.baseline->at(g.figure);
                j.target = g.kind == lowerThan ? theirs - g.bound : theirs + g.bound;
            }
            // Nothing is met by an unknown figure or against an unknown target, and the distance
            // is then unknown too.
            if (report::known(j.value) && report::known(j.target)) {
                j.met = g.kind == atMost       ? j.value <= j.target
                        : g.kind == higherThan ? j.value >= j.target
                        : g.kind == below      ? j.value < j.target
                                               : j.value <= j.target;
                // A goal with < can be missed by 0: one refused passenger against "refused < 1" is
                // not met, yet is no distance away.
                j.missedBy = j.met ? 0 : std::fabs(j.value - j.target);
            } else {
                j.missedBy = report::none;
            }
            allMet[static_cast<std::size_t>(g.stars)] =
                allMet[static_cast<std::size_t>(g.stars)] && j.met;
            judged.push_back(j);
        }
        // Stars are won from below. If the first star's goals are missed the result is 0, even if
        // those of the second and the third are met.
        const int stars = !allMet[1] ? 0 : !allMet[2] ? 1 : !allMet[3] ? 2 : 3;
        std::vector<std::string> args = {"--batch", "--challenge", file};
        args.insert(args.end(), p.args.begin(), p.args.end());
        // Plays the challenge anew for each form. The same seeds give the same figures, so one
        // judgement serves all three. The command ends with 1 when no star is won.
        const auto played = [&](const char* format) {
            std::vector<std::string> withFormat = args;
            withFormat.insert(withFormat.end(), {"--format", format});
            const CommandRun ran = runCommand(withFormat);
            EXPECT_EQ(ran.status, stars > 0 ? 0 : 1) << ran.err;
            return ran.out;
        };

        const nlohmann::json doc = nlohmann::json::parse(played("json"));
        // The count finds a key that was added to the answer without a check for it here.
        EXPECT_EQ(doc.size(), 8u) << doc.dump();
        EXPECT_EQ(
            doc["challenge"],
            nlohmann::json(
                {{"name", name}, {"file", file}, {"about", "Beat the others on the same seeds."}}));
        EXPECT_EQ(doc["player"], p.player);
        EXPECT_EQ(doc["runs"], 3);
        EXPECT_EQ(doc["seed"], 100);
        EXPECT_EQ(doc["stars"], stars);
        EXPECT_EQ(doc["most_stars"], 3);
        EXPECT_EQ(doc["passed"], stars > 0);
        ASSERT_EQ(doc["goals"].size(), std::size(goals));
        for (std::size_t i = 0; i < std::size(goals); ++i) {
            const nlohmann::json& g = doc["goals"][i];
            const std::string at = goals[i].text;
            EXPECT_EQ(g.size(), 8u) << g.dump();
            EXPECT_EQ(g["line"], goals[i].line) << at;
            EXPECT_EQ(g["stars"], goals[i].stars) << at;
            EXPECT_EQ(g["goal"], goals[i].text) << at;
            EXPECT_EQ(g["figure"], goals[i].figure) << at;
            expectNumber(g["value"], judged[i].value, at + ": value");
            expectNumber(g["target"], judged[i].target, at + ": target");
            EXPECT_EQ(g["met"], judged[i].met) << at;
            expectNumber(g["missed_by"], judged[i].missedBy, at + ": missed_by");
        }

        const std::vector<std::string> rows = linesOf(played("csv"));
        // One row of names, then one row for each goal. What concerns the whole play is repeated
        // in each of them.
        ASSERT_EQ(rows.size(), 1 + std::size(goals));
        EXPECT_EQ(rows[0],
                  "challenge,player,runs,seed,stars,most_stars,passed,goal_stars,goal,figure,value,"
                  "target,met,missed_by");
        for (std::size_t i = 0; i < std::size(goals); ++i) {
            const std::vector<std::string> c = csvFields(rows[i + 1]);
            const std::string at = rows[i + 1];
            ASSERT_EQ(c.size(), 14u) << at;
            // The first ten columns are texts and whole numbers and are compared as they stand.
            // The four after them are figures, or depend on figures, and are read one by one.
            EXPECT_EQ(
                std::vector<std::string>(c.begin(), c.begin() + 10),
                (std::vector<std::string>{name, p.player, "3", "100", std::to_string(stars), "3",
                                          stars > 0 ? "1" : "0", std::to_string(goals[i].stars),
                                          goals[i].text, goals[i].figure}))
                << at;
            expectFixed(c[10], judged[i].value, "", at + ": value");
            expectFixed(c[11], judged[i].target, "", at + ": target");
            EXPECT_EQ(c[12], judged[i].met ? "1" : "0") << at;
            expectFixed(c[13], judged[i].missedBy, "", at + ": missed_by");
        }

        const std::vector<std::string> table = linesOf(played("table"));
        ASSERT_EQ(table.size(), 5 + std::size(goals) + 2) << played("table");
        EXPECT_EQ(table[0], "Challenge: " + name + " (" + file + ")");
        EXPECT_EQ(table[1], "  Beat the others on the same seeds.");
        EXPECT_EQ(table[2], "Played by " + p.player + ": 3 runs from seed 100, 3.0 min each");
        for (std::size_t i = 0; i < std::size(goals); ++i) {
            const std::string& row = table[5 + i];
            const std::string at = row;
            // Two spaces and the stars, then filled up to column 8 where the goal's text begins:
            // one star leaves 5 spaces, three stars leave 3.
            const std::string head =
                "  " + std::string(static_cast<std::size_t>(goals[i].stars), '*');
            ASSERT_EQ(row.rfind(head + std::string(6 - head.size() + 2, ' ') + goals[i].text, 0),
                      0u)
                << at;
            // Begins right after the goal's text, at 2 + 6 + its length. The text has spaces of
            // its own, so the row could not simply be read word by word from the start.
            std::istringstream rest(row.substr(2 + 6 + std::string(goals[i].text).size()));
            std::string value;
            std::string target;
            std::string met;
            rest >> value >> target;
            // The last column may be several words, such as "no, by 1.20", so the rest of the line
            // is taken whole once the spaces before it are skipped.
            std::getline(rest >> std::ws, met);
            expectFixed(value, judged[i].value, "-", at + ": value");
            expectFixed(target, judged[i].target, "-", at + ": target");
            if (judged[i].met) {
                EXPECT_EQ(met, "yes") << at;
            } else if (!report::known(judged[i].missedBy)) {
                EXPECT_EQ(met, "no") << at;
            } else {
                ASSERT_EQ(met.rfind("no, by ", 0), 0u) << at;
                // The 7 characters skipped are "no, by ", after which the number has to reach to
                // the end of the line.
                expectFixed(met.substr(7), judged[i].missedBy, "", at + ": missed by");
            }
        }
        EXPECT_EQ(table.back(), std::string(stars > 0 ? "Passed: " : "Failed: ") +
                                    std::to_string(stars) + " of 3 stars");
    }
}

// A shipped challenge played by its name, by the built-in operator and by
// nearest.lua, is listed with each one's stars, as its file says they score.
TEST_F(FromAUsersDirectory, AShippedOnePlayedByItsNameIsListedWithItsStars) {
    // A fresh directory also means that no stars of earlier plays are in the list, on which the
    // count at the end depends.
    const StateHome home;
    const CommandRun builtin = runCommand({"--batch", "--challenge", "first-ride"});
    EXPECT_EQ(builtin.status, 0) << builtin.err;
    EXPECT_EQ(linesOf(builtin.out).back(), "Passed: 3 of 3 stars") << builtin.out;
    // The script is given by its full path, since operators/nearest.lua would be the user's own
    // one here. The list names it by its file name.
    const CommandRun nearest = runCommand({"--batch", "--challenge", "first-ride", "--operator",
                                           challenge::shippedScript("nearest")});
    EXPECT_EQ(nearest.status, 0) << nearest.err;
    EXPECT_EQ(linesOf(nearest.out).back(), "Passed: 2 of 3 stars") << nearest.out;
    const CommandRun list = runCommand({"--challenge", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    const std::vector<std::string> lines = linesOf(list.out);
    // The space after the name keeps a challenge whose longer name begins in the same way from
    // being taken for it.
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("first-ride ", 0) == 0;
    });
    ASSERT_NE(first, lines.end()) << list.out;
    // The challenge's line and the two after it are read through the iterator below, so they have
    // to exist first.
    ASSERT_GE(lines.end() - first, 3) << list.out;
    EXPECT_EQ(first[1], "                   best of builtin: ***") << list.out;
    EXPECT_EQ(first[2], "                   best of nearest.lua: **") << list.out;
    // None of the others has been played.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("best of") != std::string::npos;
                            }),
              2)
        << list.out;
}

namespace {

// A plain batch on a challenge's traffic and seeds, by `player` (a script,
// or empty for the built-in operator), its files written.
struct PlainFiles {
    // These are the files' contents, not their paths. `trace` stays empty for the built-in
    // operator.
    std::string passengers;
    std::string series;
    std::string trace;
};
PlainFiles plainRuns(const std::string& player) {
    const std::string log = uniqueTempFile("plain-passengers.csv");
    const std::string series = uniqueTempFile("plain-series.csv");
    const std::string trace = uniqueTempFile("plain-trace.jsonl");
    // Traffic, duration, runs and seed repeat what looked.challenge says in the test below. A
    // change to one needs the same change to the other.
    std::vector<std::string> args{"--batch", "--traffic", "busy",   "--duration", "3m",
                                  "--runs",  "2",         "--seed", "7",          "--passengers",
                                  log,       "--series",  series};
    // Only a script's calls can be traced, so the trace is asked for together with the operator.
    if (!player.empty()) {
        args.insert(args.end(), {"--operator", player, "--trace", trace});
    }
    const CommandRun ran = runCommand(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    return {textOf(log), textOf(series), player.empty() ? "" : textOf(trace)};
}

// `text`'s lines after its first, each after `lead`: a CSV file's rows as
// a challenge's file writes them, each with its operator first.
std::string led(const std::string& text, const std::string& lead) {
    std::string out;
    const std::vector<std::string> lines = linesOf(text);
    // From 1, to leave out the column names: the joined file has them once, at its top.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        out += lead + lines[i] + "\n";
    }
    return out;
}

// A trace's lines, each with the field naming its operator first.
std::string tracedBy(const std::string& trace, const std::string& name) {
    std::string out;
    for (const std::string& line : linesOf(trace)) {
        EXPECT_EQ(line.front(), '{');
        // The opening brace is written anew and the line's own is cut off, so {"tick":5} becomes
        // {"operator":"NAME","tick":5}. The other fields keep their bytes and their order.
        out += "{\"operator\":\"" + name + "\"," + line.substr(1) + "\n";
    }
    return out;
}

}  // namespace

// A challenge looked into: its passenger log, series and trace are the
// plain batch's of each operator on its seeds, the player's first, then
// the baselines' (the built-in operator's has no calls to trace), each row
// and line naming its operator; the passenger whose wait is the wait_max_s
// the result shows is one row of the player's; --trace-between keeps the
// calls of its stretch.
TEST(ChallengeFiles, HoldEveryOperatorsRunsEachNamed) {
    const StateHome home;
    const std::string file = uniqueTempFile("looked.challenge");
    // The two beats make the command play both baselines, without which their rows would not be in
    // the files. A longest wait of one second is out of reach, so the play fails.
    std::ofstream(file) << "name: Looked\nabout: Into.\ntraffic: busy\nduration: 3m\nruns: 2\n"
                           "seed: 7\ngoal: wait_max_s <= 1\n"
                           "goal: wait_mean_s beats builtin by 0\n"
                           "goal: wait_mean_s beats nearest by 0\n";
    // A player whose name a CSV field quotes.
    const std::string mine = uniqueTempFile("mine,a.lua");
    // The shipped script under another name: it plays the same, and the comma in the name is what
    // makes the CSV quote the field.
    std::ofstream(mine) << textOf(std::string(ELEVATOR_SOURCE_DIR) + "/operators/home-ground.lua");
    const std::string name = std::filesystem::path(mine).filename().string();
    const std::string nearest = challenge::shippedScript("nearest");
    ASSERT_FALSE(nearest.empty());

    const std::string log = uniqueTempFile("looked-passengers.csv");
    const std::string series = uniqueTempFile("looked-series.csv");
    const std::string trace = uniqueTempFile("looked-trace.jsonl");
    const CommandRun played =
        runCommand({"--batch", "--challenge", file, "--operator", mine, "--format", "json",
                    "--passengers", log, "--series", series, "--trace", trace});
    // The files are written in full even though the challenge is failed.
    ASSERT_EQ(played.status, 1) << played.err;  // its goals are out of reach

    const PlainFiles ours = plainRuns(mine);
    const PlainFiles builtin = plainRuns("");
    const PlainFiles byNearest = plainRuns(nearest);
    // The name stands in quotes in the CSV for its comma. The trace and the fields that csvFields
    // gives back have it without them.
    const std::string quoted = "\"" + name + "\",";
    // Whole files are compared, so the order of the operators and of their rows counts, and a row
    // too many or a second line of names would show.
    EXPECT_EQ(textOf(log), "operator," + linesOf(ours.passengers)[0] + "\n" +
                               led(ours.passengers, quoted) +
                               led(builtin.passengers, "baseline:builtin,") +
                               led(byNearest.passengers, "baseline:nearest,"));
    EXPECT_EQ(textOf(series), "operator," + linesOf(ours.series)[0] + "\n" +
                                  led(ours.series, quoted) +
                                  led(builtin.series, "baseline:builtin,") +
                                  led(byNearest.series, "baseline:nearest,"));
    const std::string traced = textOf(trace);
    // No lines stand between the player's and nearest's.
    EXPECT_EQ(traced, tracedBy(ours.trace, name) + tracedBy(byNearest.trace, "baseline:nearest"));

    // One thread writes the same bytes as every core.
    const std::string oneLog = uniqueTempFile("looked-one.csv");
    const std::string oneTrace = uniqueTempFile("looked-one.jsonl");
    // The order in which several threads finish must not reach the files, and the run with one
    // thread shows what the order should be.
    const CommandRun alone =
        runCommand({"--batch", "--challenge", file, "--operator", mine, "--jobs", "1",
                    "--passengers", oneLog, "--trace", oneTrace});
    EXPECT_EQ(alone.status, 1) << alone.err;
    EXPECT_EQ(textOf(oneLog), textOf(log));
    EXPECT_EQ(textOf(oneTrace), traced);

    // The passenger behind the figure: the player's longest wait.
    const double shown = nlohmann::json::parse(played.out)["goals"][0]["value"].get<double>();
    // Below any wait, so that a longest wait of 0 seconds would still find its passenger.
    double longest = -1;
    std::string who;
    for (const std::string& row : linesOf(textOf(log))) {
        const std::vector<std::string> fields = csvFields(row);
        ASSERT_EQ(fields.size(), 12u) << row;
        // The operator's column comes first, so each column of a plain log is one further on. The
        // line of names has "operator" in field 0 and drops out before its text could be read as a
        // number, and a passenger without a wait drops out by the empty field.
        if (fields[0] == name && !fields[8].empty() && std::stod(fields[8]) > longest) {
            longest = std::stod(fields[8]);
            who = row;
        }
    }
    // The log writes the wait rounded, so it may differ from the figure by half a thousandth.
    EXPECT_NEAR(longest, shown, 0.0005) << who;

    // A stretch of each operator's calls.
    const std::string part = uniqueTempFile("looked-part.jsonl");
    const CommandRun between = runCommand({"--batch", "--challenge", file, "--operator", mine,
                                           "--trace", part, "--trace-between", "1m:2m"});
    ASSERT_EQ(between.status, 1) << between.err;
    std::string kept;
    std::map<std::string, int> byOperator;
    // What the short trace should hold is picked out of the full one by each call's tick, in the
    // same order and with the lines untouched.
    for (const std::string& line : linesOf(traced)) {
        const nlohmann::json call = nlohmann::json::parse(line);
        const std::int64_t tick = call["tick"].get<std::int64_t>();
        // The stretch takes in its first tick and leaves out its last: a call at exactly two
        // minutes belongs to the next one.
        if (tick >= ticksPerMinute && tick < 2 * ticksPerMinute) {
            kept += line + "\n";
            ++byOperator[call["operator"].get<std::string>()];
        }
    }
    EXPECT_EQ(textOf(part), kept);
    // Both scripts have calls in the stretch. This also makes sure that the comparison above was
    // not one of two empty texts.
    EXPECT_EQ(byOperator.size(), 2u) << kept.substr(0, 300);
}
