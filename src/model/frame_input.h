#pragma once

#include "base/enum_table.h"

#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>

// The keys the program knows, in its own names, so that the rules and a
// recording do not depend on a library's key codes. Any other key is `other`:
// taken, and doing nothing.
enum class Key : std::uint8_t {
    other,
    space,
    n,
    speed1,  // 1 on the main row or the keypad
    speed2,
    speed3,
    speed4,
    t,
    a,
    s,
    h,
    f1,
    r,     // reloads the operator's script
    d,     // shows and hides the operator's panel
    g,     // while paused: runs to the operator's next decision
    count  // not a key: how many there are
};
constexpr std::size_t keyCount = static_cast<std::size_t>(Key::count);

// Each key's name in a recording, in the order above. A new key goes last,
// with a name of its own, so that the recorded names of the others stay.
constexpr auto keyNames = tableOf<keyCount, const char*>(
    {"other", "space", "n", "1", "2", "3", "4", "t", "a", "s", "h", "f1", "r", "d", "g"});

// Everything one frame step reads from the outside world, read once when the
// step starts: the pointer relative to the window, the left button, Escape,
// the focus, and the one event that matters (a close request or a key press).
struct FrameInput {
    enum class Event : std::uint8_t { none, closed, key };

    sf::Vector2i pointer{-50, -50};  // outside the window
    // The left button as the step's first read of it sees it, and as every
    // later read does: a quick click may be released between the two.
    bool leftFirst = false;
    bool leftLater = false;
    bool escape = false;
    bool focus = true;
    Event event = Event::none;
    Key key = Key::other;  // with Event::key
    // The ticks the step ran, where the window cut it short of what the
    // clock gave it because a script's calls took long (TickGate); -1: as
    // the clock says. A recording keeps it, so that a replay runs as many.
    int tickLimit = -1;
};

// Whether a frame step may run one more tick: the window stops a step whose
// ticks took too long to answer its user in time.
class TickGate {
  public:
    TickGate() = default;
    TickGate(const TickGate&) = delete;
    TickGate& operator=(const TickGate&) = delete;
    virtual ~TickGate() = default;
    virtual bool more() = 0;
};
