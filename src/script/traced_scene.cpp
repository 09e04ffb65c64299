/*
 * Rebuilds a scene from one line of trace text, and accepts it only if writing that scene out
 * again gives the same state. TracedScene::read first bounds the text's length and nesting, then
 * parses it and has a SceneReader fill the scene group by group. The reader and its caller share
 * one error string: empty means good, the first failure fills it, and later reads then do nothing
 * but return defaults. Last, the filled scene goes through traceLine, and parting compares the two
 * states, which catches derived fields that disagree and fields the state does not have.
 */
#include "script/traced_scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "base/duration.h"
#include "base/enum_table.h"
#include "model/traffic.h"
#include "script/trace.h"

namespace script {

using nlohmann::json;

namespace {

// How deep a trace's line nests: the line, its state, a list, an entry.
constexpr int deepestNesting = 4;

// Whether `line` nests no deeper than a trace's line, looked at before it is
// parsed: a line of ten thousand brackets is no trace, and parsing it would
// only cost.
bool shallow(const std::string& line) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash skips the character after it, so an escaped quote inside a string does
            // not end the string, and brackets within strings stay uncounted.
            i += c == '\\' ? 1 : 0;
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            // One level of slack beyond the trace's own four: five open brackets pass, and the
            // sixth returns false.
            if (++depth > deepestNesting + 1) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    // Unclosed or mismatched brackets also get here; telling whether the text is JSON is left to
    // the parser.
    return true;
}

// A time of the trace in seconds as the tick it was written from: the trace
// writes every time as a whole tick.
std::int64_t tickOf(double seconds) {
    // Rounds to the nearest tick because the written seconds have lost digits: 0.3333333333 s
    // times 30 is 9.999999999, which must become tick 10, where cutting the fraction off would
    // give 9.
    return std::llround(seconds * ticksPerSecond);
}

// The passenger's place left of the shaft that leaves `walk` seconds to it,
// as the rules keep it (a float): the inverse of waitingView's walk.
float placeFor(double walk) {
    // No walk left gives boardingX exactly. Otherwise the sum is done in double and narrowed once
    // at the end, so the float is rounded only there.
    return walk <= 0 ? layout::boardingX
                     : static_cast<float>(static_cast<double>(layout::boardingX) -
                                          walk * layout::walkSpeed * ticksPerSecond);
}

// A value as JSON text, short enough for a message: over 40 bytes, the first 38 are kept and ".."
// added, which makes 40 again.
std::string shown(const json& value) {
    std::string text = value.dump();
    constexpr std::size_t longest = 40;
    if (text.size() > longest) {
        text.resize(longest - 2);
        text += "..";
    }
    return text;
}

}  // namespace

// Reads the fields a scene is made of, each with its place in the line for
// the first message.
class SceneReader {
  public:
    // The string must be empty when handed in, as any text in it already counts as a failure; read
    // clears it first.
    explicit SceneReader(std::string& error) : error(error) {}

    bool good() const { return error.empty(); }

    // The pointer returned points into `object`, so it holds only as long as the parsed document
    // does. After an earlier failure it is null without `object` being looked at, which lets
    // callers read on without checking after each field.
    const json* field(const json& object, const char* key, const std::string& path) {
        if (!good()) {
            return nullptr;
        }
        if (!object.is_object()) {
            fail(path, "not an object");
            return nullptr;
        }
        const auto found = object.find(key);
        if (found == object.end()) {
            fail(path + "." + key, "missing");
            return nullptr;
        }
        return &*found;
    }

