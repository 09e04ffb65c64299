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
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "challenge/challenge.h"
#include "challenge/scores.h"
#include "commands/commands.h"
#include "sanitizers.h"
#include "temp_file.h"

namespace {

// A challenge with `body` after a name, a text, a traffic and a duration.
std::string withHead(const std::string& body) {
    return "name: Test\nabout: A test.\ntraffic: busy\nduration: 10m\n" + body;
}

std::optional<challenge::Challenge> parsed(const std::string& text, std::string& error) {
    return challenge::parse(text, "t.challenge", error, true);
}

}  // namespace

// The tests that find the shipped challenges and scripts, beside the
// program, from a directory of the user's that holds folders named as the
// program's are: challenges/ with a challenge, operators/ with a nearest.lua.
class FromAUsersDirectory : public testing::Test {
  protected:
    void SetUp() override {
        before = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "elevator-user-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        users = pattern;
        std::filesystem::create_directories(users / "challenges");
        std::filesystem::create_directories(users / "operators");
        std::ofstream(users / "challenges" / "decoy.challenge") << "name: Decoy\n";
        std::ofstream(users / "operators" / "nearest.lua") << "function decide(s) end\n";
        std::filesystem::current_path(users);
    }
    void TearDown() override {
        std::filesystem::current_path(before);
        std::filesystem::remove_all(users);
    }

  private:
    std::filesystem::path before;
    std::filesystem::path users;
};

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
    ASSERT_EQ(c->goals.size(), 4u);
    EXPECT_EQ(c->goals[0].line, 8);
    EXPECT_EQ(c->goals[0].text, "wait_mean_s <= 6");
    EXPECT_EQ(c->goals[3].compare, challenge::Goal::Compare::beats);
    EXPECT_EQ(c->goals[3].baseline, challenge::Baseline::nearest);
    EXPECT_EQ(c->mostStars(), 3);
    EXPECT_TRUE(c->needs(challenge::Baseline::nearest));
    EXPECT_FALSE(c->needs(challenge::Baseline::builtin));
}

TEST(ChallengeFile, ABadOneIsToldWithItsLine) {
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
        EXPECT_EQ(error.rfind("t.challenge:" + c.error, 0), 0u) << error;
    }
}

// Each limit at its edge and one past it: the file's 64 KiB, a line's 1,000
// characters, 100 goals.
TEST(ChallengeFile, ItsLimitsHoldAtTheirEdges) {
    const std::string goal = withHead("goal: refused <= 0\n");
    const auto padded = [&goal](std::size_t bytes) {
        std::string text = goal;
        while (text.size() < bytes) {
            const std::size_t line = std::min<std::size_t>(999, bytes - text.size() - 1);
            text += std::string(line, '#') + "\n";
        }
        return text;
    };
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
}

TEST(ChallengeGoals, AreJudgedAtTheirEdgesAndStarsNeedTheStarsBelow) {
    std::string error;
    const auto c = parsed(withHead("goal: wait_mean_s <= 5\n"
                                   "goal: refused < 1\n"
                                   "two stars: delivered >= 100\n"
                                   "three stars: delivered beats builtin by 10\n"
                                   "three stars: wait_mean_s beats builtin by 1\n"),
                          error);
    ASSERT_TRUE(c) << error;
    const auto figures = [](double wait, double refused, double delivered) {
        return challenge::Figures{
            {"wait_mean_s", wait}, {"refused", refused}, {"delivered", delivered}};
    };
    const challenge::Figures builtin = figures(6, 0, 95);
    const struct {
        challenge::Figures ours;
        int stars;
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
        const challenge::Result r =
            challenge::judge(*c, k.ours, {{challenge::Baseline::builtin, builtin}});
        EXPECT_EQ(r.stars, k.stars) << k.ours.at("wait_mean_s") << " " << k.ours.at("delivered");
        ASSERT_EQ(r.goals.size(), 5u);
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
    EXPECT_DOUBLE_EQ(r.goals[4].target, 5);
}

// Each is run once with each shipped operator, and judged as each player
// against both.
TEST_F(FromAUsersDirectory, EachShippedChallengeGivesTheStarsItsFileSays) {
    const std::vector<challenge::Shipped> all = challenge::shipped();
    ASSERT_GE(all.size(), 8u);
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
        ASSERT_EQ(c->measured.size(), 2u) << s.name << ": what builtin and nearest score";
        // The sanitizers take the short ones, which run every path the
        // long ones do; the plain build's check of the rest stands for theirs.
        if (addressSanitizer && c->durationTicks * c->runs > 3 * ticksPerHour) {
            continue;
        }
        challenges.push_back(*c);
        plans.push_back(commands::challengePlan(*c, true, 4));
        plans.push_back(plans.back());
        plans.back().script = {nearest, script.str()};
    }
    const std::vector<std::vector<batch::Run>> runs = batch::runPlans(plans);
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        std::map<challenge::Baseline, challenge::Figures> figures;
        for (const auto baseline : {challenge::Baseline::builtin, challenge::Baseline::nearest}) {
            const std::vector<batch::Run>& played =
                runs[2 * i + static_cast<std::size_t>(baseline)];
            std::vector<double> seconds;
            for (const batch::Run& run : played) {
                ASSERT_EQ(run.error, "");
                seconds.push_back(secondsOf(run.ticks));
            }
            figures[baseline] = challenge::figuresOf(batch::figuresOfRuns(played), seconds);
        }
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
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_LE(all[i - 1].level, all[i].level) << all[i].name;
    }
    EXPECT_TRUE(std::none_of(all.begin(), all.end(),
                             [](const challenge::Shipped& s) { return s.name == "decoy"; }));
    const std::string lunch = challenge::resolve("lunch");
    EXPECT_TRUE(std::filesystem::path(lunch).is_absolute()) << lunch;
    EXPECT_TRUE(std::filesystem::is_regular_file(lunch)) << lunch;
    EXPECT_NE(challenge::shippedScript("nearest"),
              (std::filesystem::current_path() / "operators" / "nearest.lua").string());
    EXPECT_EQ(challenge::resolve("mine/lunch.challenge"), "mine/lunch.challenge");
}

