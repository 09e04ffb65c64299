/*
 * Runs a challenge alongside the window's session and judges it at its end. Around each step of
 * the model, before() may change the input for the sake of the box on the screen, and after()
 * brings the tally up to date and looks for the end. During the step the model reports passengers
 * to the gate, which passes on to the tally only what falls within the challenge. At the end
 * finish() runs the operators the goals name, judges the goals, fills the card the window draws
 * and keeps the stars; after that the result stays as it is.
 */
#include "window/challenge_play.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "base/terminal.h"
#include "batch/batch.h"
#include "challenge/scores.h"
#include "report/report.h"
#include "script/script_operator.h"

namespace {

// The figures of one run that stands as the challenge's.
challenge::Figures figuresOf(const report::RunFigures& run, std::int64_t ticks) {
    // One run goes in as lists of length one, the form challenge::figuresOf takes.
    return challenge::figuresOf({run}, {secondsOf(ticks)});
}

// The run of a baseline on the challenge's first seed, as a batch makes it.
std::optional<challenge::Figures> baselineRun(const challenge::Challenge& c,
                                              challenge::Baseline baseline, std::string& error) {
    batch::Plan plan;
    plan.options = c.options;
    // The baseline has to operate even when the challenge's own options leave the operator off for
    // the player.
    plan.options.operatorOn = true;
    plan.durationTicks = c.durationTicks;
    plan.untilDelivered = c.untilDelivered;
    if (baseline != challenge::Baseline::builtin) {
        const std::string path = challenge::shippedScript(challenge::keywordOf(baseline));
        const std::optional<std::string> text =
            path.empty() ? std::nullopt : script::readScript(path, error);
        if (!text) {
            // An empty path means that no script was looked for, so the message is made here;
            // otherwise readScript's own error is kept.
            error = path.empty() ? std::string("no shipped ") + challenge::keywordOf(baseline) +
                                       ".lua to measure the goals by"
                                 : error;
            return std::nullopt;
        }
        plan.script = {path, *text};
    }
    const batch::Run run = batch::runOne(plan, 0);
    if (!run.error.empty()) {
        error = run.error;
        return std::nullopt;
    }
    return figuresOf(run.figures, run.took());
}

// What `--batch --challenge` takes for the challenge in `file`: a shipped
// one's name, else the file as named.
std::string batchNameOf(const std::string& file) {
    const std::filesystem::path path(file);
    const std::string shipped = challenge::shippedDirectory();
    std::error_code failed;
    // The directories are compared as places on the disk, not as spellings, so a relative path to
    // the shipped one matches too, and "up.challenge" there becomes "up". The error_code form
    // returns false instead of throwing, for example for a bare file name, whose parent path is
    // empty.
    if (!shipped.empty() && path.extension() == ".challenge" &&
        std::filesystem::equivalent(path.parent_path(), shipped, failed)) {
        return path.stem().string();
    }
    return file;
}

ChallengeCard::Goal::Compare shownAs(challenge::Goal::Compare compare) {
    using C = ChallengeCard::Goal::Compare;
    switch (compare) {
        case challenge::Goal::Compare::atMost:
            return C::atMost;
        case challenge::Goal::Compare::below:
            return C::below;
        case challenge::Goal::Compare::atLeast:
            return C::atLeast;
        case challenge::Goal::Compare::above:
            return C::above;
        case challenge::Goal::Compare::beats:
            // Leaving the switch here gives the function a return after it for this case, without
            // a default that would keep the compiler from warning about a new enumerator.
            break;
    }
    return C::beats;
}

}  // namespace

void ChallengePlay::Gate::created(const human& passenger, std::int64_t now) {
    if (counts(now)) {
        to.created(passenger, now);
    }
}

void ChallengePlay::Gate::refused(const human& passenger, std::int64_t now) {
    if (counts(now)) {
        to.refused(passenger, now);
    }
}