    // Gives `low` on failure, so the caller still holds a value in range. A number written with a
    // fraction, such as 5.0, is refused even when it is whole.
    std::int64_t whole(const json& object, const char* key, const std::string& path,
                       std::int64_t low, std::int64_t high) {
        const json* value = field(object, key, path);
        if (value == nullptr) {
            return low;
        }
        // The parser keeps a literal without a minus sign as unsigned and a negative one as
        // signed, and is_number_integer is true of both, so each kind is read as its own type.
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            const auto n = value->get<std::int64_t>();
            if (n >= low && n <= high) {
                return n;
            }
        } else if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            // Compared as unsigned before the cast: 18446744073709551615 cast first would turn
            // into -1 and could pass for a small number. The test of `high` comes first because a
            // negative one would turn huge in its own cast.
            if (high >= 0 && n <= static_cast<std::uint64_t>(high) &&
                static_cast<std::int64_t>(n) >= low) {
                return static_cast<std::int64_t>(n);
            }
        }
        fail(path + "." + key, shown(*value) + " is not a whole number from " +
                                   std::to_string(low) + " to " + std::to_string(high));
        return low;
    }

    // A floor, or -1 for null where `none` allows it.
    int floor(const json& object, const char* key, const std::string& path, bool none = false) {
        const json* value = field(object, key, path);
        // Where `none` is false, null goes on to whole, which refuses it as not a number.
        if (value != nullptr && none && value->is_null()) {
            return -1;
        }
        return static_cast<int>(whole(object, key, path, 0, layout::topFloor));
    }

    double number(const json& object, const char* key, const std::string& path, double low,
                  double high) {
        const json* value = field(object, key, path);
        if (value == nullptr) {
            return low;
        }
        // Whole numbers are taken too, so 2 and 2.0 read alike here, unlike in whole.
        if (value->is_number()) {
            const auto x = value->get<double>();
            if (std::isfinite(x) && x >= low && x <= high) {
                return x;
            }
        }
        char range[64];
        std::snprintf(range, sizeof range, " is not a number from %.10g to %.10g", low, high);
        fail(path + "." + key, shown(*value) + range);
        return low;
    }

    bool boolean(const json& object, const char* key, const std::string& path) {
        const json* value = field(object, key, path);
        if (value != nullptr && !value->is_boolean()) {
            fail(path + "." + key, shown(*value) + " is not true or false");
            return false;
        }
        // False stands both for a field that reads false and for one that could not be read; only
        // good() tells them apart.
        return value != nullptr && value->get<bool>();
    }

    // The index of the word `value` is among `words`.
    template <std::size_t n>
    std::size_t word(const json& object, const char* key, const std::string& path,
                     const std::array<const char*, n>& words) {
        // Failure gives 0, which is still a valid index for a table that is not empty, so callers
        // index with the result before they check good().
        const json* value = field(object, key, path);
        if (value == nullptr) {
            return 0;
        }
        if (value->is_string()) {
            const auto& text = value->get_ref<const std::string&>();
            const auto found = std::find(words.begin(), words.end(), text);
            if (found != words.end()) {
                return static_cast<std::size_t>(found - words.begin());
            }
        }
        std::string named;
        for (const char* w : words) {
            named += (named.empty() ? "" : ", ") + std::string(w);
        }
        fail(path + "." + key, shown(*value) + " is not one of " + named);
        return 0;
    }

    const json* list(const json& object, const char* key, const std::string& path,
                     std::size_t longest) {
        const json* value = field(object, key, path);
        if (value == nullptr) {
            return nullptr;
        }
        // The length is checked before any entry is read, so an overlong list adds nothing to the
        // scene.
        if (!value->is_array() || value->size() > longest) {
            fail(path + "." + key, "not a list of at most " + std::to_string(longest));
            return nullptr;
        }
        return value;
    }

    // Keeps the first failure only. Later ones may merely follow from the default a failed read
    // returned, and would hide the real cause.
    void fail(const std::string& path, const std::string& reason) {
        if (good()) {
            error = path + ": " + reason;
        }
    }

    void car(const json& state, TracedScene& s) {
        const json* car = field(state, "car", "state");
        if (car == nullptr) {
            return;
        }
        const std::string at = "state.car";
        s.position = static_cast<float>(number(*car, "position", at, 0, layout::topFloor));
        s.floor = floor(*car, "floor", at);
        // Null is allowed here and becomes -1, the scene's value for no floor being served.
        s.serving = floor(*car, "serving", at, true);
        static constexpr std::array<const char*, 3> directions{"up", "down", "none"};
        const std::size_t d = word(*car, "direction", at, directions);
        // Follows the order of `directions` above; the two must change together.
        s.direction = d == 0   ? Model::Direction::up
                      : d == 1 ? Model::Direction::down
                               : Model::Direction::standing;
        // Room for 64 passengers, the same limit as for `alighting` here and for the riding list.
        s.load = static_cast<int>(whole(*car, "load", at, 0, std::int64_t{64} * layout::humanMass));
        const int heading = floor(*car, "heading", at, true);
        // Null leaves the heading at CarView's own default instead of storing -1.
        if (heading >= 0) {
            s.carSeen.heading = heading;
        }
        s.carSeen.standing = boolean(*car, "standing", at);
        // Through the tick and back, to regain the digits the text lost. A time that is no whole
        // tick shifts on the way: 0.34 s is 10.2 ticks, becomes 10, and comes back as 0.3333 s,
        // which the comparison in read then refuses.
        s.carSeen.idleSeconds = secondsOf(tickOf(number(*car, "idle", at, 0, 1e9)));
        s.carSeen.returning = boolean(*car, "returning", at);
        s.carSeen.alighting = static_cast<int>(whole(*car, "alighting", at, 0, 64));
    }

    void calls(const json& state, TracedScene& s) {
        const json* calls = list(state, "calls", "state", layout::floorCount);
        // A failed list is null and skips the loop; a failed entry ends it through good().
        for (std::size_t i = 0; calls != nullptr && i < calls->size() && good(); ++i) {
            const int f = static_cast<int>(whole(*calls, i, "state.calls"));
            // A bad entry comes back as 0 and may match a real floor 0: for [0, 9] the 9 fails,
            // then this finds 0 twice, but fail keeps the message about the 9.
            if (std::find(s.calls.begin(), s.calls.end(), f) != s.calls.end()) {
                fail("state.calls",
                     "floor " + std::to_string(f) + " twice; the stop list holds a floor once");
            }
            s.calls.push_back(f);
        }
    }

    // Entry `i` of the list `items`, a floor.
    std::int64_t whole(const json& items, std::size_t i, const std::string& path) {
        const json& value = items[i];
        if (value.is_number_integer() && !value.is_number_unsigned() &&
            value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= layout::topFloor) {
            return value.get<std::int64_t>();
        }
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= layout::topFloor) {
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
        // Places in messages count from 1, so the entry at index 0 is named state.calls[1].
        fail(path + "[" + std::to_string(i + 1) + "]", shown(value) + " is not a floor 0-5");
        return 0;
    }

    // Needs s.tick already read, since the latest time accepted for a passenger is worked out from
    // it.
    void passengers(const json& state, TracedScene& s) {
        // A time up to the call's, as the trace rounds it: at most half a tick on.
        const double now = secondsOf(s.tick) + 0.5 / ticksPerSecond;
        const json* waiting = list(state, "waiting", "state", layout::maxWaiting);
        for (std::size_t i = 0; waiting != nullptr && i < waiting->size() && good(); ++i) {
            const std::string at = "state.waiting[" + std::to_string(i + 1) + "]";
            const json& w = (*waiting)[i];
            human h;
            h.floor = floor(w, "floor", at);
            h.destination = floor(w, "destination", at);
            h.journey.createdAt = tickOf(number(w, "since", at, 0, now));
            h.journey.number = whole(w, "number", at, 1, std::numeric_limits<std::int32_t>::max());
            // The scene holds a position, not a walking time, so the walk is turned into the place
            // that gives it.
            h.body.setPosition(placeFor(number(w, "walk", at, 0, 3600)), 0);
            s.waitingHumans.push_back(h);
        }
        const json* riding = list(state, "riding", "state", 64);
        for (std::size_t i = 0; riding != nullptr && i < riding->size() && good(); ++i) {
            const std::string at = "state.riding[" + std::to_string(i + 1) + "]";
            const json& r = (*riding)[i];
            human h;
            h.journey.number = whole(r, "number", at, 1, std::numeric_limits<std::int32_t>::max());
            h.floor = floor(r, "floor", at);
            h.destination = floor(r, "destination", at);
            h.journey.createdAt = tickOf(number(r, "since", at, 0, now));
            h.journey.boardedAt = tickOf(number(r, "boarded", at, 0, now));
            s.ridingHumans.push_back(h);
        }
        const json* events = list(state, "events", "state", 100000);
        for (std::size_t i = 0; events != nullptr && i < events->size() && good(); ++i) {
            const std::string at = "state.events[" + std::to_string(i + 1) + "]";
            const json& e = (*events)[i];
            // The words are listed in the order of the enum's values, so the index word returns
            // can be cast straight back to the kind. This relies on the kinds running from 0
            // without gaps.
            std::array<const char*, countOf<Event::Kind>> kinds{};
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                kinds[k] = kindName(static_cast<Event::Kind>(k));
            }
            const auto kind = static_cast<Event::Kind>(word(e, "kind", at, kinds));
            s.eventsSeen.push_back(
                {kind, whole(e, "number", at, 1, std::numeric_limits<std::int32_t>::max())});
        }
    }

    void context(const json& state, TracedScene& s) {
        const json* context = field(state, "context", "state");
        if (context == nullptr) {
            return;
        }
        const std::string at = "state.context";
        std::array<const char*, Traffic::levelCount> patterns{};
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            patterns[i] = Traffic::levels()[i].keyword;
        }
        ContextView& c = s.contextSeen;
        // The keyword comes from the Traffic table, not from the parsed line, which is gone once
        // read returns.
        c.pattern = patterns[word(*context, "pattern", at, patterns)];
        c.rate = number(*context, "rate", at, 0, 1e9);
        const json* period = field(*context, "period", at);
        // Null is kept as 0, which cannot be mistaken for a real period because those start at 1.
        c.period = period == nullptr || period->is_null()
                       ? 0
                       : static_cast<std::size_t>(whole(*context, "period", at, 1, 1000000));
        c.seed = static_cast<std::uint32_t>(
            whole(*context, "seed", at, 0, std::numeric_limits<std::uint32_t>::max()));
        c.run = static_cast<int>(whole(*context, "run", at, 1, 100000));
        // Worked out from the tick, not read from the line, so the tick must be set before this
        // runs.
        c.timeOfDay = timeOfDay(s.tick);
        // Kept on the scene as well, for seed() and run() and for the traceLine call that makes
        // the state again.
        s.runSeed = c.seed;
        s.runNumber = c.run;
    }

  private:
    std::string& error;
};

