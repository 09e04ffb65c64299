/*
 * Returns verify's complaint for the player's step, setting stopped, or a notice when the player
 * ends without an end line, or else nothing.
 */
#include "replay.h"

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

}  // namespace recording