void ChallengePlay::Gate::alighted(const human& passenger, std::int64_t now) {
    if (!counts(now)) {
        return;
    }
    // The tally is told first, so that the count tested below includes this passenger. With 20
    // asked for and the 20th alighting at tick 900, lastTick becomes 900: others alighting in tick
    // 900 still count, those in 901 do not.
    to.alighted(passenger, now);
    if (c.untilDelivered > 0 && lastTick < 0 && to.delivered() >= c.untilDelivered) {
        lastTick = now;
    }
}

std::int64_t ChallengePlay::Gate::ran(std::int64_t ticks) const {
    // Ticks are numbered from zero, so a last delivery in tick 900 means 901 ticks ran, while
    // took() gives 900. Without such a delivery the duration is the cap: a step that reaches 6003
    // of 6000 gives 6000.
    return std::min(ticks, lastTick >= 0 ? lastTick + 1 : c.durationTicks);
}

// The parameter is moved from, so the body reads c. The gate holds references to c and counted,
// which therefore have to be declared before it.
ChallengePlay::ChallengePlay(challenge::Challenge played, bool replayed)
    : c(std::move(played)), replayed(replayed) {
    shown.name = c.name;
    shown.about = c.about;
    shown.boxShown = true;
    shown.mostStars = c.mostStars();
    shown.capTicks = c.durationTicks;
    shown.endsEarly = c.untilDelivered > 0;
    shown.seed = c.options.seed;
    shown.runs = c.runs;
    shown.batchName = batchNameOf(c.file);
    // Only the number of names is checked here; their order has to follow the enum, because
    // goal.against below is an index into them.
    static_assert(challenge::baselineCount == std::tuple_size_v<decltype(Words::operators)>,
                  "the window names every operator a goal may beat");
    for (const challenge::Goal& g : c.goals) {
        ChallengeCard::Goal goal;
        goal.stars = g.stars;
        goal.figure = g.figure;
        goal.compare = shownAs(g.compare);
        goal.bound = g.value;
        goal.against = static_cast<std::size_t>(g.baseline);
        // The card keeps the goals in the challenge's order, and finish() relies on this when it
        // pairs them with the results by index.
        shown.goals.push_back(goal);
    }
}

// While a box is shown every click and key is the box's: the first that
// comes hides it and does nothing else, and its button is the box's until it
// is up again. The goals' box holds the game, paused, from the first step
// until it is hidden: the step that pauses and the one that hides it press
// Space, so that a recording keeps both and every replay of it, the batch's
// too, runs the same. Given a step it made, it gives the same step back.
FrameInput ChallengePlay::before(FrameInput frame, bool paused) {
    const bool first = stepsSeen++ == 0;
    // A button held from before the box came is no click on it.
    const bool pressed =
        frame.event == FrameInput::Event::key || (frame.focus && frame.leftFirst && !wasDown);
    // Taken from the input as it came, before the button is cleared below; otherwise a button
    // still held would look like a new click at the next step.
    wasDown = frame.focus && frame.leftLater;
    bool swallowed = clickHeld && frame.leftFirst;
    clickHeld = swallowed && frame.leftLater;
    // A request to close the window goes through untouched, even with a box shown.
    if (shown.boxShown && frame.event != FrameInput::Event::closed && (first || pressed)) {
        frame.event = FrameInput::Event::key;
        if (first) {
            // Space toggles the pause, so it is sent only when the clock runs; on a clock already
            // paused it would start the game behind the box.
            frame.key = paused ? Key::other : Key::space;
        } else {
            shown.boxShown = false;
            // Hiding the goals' box sends Space to resume the game. The box of results did not
            // pause anything, so hiding it leaves the clock alone.
            frame.key = !shown.over && paused ? Key::space : Key::other;
        }
        swallowed = true;
        clickHeld = frame.leftLater;
    }
    if (swallowed) {
        frame.leftFirst = false;
        frame.leftLater = false;
    }
    return frame;
}

