/*
 * Checks the wording of the hints given for mistyped words, from the option parser down to the
 * word matcher. Command lines go through parsedAlone, which captures stderr and the exit status,
 * while nearestWord and the challenge reader are called directly. Expected texts are compared
 * whole, so any change of wording or punctuation has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/nearest.h"
#include "challenge/challenge.h"
#include "cli/command_line.h"
#include "command_run.h"

namespace {

// What a mistake on the command line is told as: one line, status 2, that
// names the option meant or what a value left out should have been.
TEST(CommandLineWords, AMistakeIsToldWithWhatWasMeant) {
    const struct {
        // Without the program's name, which parsedAlone puts in front.
        std::vector<const char*> args;
        const char* said;
    } cases[] = {
        {{"--trafic", "busy"}, "elevator: --trafic: no such option; did you mean --traffic?\n"},
        {{"--batch", "--runz", "3"}, "elevator: --runz: no such option; did you mean --runs?\n"},
        {{"--batch", "--duraton=1h"},
         "elevator: --duraton: no such option; did you mean --duration?\n"},
        {{"--xyzzy"}, "elevator: --xyzzy: no such option; elevator --help lists them\n"},
        {{"--batch", "--runs"}, "elevator: --runs needs a whole number\n"},
        {{"--batch", "--duration"}, "elevator: --duration needs a time such as 90m, 8h or 3600s\n"},
        {{"--lang"}, "elevator: --lang needs one of pl|en\n"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parsedAlone(c.args);
        EXPECT_EQ(parsed.said, c.said);
        // An empty status means parsing did not end the program; comparing optionals makes that a
        // plain failure instead of a bad dereference.
        EXPECT_EQ(parsed.status, std::optional<int>(2)) << c.said;
    }
}

// One missing letter (--trafic) or one extra (--rates) still finds its word, an exact word finds
// itself, and a word far from all of them gives an empty string.
TEST(CommandLineWords, TheNearestWordIsOnlyANearOne) {
    const std::vector<std::string> known{"--traffic", "--trace", "--runs", "--rate"};
    EXPECT_EQ(nearestWord("--trafic", known), "--traffic");
    EXPECT_EQ(nearestWord("--tarce", known), "--trace");  // two letters swapped
    EXPECT_EQ(nearestWord("--rates", known), "--rate");
    EXPECT_EQ(nearestWord("--colour", known), "");
    EXPECT_EQ(nearestWord("--runs", known), "--runs");
}

// A challenge's name that is none of the shipped ones names the nearest.
TEST(CommandLineWords, AMistypedChallengeNamesTheNearestShippedOne) {
    const struct {
        const char* name;
        const char* said;
    } cases[] = {
        {"lnch",
         "lnch: no shipped challenge of that name; did you mean lunch? --challenge list "
         "shows them"},
        {"mornin-peak",
         "mornin-peak: no shipped challenge of that name; did you mean "
         "morning-peak? --challenge list shows them"},
        {"zzzzzz", "zzzzzz: no shipped challenge of that name; --challenge list shows them"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The message comes back in `error` rather than on stderr, so unlike the option messages
        // it has no "elevator: " prefix or final newline.
        EXPECT_FALSE(challenge::read(challenge::resolve(c.name), error));
        EXPECT_EQ(error, c.said);
    }
}

}  // namespace
