#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "challenge/challenge.h"
#include "model/model.h"
#include "report/tally.h"
#include "view/overlay.h"

// A challenge played in the window: the session's passengers tallied as a
// batch run's are, its end (the time, or the number delivered), and then its
// goals judged against the operators they name, run on the same seed.
class ChallengePlay {
  public:
    // `replayed`: the session is a recording's, whose stars are not kept again.
    ChallengePlay(challenge::Challenge played, bool replayed);
    ChallengePlay(const ChallengePlay&) = delete;
    ChallengePlay& operator=(const ChallengePlay&) = delete;

    report::Tally& tally() { return counted; }
    const challenge::Challenge& challenge() const { return c; }

    // After each frame step: `input` was the step's, `script` the script
    // operating (empty for the built-in one or none). Returns what the user
    // is told when it ended in this step.
    std::optional<std::string> after(const Model& model, const FrameInput& input,
                                     const std::string& script);
    bool over() const { return result.has_value(); }
    const challenge::Result* outcome() const { return result ? &*result : nullptr; }
    const ChallengeCard& card() const { return shown; }

  private:
    void finish(const Model& model, const std::string& script);
    void refresh(const Model& model);

    challenge::Challenge c;
    bool replayed;
    report::Tally counted;
    bool builtinUsed = false;
    std::int64_t endTick = 0;
    std::optional<challenge::Result> result;
    ChallengeCard shown;
};
