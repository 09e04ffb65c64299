// A line of a decision trace handed back to a script (--decide): the scene
// read from it is the one the call saw, and a line that is none is told by
// the field at fault.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "sanitizers.h"
#include "script/trace.h"
#include "script/traced_scene.h"
#include "script_fixture.h"

namespace {

using nlohmann::json;

// A trace kept in memory, its lines as written.
struct WrittenLines final : script::TraceSink {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

// Reads every later field, logs them, and asks for a wake worked out from
// the state's times, so that a time read back a hair off would wake at
// another tick; it keeps nothing from call to call.
const char* const everyField = R"(
function decide(s)
  local c = s.car
  local kept = {}
  for _, d in ipairs(s.riders) do
    if d ~= c.serving then kept[#kept + 1] = d end
  end
  for _, w in ipairs(s.waiting) do
    if (w.arrived or w.walk < 0.7) and w.floor ~= c.serving and not c.full then
      kept[#kept + 1] = w.floor
    end
  end
  local r = s.riding[1]
  log(#s.events, c.idle, tostring(c.heading), tostring(c.standing), c.alighting,
      tostring(c.returning), s.context.time, s.context.pattern, s.context.run,
      r and r.boarded or "-", s.waiting[1] and s.waiting[1].number or "-", s.seconds)
  if #kept == 0 then
    return kept, {wake = 0.05 + (s.seconds * 7 + c.idle) % 3}
  end
  return kept
end)";

// The trace of `text` as the operator of a busy run of `seconds`.
std::vector<std::string> traceOf(const std::string& text, int seconds) {
    Scripted s(text);
    WrittenLines trace;
    s.script.traceTo(&trace);
    s.run(seconds * ticksPerSecond);
    EXPECT_FALSE(s.model.userOperatorFailed()) << s.script.error();
    return trace.lines;
}

// Every line of a trace handed back to the script that wrote it, each to a
// fresh load of it as --decide does: the scene read is the call's to the
// last digit the trace writes, and the script presses the same floors, asks
// for the same wake and logs the same lines. The scripts keep nothing from
// call to call (builtin.lua's tables are cleared on every call), so a fresh
// load decides as the one in the run did.
TEST(Decide, EveryLineOfATraceGetsTheSameAnswerBack) {
    for (const std::string name : {"builtin.lua", "nearest.lua", "every field"}) {
        const std::string text = name == std::string("every field") ? everyField : shipped(name);
        const std::vector<std::string> lines = traceOf(text, 90);
        ASSERT_GT(lines.size(), 100u) << name;
        std::size_t woken = 0;
        // Every line; a quarter of them under the sanitizers, which find
        // what they find in a few as well as in all.
        const std::size_t step = addressSanitizer ? 4 : 1;
        for (std::size_t i = 0; i < lines.size(); i += step) {
            const std::string& line = lines[i];
            std::string error;
            const auto scene = script::TracedScene::read(line, error);
            ASSERT_TRUE(scene) << name << ": " << error << "\n" << line;
            const json call = json::parse(line);
            const script::Seen none;
            const json again = json::parse(script::traceLine({scene->seed(),
                                                              scene->run(),
                                                              0,
                                                              scene.get(),
                                                              &none,
                                                              {},
                                                              -1,
                                                              {},
                                                              scene->stopList()}));
            ASSERT_EQ(again["state"], call["state"]) << name << ": the state made again";

            script::Operator fresh("test.lua", text, scene->seed());
            fresh.setRun(scene->run());
            std::vector<int> presses;
            ASSERT_TRUE(fresh.decideOn(*scene, presses)) << fresh.error();
            EXPECT_EQ(json(presses), call["returned"]) << name << " at tick " << call["tick"];
            const std::int64_t wake = fresh.lastDecision().wakeTick;
            if (call["wake"].is_null()) {
                EXPECT_EQ(wake, -1) << name << " at tick " << call["tick"];
            } else {
                // The tick it asked for, as the run's script did.
                ASSERT_GE(wake, 0);
                const auto asked = call["tick"].get<std::int64_t>() +
                                   std::llround(call["wake"].get<double>() * ticksPerSecond);
                EXPECT_EQ(wake, asked) << name << " at tick " << call["tick"];
                ++woken;
            }
            EXPECT_EQ(json(std::vector<std::string>(fresh.logged().begin(), fresh.logged().end())),
                      call["log"])
                << name << " at tick " << call["tick"];
        }
        if (name == std::string("every field")) {
            EXPECT_GT(woken * step, 20u) << "the wakes were asked for and checked";
        }
    }
}

// A script that keeps something from call to call starts afresh, its
// math.random seeded with the run's seed: the call asked of it is its
// first, which for the run's first call is the same call.
TEST(Decide, AScriptStartsAfreshAtTheCallAsked) {
    const std::string counting =
        "local n = 0\nfunction decide(s) n = n + 1 log(n, math.random(1000000)) return {} end";
    const std::vector<std::string> lines = traceOf(counting, 60);
    ASSERT_GT(lines.size(), 3u);
    const std::string first = json::parse(lines.front())["log"][0];
    EXPECT_EQ(first.substr(0, 2), "1\t");
    for (const std::string& line : {lines.front(), lines.back()}) {
        std::string error;
        const auto scene = script::TracedScene::read(line, error);
        ASSERT_TRUE(scene) << error;
        script::Operator fresh("test.lua", counting, scene->seed());
        std::vector<int> presses;
        ASSERT_TRUE(fresh.decideOn(*scene, presses));
        EXPECT_EQ(std::vector<std::string>(fresh.logged().begin(), fresh.logged().end()),
                  std::vector<std::string>{first});
    }
    EXPECT_NE(json::parse(lines.back())["log"][0], first) << "the run's last call counted on";
}

// A line that is not one a trace writes: the first field at fault named,
// with why, and no scene.
TEST(Decide, ALineThatIsNoneIsToldByItsField) {
    const std::vector<std::string> lines = traceOf(shipped("builtin.lua"), 120);
    // A line with somebody waiting and somebody riding, to edit.
    json base;
    for (const std::string& line : lines) {
        const json call = json::parse(line);
        if (!call["state"]["waiting"].empty() && !call["state"]["riding"].empty()) {
            base = call;
            break;
        }
    }
    ASSERT_FALSE(base.is_null());
    const auto edited = [&base](const std::function<void(json&)>& edit) {
        json line = base;
        edit(line["state"]);
        return line.dump();
    };
    const bool movingBase = base["state"]["car"]["moving"].get<bool>();
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"not json", "not a line of JSON"},
        {"{\"state\": {\"tick\": 1}", "not a line of JSON"},
        {"{\"state\": \"a\u0001b\"}", "not a line of JSON"},  // a raw control character
        {"[1, 2]", "no \"state\": not a line of a trace (docs/operators.md)"},
        {"{}", "no \"state\": not a line of a trace (docs/operators.md)"},
        {deep, "nested deeper than a line of a trace"},
        {"{\"state\": " + std::string(1u << 20, ' ') + "}",
         "longer than 1 MiB, not a line of a trace"},
        // A line of 1 MiB exactly is read, and then found no JSON.
        {"{\"state\": " + std::string((1u << 20) - 11, ' ') + "}", "not a line of JSON"},
        {edited([](json& s) { s.erase("car"); }), "state.car: missing"},
        {edited([](json& s) { s["tick"] = "815"; }),
         "state.tick: \"815\" is not a whole number from 0 to 1892160000"},
        {edited([](json& s) { s["tick"] = 1e300; }),
         "state.tick: 1e+300 is not a whole number from 0 to 1892160000"},
        {edited([](json& s) { s["tick"] = 18446744073709551615u; }),
         "state.tick: 18446744073709551615 is not a whole number from 0 to 1892160000"},
        {edited([](json& s) { s["car"]["direction"] = "sideways"; }),
         "state.car.direction: \"sideways\" is not one of up, down, none"},
        {edited([](json& s) { s["car"]["position"] = -0.5; }),
         "state.car.position: -0.5 is not a number from 0 to 5"},
        {edited([](json& s) { s["car"]["standing"] = 1; }),
         "state.car.standing: 1 is not true or false"},
        // moving and standing both turned, each the other's opposite still:
        // the direction says which the car does.
        {edited([](json& s) {
             s["car"]["moving"] = !s["car"]["moving"].get<bool>();
             s["car"]["standing"] = !s["car"]["standing"].get<bool>();
         }),
         std::string("state.car.moving: ") + (movingBase ? "false" : "true") +
             " is not what the rest of the line makes it, " + (movingBase ? "true" : "false") +
             " (it is worked out from them; times are whole ticks, 1/30 s)"},
        {edited([](json& s) { s["waiting"][0]["floor"] = 9; }),
         "state.waiting[1].floor: 9 is not a whole number from 0 to 5"},
        {edited([](json& s) { s["calls"] = json::parse("[2, 2]"); }),
         "state.calls: floor 2 twice; the stop list holds a floor once"},
        {edited([](json& s) { s["calls"] = json::array({1.5}); }),
         "state.calls[1]: 1.5 is not a floor 0-5"},
        {edited([](json& s) {
             s["waiting"] = json::array();
             s["waiting"][20] = {};
         }),
         "state.waiting: not a list of at most 20"},
        {edited([](json& s) { s["context"]["pattern"] = "\u0007busy"; }),
         "state.context.pattern: \"\\u0007busy\" is not one of off, light, busy, up-peak, "
         "down-peak, lunch, interfloor"},
        {edited([](json& s) { s["riding"][0]["number"] = json::object(); }),
         "state.riding[1].number: {} is not a whole number from 1 to 2147483647"},
        {edited([](json& s) { s["events"] = json::parse(R"([{"kind": "left", "number": 1}])"); }),
         "state.events[1].kind: \"left\" is not one of appeared, boarded, alighted, refused"},
        // Fields the state has not, and those worked out from others.
        {edited([](json& s) { s["car"]["colour"] = "red"; }),
         "state.car.colour: not a field of the state"},
        {edited([](json& s) { s["car"].erase("free"); }), "state.car.free: missing"},
        {edited([](json& s) { s["car"]["free"] = 0; }),
         "state.car.free: 0 is not what the rest of the line makes it, " +
             base["state"]["car"]["free"].dump() +
             " (it is worked out from them; times are whole ticks, 1/30 s)"},
        {edited([](json& s) { s["riders"] = json::array(); }),
         "state.riders: [] is not what the rest of the line makes it, " +
             base["state"]["riders"].dump() +
             " (it is worked out from them; times are whole ticks, 1/30 s)"},
        {edited([](json& s) { s["constants"]["capacity"] = 9; }),
         "state.constants.capacity: 9 is not what the rest of the line makes it, 8 (it is "
         "worked out from them; times are whole ticks, 1/30 s)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(script::TracedScene::read(c.line, error)) << c.line.substr(0, 200);
        EXPECT_EQ(error, c.error) << c.line.substr(0, 200);
    }
    std::string error;
    EXPECT_TRUE(script::TracedScene::read(base.dump(), error)) << error << " (the line unedited)";
}

}  // namespace
