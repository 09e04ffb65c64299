/*
 * A replay calls operate, next and check in turn around the model's own step, and both methods
 * here look things up by the player's count of steps played, so a script or checksum kept for step
 * n is met after n steps have run.
 */
#include "recording/replay.h"

namespace recording {

std::optional<std::string> Replay::check(const Model& model) {
    if (const auto why = verify(recording, player.step(), model)) {
        stopped = true;
        return name + ": " + *why;
    }
    if (player.done() && !recording.complete) {
        return name + ": the end line is missing; replayed up to frame step " +
               std::to_string(player.step()) + ", where the file stops";
    }
    return std::nullopt;
}

std::optional<std::string> Replay::operate(Model& model) {
    const auto loaded = recording.scripts.find(player.step());
    if (loaded != recording.scripts.end()) {
        auto fresh = std::make_unique<script::Operator>(loaded->second.name, loaded->second.text,
                                                        model.traffic().seed());
        // The model is given the new operator before the assignment below destroys the old one, so
        // it does not keep a pointer to a freed script.
        model.useOperator(fresh.get());
        script = std::move(fresh);
        failureTold = false;
        if (!script->loaded()) {
            model.failUserOperator();
        }
    }
    // The flag lets one script's failure be counted and told once, however many steps follow; a
    // newly loaded script clears it.
    if (script && !failureTold && !script->error().empty()) {
        failureTold = true;
        ++failures;
        return script->error();
    }
    return std::nullopt;
}

}  // namespace recording