TEST(ChallengeRuns, EndAtTheNumberDelivered) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.rate = 200;
    plan.options.operatorOn = true;
    plan.durationTicks = ticksPerHour;
    plan.untilDelivered = 25;
    const batch::Run run = batch::runOne(plan, 0);
    EXPECT_EQ(run.figures[report::delivered], 25);
    EXPECT_LT(run.ticks, 10 * ticksPerMinute);
    // It ended at the tick of the 25th: a tick less had one fewer.
    batch::Plan shorter = plan;
    shorter.untilDelivered = 0;
    shorter.durationTicks = run.ticks - 1;
    EXPECT_EQ(batch::runOne(shorter, 0).figures[report::delivered], 24);
}

TEST(Scores, KeepTheBestAndPutADamagedFileAside) {
    const std::string dir = testing::TempDir() + "scores." + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    const std::string path = dir + "/elevator/scores";
    std::string told;
    challenge::Scores scores = challenge::Scores::load(path, told);
    EXPECT_EQ(told, "");
    std::string error;
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "builtin", 2, error)) << error;
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "builtin", 1, error)) << error;
    EXPECT_TRUE(scores.record("/c/lunch.challenge", "mine.lua", 3, error)) << error;
    const challenge::Scores again = challenge::Scores::load(path, told);
    EXPECT_EQ(told, "");
    EXPECT_EQ(again.best("/c/lunch.challenge", "builtin"), 2);
    EXPECT_EQ(again.of("/c/lunch.challenge").size(), 2u);
    EXPECT_EQ(again.best("/c/other.challenge", "builtin"), 0);
    // Nothing of a temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/elevator")) {
        files += entry.is_regular_file();
    }
    EXPECT_EQ(files, 1);

    for (const std::string damaged :
         {"# elevator challenge scores, version 1\nlunch builtin\n", "my own notes\n",
          "# elevator challenge scores, version 1\n"
          "/c/x\tbuiltin\t7\n"}) {
        std::ofstream(path) << damaged;
        challenge::Scores fresh = challenge::Scores::load(path, told);
        EXPECT_NE(told.find(path + ":"), std::string::npos) << told;
        const std::size_t as = told.find("kept aside as ");
        ASSERT_NE(as, std::string::npos) << told;
        const std::size_t from = as + std::string("kept aside as ").size();
        const std::string asideName = told.substr(from, told.find(',', from) - from);
        EXPECT_EQ(asideName.rfind(path + ".damaged", 0), 0u) << told;
        std::ifstream aside(asideName);
        std::stringstream kept;
        kept << aside.rdbuf();
        EXPECT_EQ(kept.str(), damaged);
        EXPECT_EQ(fresh.best("/c/lunch.challenge", "builtin"), 0);
        EXPECT_TRUE(fresh.record("/c/lunch.challenge", "builtin", 1, error)) << error;
        told.clear();
    }
    std::filesystem::remove_all(dir);
}