namespace {

// Where `given` and `made` part, the first place in document order: a
// field of `given` the state has not, or one whose value is not the one
// the rest of the line makes it. Numbers agree within the ten digits the
// trace writes.
std::string fieldOf(const std::string& path, const std::string& key) {
    std::string at = path;
    at += '.';
    at += key;
    return at;
}

std::optional<std::string> parting(const json& given, const json& made, const std::string& path,
                                   std::string& why) {
    if (given.is_number() && made.is_number()) {
        const auto a = given.get<double>();
        const auto b = made.get<double>();
        // The margin is relative for large values and never below 1e-9: 1000 may be off by a
        // millionth, while 0.3333333333 against a third is off by about 3e-11 and agrees. Numbers
        // further apart fall through to the message at the end.
        if (std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)})) {
            return std::nullopt;
        }
    } else if (given.is_object() && made.is_object()) {
        // The given fields are gone through before missing ones are looked for, so at each level
        // an unknown or differing field is reported ahead of a missing one.
        for (const auto& [key, value] : given.items()) {
            const auto found = made.find(key);
            if (found == made.end()) {
                why = "not a field of the state";
                return fieldOf(path, key);
            }
            if (auto at = parting(value, *found, fieldOf(path, key), why)) {
                return at;
            }
        }
        for (const auto& [key, value] : made.items()) {
            if (given.find(key) == given.end()) {
                why = "missing";
                return fieldOf(path, key);
            }
        }
        // Lists of different lengths do not enter here; they are reported as a whole, without an
        // entry's number.
        return std::nullopt;
    } else if (given.is_array() && made.is_array() && given.size() == made.size()) {
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (auto at =
                    parting(given[i], made[i], path + "[" + std::to_string(i + 1) + "]", why)) {
                return at;
            }
        }
        return std::nullopt;
    } else if (given == made) {
        return std::nullopt;
    }
    why = shown(given) + " is not what the rest of the line makes it, " + shown(made) +
          " (it is worked out from them; times are whole ticks, 1/30 s)";
    return path;
}

}  // namespace

