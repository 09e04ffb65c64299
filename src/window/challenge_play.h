#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "challenge/challenge.h"
#include "model/frame_input.h"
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

    // What the model tells of its passengers, counted up to the challenge's
    // end to the tick, as a batch run ends there, whatever the speed.
    PassengerObserver& observer() { return gate; }
    const challenge::Challenge& challenge() const { return c; }

    // Before each frame step, live or replayed: the step's input as the
    // model is to take it, and is recorded; `paused` is the clock's.
    FrameInput before(FrameInput frame, bool paused);
    // After each frame step: `script` is the script operating (empty for
    // the built-in one or none). Returns what the user is told when it
    // ended in this step.
    std::optional<std::string> after(const Model& model, const std::string& script);
    bool over() const { return result.has_value(); }
    const challenge::Result* outcome() const { return result ? &*result : nullptr; }
    const ChallengeCard& card() const { return shown; }

  private:
    // Passes on what comes before the end: ticks up to the duration's, or up
    // to the tick of the last delivery asked for.
    class Gate final : public PassengerObserver {
      public:
        Gate(report::Tally& to, const challenge::Challenge& c) : to(to), c(c) {}
        void created(const human& passenger, std::int64_t now) override;
        void refused(const human& passenger, std::int64_t now) override;
        void alighted(const human& passenger, std::int64_t now) override;
        // The ticks the challenge ran: to its end, or so far.
        std::int64_t ran(std::int64_t ticks) const;
        // Its time, as a batch run's: to the tick of the last delivery asked
        // for, not the tick after it.
        std::int64_t took(std::int64_t ticks) const {
            return lastTick >= 0 ? lastTick : ran(ticks);
        }
        bool over(std::int64_t ticks) const { return lastTick >= 0 || ticks >= c.durationTicks; }

      private:
        bool counts(std::int64_t now) const {
            return now < c.durationTicks && (lastTick < 0 || now <= lastTick);
        }
        report::Tally& to;
        const challenge::Challenge& c;
        std::int64_t lastTick = -1;  // of the last delivery asked for
    };

    const challenge::Result& finish(const Model& model, const std::string& script);
    void refresh(const Model& model);

    challenge::Challenge c;
    bool replayed;
    report::Tally counted;
    Gate gate{counted, c};
    bool builtinUsed = false;
    std::int64_t lastSeen = 0;  // the tick the figures were last shown at
    std::int64_t stepsSeen = 0;
    bool clickHeld = false;  // the press that hid a box was still down at the last step's end
    bool wasDown = false;    // the button at the last step's end
    std::optional<challenge::Result> result;
    ChallengeCard shown;
};