std::optional<std::string> ChallengePlay::after(const Model& model, const std::string& script) {
    // At high speed a step can run past the challenge's end; gate.ran() keeps the tally's time
    // from going beyond it.
    counted.advance(gate.ran(model.ticks()), static_cast<std::int64_t>(model.waiting().size()));
    if (result) {
        return std::nullopt;
    }
    // Once true it stays true, so the built-in operator is still named as the player if it was
    // switched off before the end.
    builtinUsed = builtinUsed || (model.operatorOn() && script.empty());
    const bool ended = gate.over(model.ticks());
    shown.ticksRun = gate.ran(model.ticks());
    if (!ended) {
        // The figures once a second: enough to watch, and cheap.
        if (model.ticks() / ticksPerSecond != lastSeen / ticksPerSecond) {
            refresh(model);
        }
        lastSeen = model.ticks();
        return std::nullopt;
    }
    // This has to come before the message is put together, because it sets the player and the
    // earlier best that the message reads.
    const challenge::Result& r = finish(model, script);
    return "challenge " + c.name + " over: " + (r.passed() ? "passed, " : "failed, ") +
           std::to_string(r.stars) + " of " + std::to_string(c.mostStars()) + " stars, " +
           (shown.player.empty() ? "played by hand" : "played by " + shown.player) +
           (shown.bestBefore >= 0 ? "; " + challenge::standing(r.stars, shown.bestBefore) : "");
}

void ChallengePlay::refresh(const Model& model) {
    const challenge::Figures now =
        figuresOf(report::measureRun(counted, report::atEndOf(model)), gate.took(model.ticks()));
    for (ChallengeCard::Goal& g : shown.goals) {
        const auto found = now.find(g.figure);
        // A figure that is missing or not yet known is marked so, and its value is set to 0
        // instead of keeping an old one.
        g.known = found != now.end() && report::known(found->second);
        g.value = g.known ? found->second : 0;
    }
}

const challenge::Result& ChallengePlay::finish(const Model& model, const std::string& script) {
    const challenge::Figures ours =
        figuresOf(report::measureRun(counted, report::atEndOf(model)), gate.took(model.ticks()));
    std::map<challenge::Baseline, challenge::Figures> theirs;
    std::string error;
    // Each baseline runs at most once, however many goals name it, and the window waits meanwhile.
    // One that fails is told and left out of the comparison.
    for (std::size_t b = 0; b < challenge::baselineCount; ++b) {
        const auto baseline = static_cast<challenge::Baseline>(b);
        if (c.needs(baseline)) {
            if (auto figures = baselineRun(c, baseline, error)) {
                theirs[baseline] = *figures;
            } else {
                tell(error);
            }
        }
    }
    // Filling result makes over() true and stops later calls of after() early, so this runs once
    // and the reference returned stays valid.
    const challenge::Result& judged = result.emplace(challenge::judge(c, ours, theirs));
    shown.over = true;
    shown.boxShown = true;
    shown.ticksRun = gate.ran(model.ticks());
    shown.stars = judged.stars;
    // A script at work in the last step gives its name; failing that, the built-in operator if it
    // was ever used. An empty name means play by hand.
    shown.player = !script.empty() ? script::scriptLabel(script) : builtinUsed ? "builtin" : "";
    for (std::size_t i = 0; i < shown.goals.size(); ++i) {
        const challenge::GoalResult& r = judged.goals[i];
        ChallengeCard::Goal& g = shown.goals[i];
        g.known = report::known(r.value);
        g.value = g.known ? r.value : 0;
        g.met = r.met;
        g.missedKnown = report::known(r.missedBy);
        g.missedBy = g.missedKnown ? r.missedBy : 0;
    }
    if (!replayed) {
        std::string told;
        challenge::Scores scores = challenge::Scores::load(challenge::scoresPath(), told);
        if (!told.empty()) {
            tell(told);
        }
        const std::string player = shown.player.empty() ? "by hand" : shown.player;
        // The earlier best is read before the new stars are recorded, or they could be taken for
        // it. It reaches the card only if recording succeeded and the scores are kept.
        const int best = scores.best(c.key, player);
        if (!scores.record(c.key, player, judged.stars, error)) {
            tell(error + "; the stars are not kept");
        } else if (scores.keeps()) {
            shown.bestBefore = best;
        }
    }
    return judged;
}
