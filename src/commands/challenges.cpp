// A challenge in batch: its runs, those of the operators its goals ask to
// beat on the same seeds, the goals judged and the stars kept.

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/csv.h"
#include "base/terminal.h"
#include "batch/progress.h"
#include "challenge/challenge.h"
#include "challenge/scores.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "files/same_file.h"

namespace commands {

namespace {

// The scores, or none, having told why they cannot be had.
challenge::Scores loadScores() {
    std::string told;
    challenge::Scores scores = challenge::Scores::load(challenge::scoresPath(), told);
    // The trouble is told and then passed over: callers go on with the scores that came back, so a
    // challenge is still listed or reported.
    if (!told.empty()) {
        tell(told);
    }
    return scores;
}

int listChallenges() {
    const std::vector<challenge::Shipped> all = challenge::shipped();
    if (all.empty()) {
        return endWith(failed, "no shipped challenges found beside the program");
    }
    const challenge::Scores scores = loadScores();
    std::string out;
    for (const challenge::Shipped& s : all) {
        std::string name = s.name;
        // Pads short names so the descriptions line up, and the max keeps resize from cutting long
        // ones: 5 characters gain 11 spaces, 20 stay whole.
        name.resize(std::max<std::size_t>(name.size(), 16), ' ');
        out += name + " " + printable(s.about) + "\n";
        // Looked up by keyOf the path, while challenge() records under the key of the challenge it
        // read; the two must agree for a best to show here.
        for (const auto& [player, stars] : scores.of(challenge::keyOf(s.path))) {
            out += "                   best of " + printable(player) + ": " +
                   std::string(static_cast<std::size_t>(stars), '*') + "\n";
        }
    }
    std::fputs(out.c_str(), reportStream());
    return succeeded;
}

// seconds[i] belongs to runs[i]. score() uses this for the player and the baselines alike, so both
// sides of a goal are measured the same way.
challenge::Figures figuresOf(const std::vector<batch::Run>& runs) {
    std::vector<double> seconds(runs.size());
    std::transform(runs.begin(), runs.end(), seconds.begin(),
                   [](const batch::Run& run) { return secondsOf(run.took()); });
    return challenge::figuresOf(batch::figuresOfRuns(runs), seconds);
}

// Every operator's series, the player's first, each row after its name;
// then the passenger log and the trace put in place.
int finishFiles(Outputs& out, const std::vector<Played>& played, std::uint32_t seed) {
    if (out.seriesFile) {
        std::string rows;
        for (const Played& p : played) {
            std::vector<std::vector<report::Tally::Period>> periods(p.runs.size());
            std::transform(p.runs.begin(), p.runs.end(), periods.begin(),
                           [](const batch::Run& run) { return run.periods; });
            // Fills the "operator," column that Outputs::open puts at the front of the header when
            // its named argument is true, as challenge() passes it.
            const std::string lead = csvField(p.name) + ",";
            const std::string theirs = report::series(periods, seed);
            for (std::size_t at = 0; at < theirs.size();) {
                // A last line without a newline makes find return npos; taking the minimum before
                // adding 1 keeps that from wrapping to 0 and looping for ever. For "a\nb", of size
                // 3, end is 2 and then 3. Empty text never enters the loop, so size() - 1 cannot
                // wrap either.
                const std::size_t end = std::min(theirs.find('\n', at), theirs.size() - 1) + 1;
                rows += lead + theirs.substr(at, end - at);
                at = end;
            }
        }
        std::string error;
        if (!out.seriesFile->finish(rows, error)) {
            return endWith(failed, error);
        }
    }
    return out.finishLog();
}

// Plans that write to the player's passenger log and trace: each names its
// operator there, its runs after those of the plans before it.
void shareFiles(std::vector<batch::Plan>& plans, const std::vector<std::string>& names) {
    const int runs = plans.front().runs;
    if (plans.front().passengerLogs == nullptr && plans.front().traces == nullptr) {
        return;
    }
    for (std::size_t p = 0; p < plans.size(); ++p) {
        plans[p].filesOperator = names[p];
        // With 10 runs a plan, the player's start at 0, the first baseline's at 10 and the
        // second's at 20. This counts on the plans having equal runs, which holds because score()
        // copies them from the player's.
        plans[p].filesFrom = static_cast<int>(p) * runs;
    }
}

}  // namespace

// Plays the player's plan and one for each baseline the goals need in a single batch, then judges
// them together. The error must come in empty, since text already there counts as a failure. An
// interrupt returns nothing and leaves the error empty, so callers ask about that first. Runs are
// appended to played, if given, once all have ended without error.
std::optional<challenge::Result> score(const challenge::Challenge& c, const batch::Plan& player,
                                       std::string& error, std::vector<Played>* played) {
    std::vector<batch::Plan> plans{player};
    std::vector<std::string> names{
        challenge::playerOf(player.options.operatorOn, player.script.name)};
    // The operators the goals ask to beat, after the player's plan.
    std::map<challenge::Baseline, std::size_t> baselines;
    for (std::size_t b = 0; b < challenge::baselineCount; ++b) {
        const auto baseline = static_cast<challenge::Baseline>(b);
        if (!c.needs(baseline)) {
            continue;
        }
        // The copy keeps the player's seed, duration, run count and output pointers, so that the
        // comparison is like for like. The operator is switched on even if the player's is off,
        // and an empty script leaves the built-in one in charge.
        batch::Plan theirs = player;
        theirs.script = {};
        theirs.options.operatorOn = true;
        if (baseline != challenge::Baseline::builtin) {
            const std::string script = challenge::shippedScript(challenge::keywordOf(baseline));
            if (script.empty()) {
                error = std::string("no shipped ") + challenge::keywordOf(baseline) +
                        ".lua to measure the goals by";
                return std::nullopt;
            }
            if (!loadScript(script, theirs, error)) {
                return std::nullopt;
            }
        }
        // The size before the push is the index this plan is about to get: 1 for the first
        // baseline, as the player holds 0.
        baselines[baseline] = plans.size();
        // Named apart from any player's name: a player may be the
        // built-in operator, or nearest.lua, too.
        names.push_back(std::string("baseline:") + challenge::keywordOf(baseline));
        plans.push_back(theirs);
    }
    // Needs the full list of plans, and must precede the runs, which write under these names and
    // numbers.
    shareFiles(plans, names);
    std::vector<std::vector<batch::Run>> runs;
    const std::int64_t ticks = std::accumulate(
        plans.begin(), plans.end(), std::int64_t{0},
        [](std::int64_t sum, const batch::Plan& p) { return sum + p.durationTicks * p.runs; });
    batch::withProgress(
        [&](batch::Progress& progress) { runs = batch::runPlans(plans, &progress); }, ticks,
        player.runs * static_cast<int>(plans.size()));
    if (batch::interruptRequested()) {
        return std::nullopt;
    }
    for (const std::vector<batch::Run>& r : runs) {
        // The first error found stands, so the player's is told before a baseline's.
        error = error.empty() ? batch::firstError(r) : error;
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    if (played != nullptr) {
        for (std::size_t p = 0; p < plans.size(); ++p) {
            played->push_back({names[p], runs[p]});
        }
    }
    std::map<challenge::Baseline, challenge::Figures> theirs;
    for (const auto& [baseline, index] : baselines) {
        theirs[baseline] = figuresOf(runs[index]);
    }
    return challenge::judge(c, figuresOf(runs[0]), theirs);
}

// The script is left empty, which with the operator on means the built-in one until loadScript
// fills it in. Output files and the trace's bounds are the caller's to add.
batch::Plan challengePlan(const challenge::Challenge& c, bool operatorOn, int jobs) {
    batch::Plan plan;
    plan.options = c.options;
    plan.options.operatorOn = operatorOn;
    plan.durationTicks = c.durationTicks;
    plan.untilDelivered = c.untilDelivered;
    plan.runs = c.runs;
    plan.jobs = jobs;
    return plan;
}

int challenge(const cli::CommandLine& line) {
    // Matched before any path is resolved, so a challenge given as exactly this word is not read.
    if (line.challenge == "list") {
        return listChallenges();
    }
    batch::stopOnInterrupt();
    std::string error;
    const std::optional<challenge::Challenge> c =
        challenge::read(challenge::resolve(line.challenge), error);
    if (!c) {
        return endWith(refused, error);
    }
    if (c->byHandOnly()) {
        // A batch would carry nobody and call it a failure.
        return endWith(refused, line.challenge +
                                    ": played by hand in the window, where the panel adds its "
                                    "passengers: elevator --challenge " +
                                    line.challenge);
    }
    // The challenge is read before its runs, its passenger list and profile
    // by every run: no file written may be one of them.
    const std::string same = files::sameFile({{"--challenge", challenge::resolve(line.challenge)},
                                              {"--challenge", c->arrivalsFile},
                                              {"--challenge", c->profileFile}},
                                             {{"--passengers", line.files.passengers},
                                              {"--series", line.files.series},
                                              {"--trace", line.files.trace}});
    // Checked before out.open(), so that a refusal comes while no output has been opened.
    if (!same.empty()) {
        return endWith(refused, same);
    }
    batch::Plan player = challengePlan(*c, line.options.operatorOn, line.jobs);
    player.traceBetween = line.files.traceBetween;
    // With the operator off, a script named on the command line is neither loaded nor reported.
    if (!line.files.operatorScript.empty() && line.options.operatorOn &&
        !loadScript(line.files.operatorScript, player, error)) {
        return endWith(refused, error);
    }
    Outputs out;
    // This sets pointers in player to the log and trace that out owns, and score() copies them
    // into the baselines' plans. So out must outlive the runs, and score() must come after.
    if (const std::optional<int> status = out.open(line, player, true)) {
        return *status;
    }
    std::vector<Played> played;
    const std::optional<challenge::Result> result = score(*c, player, error, &played);
    // Asked before the result, because an interrupted score() gives no result and no error text to
    // tell.
    if (batch::interruptRequested()) {
        return failInterrupted();
    }
    if (!result) {
        return endWith(failed, error);
    }
    const std::string name = challenge::playerOf(player.options.operatorOn, player.script.name);
    std::fputs(challenge::format(line.format, *c, name, *result).c_str(), reportStream());
    challenge::Scores scores = loadScores();
    // Taken before record(), so that the standing compares the new stars with those kept earlier.
    const int before = scores.best(c->key, name);
    // Stars that cannot be kept are told of but leave the exit status alone.
    if (!scores.record(c->key, name, result->stars, error)) {
        tell(error + "; the stars are not kept");
    } else if (scores.keeps()) {
        tell(c->name + " by " + name + ": " + challenge::standing(result->stars, before));
    }
    const int status = finishFiles(out, played, player.options.seed);
    // A file that could not be finished decides the status first; otherwise goals not met end as
    // failed, though the report was printed.
    return status != succeeded ? status : result->passed() ? succeeded : failed;
}

}  // namespace commands