// The checks go from cheap to costly: length, nesting, parsing, fields, then the comparison. Each
// failure returns null with `error` set, so a scene that is only partly filled is never handed
// out.
std::unique_ptr<TracedScene> TracedScene::read(const std::string& line, std::string& error) {
    error.clear();
    if (line.size() > maxTracedLine) {
        error = "longer than 1 MiB, not a line of a trace";
        return nullptr;
    }
    if (!shallow(line)) {
        error = "nested deeper than a line of a trace";
        return nullptr;
    }
    // With exceptions turned off, bad text gives a discarded value instead of a throw. `state`
    // points into this object, so it has to live until the comparison is done.
    const json whole = json::parse(line, nullptr, false);
    if (whole.is_discarded()) {
        error = "not a line of JSON";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TracedScene> s(new TracedScene());
    SceneReader read(error);
    const json* state = read.field(whole, "state", "line");
    if (state == nullptr) {
        // Replaces the reader's own message, as a line without a state is most likely not from a
        // trace at all.
        error = "no \"state\": not a line of a trace (docs/operators.md)";
        return nullptr;
    }
    // The tick goes first because passengers and context both work from it.
    s->tick = read.whole(*state, "tick", "state", 0, 2 * longestDuration);
    s->refusedCount = read.whole(*state, "refused", "state", 0, std::int64_t{1} << 40);
    read.car(*state, *s);
    read.calls(*state, *s);
    read.passengers(*state, *s);
    read.context(*state, *s);
    // One check is enough for all the reads above, since nothing after the first failure can clear
    // or replace it.
    if (!read.good()) {
        return nullptr;
    }
    // The fields worked out from others, and any the state has not: the
    // line's state made again from what was read must be the line's.
    const Seen none;
    // Only the "state" of this line is used, so the call number, wake tick and empty lists are
    // fillers. An empty Seen will do for the events, because TracedScene returns the recorded ones
    // whatever it is given.
    const json made =
        json::parse(traceLine({s->runSeed, s->runNumber, 0, s.get(), &none, {}, -1, {}, s->calls}));
    std::string why;
    if (const auto at = parting(*state, made["state"], "state", why)) {
        error = *at + ": " + why;
        return nullptr;
    }
    return s;
}

}  // namespace script
