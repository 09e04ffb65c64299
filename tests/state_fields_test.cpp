// Every field of an operator script's state and of the decision trace, held
// to values worked out by hand from small scenes: a passenger added at a
// known tick, a car placed at a known floor with known riders. The script
// and the trace take most fields from the same functions, so holding the one
// to the other would pass a field that both get wrong. And the limits of
// what a script may log and print, at their edges.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model_probe.h"
#include "script/fields.h"
#include "script/script_operator.h"
#include "script/traced_scene.h"
#include "script_fixture.h"

namespace {

using nlohmann::json;

// Writes what the script sees of every field as JSON, with a float's point
// kept ("1.0"), so that a float and an integer differ; in pieces of 900
// bytes, which print() keeps whole.
const char* const dumper = R"(
local function encode(v)
  local kind = math.type(v)
  if kind == "integer" then return string.format("%d", v) end
  if kind == "float" then
    local text = string.format("%.17g", v)
    if not text:find("[.e]") then text = text .. ".0" end
    return text
  end
  if v == nil then return "null" end
  if type(v) == "boolean" then return tostring(v) end
  if type(v) == "string" then return '"' .. v .. '"' end
  error("a field of type " .. type(v))
end
local function object(t, keys)
  local parts = {}
  for i, k in ipairs(keys) do parts[i] = '"' .. k .. '":' .. encode(t[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
local function list(t, each)
  local parts = {}
  for i, v in ipairs(t) do parts[i] = each(v) end
  return "[" .. table.concat(parts, ",") .. "]"
end
local carKeys = {"position", "floor", "serving", "moving", "direction", "load", "free", "full",
                 "heading", "standing", "idle", "returning", "alighting"}
local waitingKeys = {"floor", "destination", "since", "waited", "number", "arrived", "walk"}
local ridingKeys = {"number", "floor", "destination", "since", "boarded"}
local contextKeys = {"pattern", "rate", "period", "seed", "run", "time"}
local constantKeys = {"ticks", "floor", "walk", "pace", "capacity", "limit", "idle"}
local function waiting(p) return object(p, waitingKeys) end
local function riding(r) return object(r, ridingKeys) end
local function event(e) return object(e, {"kind", "number"}) end
function dump(s)
  local text = '{"tick":' .. encode(s.tick) .. ',"seconds":' .. encode(s.seconds) ..
    ',"refused":' .. encode(s.refused) .. ',"car":' .. object(s.car, carKeys) ..
    ',"calls":' .. list(s.calls, encode) .. ',"riders":' .. list(s.riders, encode) ..
    ',"waiting":' .. list(s.waiting, waiting) .. ',"riding":' .. list(s.riding, riding) ..
    ',"context":' .. object(s.context, contextKeys) ..
    ',"constants":' .. object(s.constants, constantKeys) ..
    ',"events":' .. list(s.events, event) .. '}'
  for at = 1, #text, 900 do print(text:sub(at, at + 899)) end
end
)";

// The rules' constants from src/base/layout.h: a storey of 100 px at 4 px
// a tick is 25 ticks, the walk of 440 px to the shaft at 10 px a tick 44,
// the pace 10 ticks, 560 kg full at 70 a rider, 20 waiting, the idle
// return after 150 ticks; 30 ticks a second.
const json constants = {{"ticks", 30},       {"floor", 25.0 / 30}, {"walk", 44.0 / 30},
                        {"pace", 10.0 / 30}, {"capacity", 8},      {"limit", 20},
                        {"idle", 5.0}};

// An empty car standing at floor 0 at the start of a run, with nobody about.
json startOfRun() {
    return {{"tick", 0},
            {"seconds", 0.0},
            {"refused", 0},
            {"car",
             {{"position", 0.0},
              {"floor", 0},
              {"serving", 0},
              {"moving", false},
              {"direction", "none"},
              {"load", 0},
              {"free", 8},
              {"full", false},
              {"heading", nullptr},
              {"standing", true},
              {"idle", 0.0},
              {"returning", false},
              {"alighting", 0}}},
            {"calls", json::array()},
            {"riders", json::array()},
            {"waiting", json::array()},
            {"riding", json::array()},
            {"context",
             {{"pattern", "off"},
              {"rate", 0.0},
              {"period", nullptr},
              {"seed", 7},
              {"run", 1},
              {"time", 0.0}}},
            {"constants", constants},
            {"events", json::array()}};
}

// `base` with the fields of `changes` put in, object by object (a null
// stays a null, as the field's value).
json with(json base, const json& changes) {
    for (const auto& [key, value] : changes.items()) {
        if (value.is_object() && base.contains(key) && base[key].is_object()) {
            base[key] = with(base[key], value);
        } else {
            base[key] = value;
        }
    }
    return base;
}

// `got` holds exactly the fields of `want`, each of the same value; where
// `typed`, an integer is not a float (the trace's JSON writes 1.0 as 1).
void expectSame(const json& want, const json& got, bool typed, const std::string& at) {
    if (want.is_object()) {
        ASSERT_TRUE(got.is_object()) << at << ": " << got.dump();
        for (const auto& [key, value] : want.items()) {
            if (!got.contains(key)) {
                ADD_FAILURE() << at << "." << key << " is missing";
            } else {
                expectSame(value, got[key], typed, at + "." + key);
            }
        }
        for (const auto& [key, value] : got.items()) {
            EXPECT_TRUE(want.contains(key)) << at << "." << key << " is not a field: " << value;
        }
    } else if (want.is_array()) {
        ASSERT_TRUE(got.is_array()) << at << ": " << got.dump();
        ASSERT_EQ(got.size(), want.size()) << at << ": " << got.dump();
        for (std::size_t i = 0; i < want.size(); ++i) {
            expectSame(want[i], got[i], typed, at + "[" + std::to_string(i + 1) + "]");
        }
    } else if (want.is_number()) {
        ASSERT_TRUE(got.is_number()) << at << ": " << got.dump();
        EXPECT_NEAR(got.get<double>(), want.get<double>(), 1e-6) << at;
        if (typed) {
            EXPECT_EQ(got.is_number_integer(), want.is_number_integer())
                << at << ": " << got.dump() << " where " << want.dump() << " is due";
        }
    } else {
        EXPECT_EQ(got, want) << at;
    }
}

// A call as the trace wrote it, and the state as the script wrote it.
struct Call {
    json traced;
    json seen;
};

// A script that dumps its state, on a model stepped tick by tick, every
// call kept from both sides.
struct Watched : script::TraceSink {
    Scripted s;
    std::vector<Call> calls;

    Watched(const std::string& decide, const Options& options)
        : s(std::string(dumper) + decide, {}, options) {
        s.script.traceTo(this);
    }
    void line(const std::string& text) override { calls.push_back({json::parse(text), {}}); }
    void step() {
        const std::size_t before = calls.size();
        s.model.step(FrameInput{});
        std::string printed;
        for (const std::string& piece : s.script.takePrinted()) {
            printed += piece;
        }
        ASSERT_FALSE(s.model.userOperatorFailed()) << s.script.error();
        if (calls.size() > before) {
            ASSERT_EQ(calls.size(), before + 1);
            calls.back().seen = json::parse(printed);
        }
    }
    void runTo(std::int64_t tick) {
        while (s.model.ticks() < tick && !testing::Test::HasFatalFailure()) {
            step();
        }
    }
    // Both sides of the call at `tick` hold `state`.
    void expectState(std::int64_t tick, const json& state) const {
        const Call* call = at(tick);
        ASSERT_NE(call, nullptr) << "no call at tick " << tick;
        expectSame(state, call->seen, true, "script's state at tick " + std::to_string(tick));
        expectSame(state, call->traced["state"], false,
                   "trace's state at tick " + std::to_string(tick));
    }
    const Call* at(std::int64_t tick) const {
        for (const Call& c : calls) {
            if (c.traced["tick"] == tick) {
                return &c;
            }
        }
        return nullptr;
    }
};

Options offWith(std::vector<Arrival> arrivals) {
    Options options = Scripted::optionsOf(Traffic::Level::off);
    options.arrivals = std::make_shared<const std::vector<Arrival>>(std::move(arrivals));
    return options;
}

// The first script of the docs, with a wake-up asked for once the car is
// empty: the floors of the riders and of the waiting, but the one served.
const char* const presser = R"(
local asked = false
function decide(s)
  dump(s)
  local kept = {}
  for _, f in ipairs(s.riders) do if f ~= s.car.serving then kept[#kept + 1] = f end end
  for _, p in ipairs(s.waiting) do
    if p.floor ~= s.car.serving then kept[#kept + 1] = p.floor end
  end
  if s.tick > 0 and #s.riders == 0 and #s.waiting == 0 and not asked then
    asked = true
    return kept, {wake = 3}
  end
  return kept
end)";

// One passenger from floor 2 to floor 4, added at tick 30, carried by the
// script: each call it is made, on both sides, with every field.
TEST(StateFields, OnePassengersJourneyCallByCall) {
    Watched w(presser, offWith({{30, 2, 4}}));
    w.runTo(400);
    const json start = startOfRun();
    // Tick 30: it appears at x 0 of floor 2; the car has stood 30 ticks.
    // Its walk to the shaft is 440 px at 10 a tick: 44 ticks.
    const json appeared = with(start, {{"tick", 30},
                                       {"seconds", 1.0},
                                       {"car", {{"idle", 1.0}}},
                                       {"waiting",
                                        {{{"floor", 2},
                                          {"destination", 4},
                                          {"since", 1.0},
                                          {"waited", 0.0},
                                          {"number", 1},
                                          {"arrived", false},
                                          {"walk", 44.0 / 30}}}},
                                       {"context", {{"time", 1.0}}},
                                       {"events", {{{"kind", "appeared"}, {"number", 1}}}}});
    // Tick 31: the car, called to 2, is 4 px up, off the floor it served;
    // the walker 10 px on.
    const json left = with(appeared, {{"tick", 31},
                                      {"seconds", 31.0 / 30},
                                      {"car",
                                       {{"position", 0.04},
                                        {"serving", nullptr},
                                        {"moving", true},
                                        {"direction", "up"},
                                        {"heading", 2},
                                        {"standing", false},
                                        {"idle", 0.0}}},
                                      {"calls", {2}},
                                      {"waiting",
                                       {{{"floor", 2},
                                         {"destination", 4},
                                         {"since", 1.0},
                                         {"waited", 1.0 / 30},
                                         {"number", 1},
                                         {"arrived", false},
                                         {"walk", 43.0 / 30}}}},
                                      {"context", {{"time", 31.0 / 30}}},
                                      {"events", json::array()}});
    // Tick 80: 200 px up took 50 ticks; floor 2 left the stop list at tick
    // 79 and is served, and the car stands there: nothing sends it on. The
    // passenger reached the shaft at tick 74.
    const json reached = with(left, {{"tick", 80},
                                     {"seconds", 80.0 / 30},
                                     {"car",
                                      {{"position", 2.0},
                                       {"floor", 2},
                                       {"serving", 2},
                                       {"moving", false},
                                       {"direction", "none"},
                                       {"heading", nullptr},
                                       {"standing", true}}},
                                     {"calls", json::array()},
                                     {"waiting",
                                      {{{"floor", 2},
                                        {"destination", 4},
                                        {"since", 1.0},
                                        {"waited", 50.0 / 30},
                                        {"number", 1},
                                        {"arrived", true},
                                        {"walk", 0.0}}}},
                                     {"context", {{"time", 80.0 / 30}}}});
    // Tick 81: it boarded at tick 80. 70 kg: 7 more may board (at most
    // 530 kg before a boarding, 560 full).
    const json rider = {
        {"number", 1}, {"floor", 2}, {"destination", 4}, {"since", 1.0}, {"boarded", 80.0 / 30}};
    const json boarded = with(reached, {{"tick", 81},
                                        {"seconds", 81.0 / 30},
                                        {"car", {{"load", 70}, {"free", 7}}},
                                        {"riders", {4}},
                                        {"waiting", json::array()},
                                        {"riding", {rider}},
                                        {"context", {{"time", 81.0 / 30}}},
                                        {"events", {{{"kind", "boarded"}, {"number", 1}}}}});
    const json leaving = with(boarded, {{"tick", 82},
                                        {"seconds", 82.0 / 30},
                                        {"car",
                                         {{"position", 2.04},
                                          {"serving", nullptr},
                                          {"moving", true},
                                          {"direction", "up"},
                                          {"heading", 4},
                                          {"standing", false}}},
                                        {"calls", {4}},
                                        {"context", {{"time", 82.0 / 30}}},
                                        {"events", json::array()}});
    // Tick 131: at floor 4 since tick 130, where the rider got out at once
    // (130 is a tick of the pace's, every tenth); the car stands.
    const json alighted = with(leaving, {{"tick", 131},
                                         {"seconds", 131.0 / 30},
                                         {"car",
                                          {{"position", 4.0},
                                           {"floor", 4},
                                           {"serving", 4},
                                           {"moving", false},
                                           {"direction", "none"},
                                           {"heading", nullptr},
                                           {"standing", true},
                                           {"load", 0},
                                           {"free", 8}}},
                                         {"calls", json::array()},
                                         {"riders", json::array()},
                                         {"riding", json::array()},
                                         {"context", {{"time", 131.0 / 30}}},
                                         {"events", {{{"kind", "alighted"}, {"number", 1}}}}});
    // Tick 221: the wake-up 3 s later; the car stood empty for 90 ticks.
    const json woken = with(alighted, {{"tick", 221},
                                       {"seconds", 221.0 / 30},
                                       {"car", {{"idle", 3.0}}},
                                       {"context", {{"time", 221.0 / 30}}},
                                       {"events", json::array()}});
    // Tick 282: after 150 idle ticks (at tick 280) the car heads home, and
    // at tick 281 moved 4 px down, off floor 4.
    const json returning = with(woken, {{"tick", 282},
                                        {"seconds", 282.0 / 30},
                                        {"car",
                                         {{"position", 3.96},
                                          {"serving", nullptr},
                                          {"moving", true},
                                          {"direction", "down"},
                                          {"heading", 0},
                                          {"standing", false},
                                          {"idle", 0.0},
                                          {"returning", true}}},
                                        {"context", {{"time", 282.0 / 30}}}});
    // Tick 381: 100 ticks of 4 px took it level with floor 0, where it
    // stands; it serves none (floor 0 was never pressed), and the script is
    // called for the car coming to stand.
    const json home = with(returning, {{"tick", 381},
                                       {"seconds", 381.0 / 30},
                                       {"car",
                                        {{"position", 0.0},
                                         {"moving", false},
                                         {"direction", "none"},
                                         {"heading", nullptr},
                                         {"standing", true},
                                         {"returning", false}}},
                                       {"context", {{"time", 381.0 / 30}}}});
    const struct {
        const json& state;
        std::vector<int> returned;
        json wake;
        std::vector<int> callsAfter;
    } calls[] = {
        {start, {}, nullptr, {}},   {appeared, {2}, nullptr, {2}}, {left, {2}, nullptr, {2}},
        {reached, {}, nullptr, {}}, {boarded, {4}, nullptr, {4}},  {leaving, {4}, nullptr, {4}},
        {alighted, {}, 3.0, {}},    {woken, {}, nullptr, {}},      {returning, {}, nullptr, {}},
        {home, {}, nullptr, {}},
    };
    ASSERT_EQ(w.calls.size(), std::size(calls)) << "one call at each of the moments";
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        const std::int64_t tick = calls[i].state["tick"];
        w.expectState(tick, calls[i].state);
        const json& traced = w.calls[i].traced;
        const std::string where = "call " + std::to_string(i + 1);
        EXPECT_EQ(traced["run"], 1) << where;
        EXPECT_EQ(traced["seed"], 7) << where;
        EXPECT_EQ(traced["call"], i + 1) << where;
        EXPECT_EQ(traced["tick"], tick) << where;
        EXPECT_NEAR(traced["seconds"].get<double>(), static_cast<double>(tick) / 30, 1e-9) << where;
        EXPECT_EQ(traced["returned"], json(calls[i].returned)) << where;
        EXPECT_EQ(traced["wake"], calls[i].wake) << where;
        EXPECT_EQ(traced["log"], json::array()) << where;
        EXPECT_EQ(traced["calls_after"], json(calls[i].callsAfter)) << where;
    }
}

// The names of a table's rows.
template <class R>
std::set<std::string> namesOf(script::Rows<R> rows) {
    std::set<std::string> names;
    for (const R& row : rows) {
        names.insert(row.name);
    }
    return names;
}

// The rows of the objects a field of the state of `shape` holds, if any.
std::set<std::string> objectNames(script::StateRow::Shape shape) {
    using Shape = script::StateRow::Shape;
    switch (shape) {
        case Shape::car:
            return namesOf(script::carRows());
        case Shape::waiting:
            return namesOf(script::waitingRows());
        case Shape::riding:
            return namesOf(script::riderRows());
        case Shape::events:
            return namesOf(script::eventRows());
        case Shape::context:
            return namesOf(script::contextRows());
        case Shape::constants:
            return namesOf(script::constantRows());
        default:
            return {};
    }
}

// An object of both sides: the trace's has a key for each row and no other,
// the script's the same but where the trace has null (nil to the script).
void expectRowsOf(const std::set<std::string>& rows, const json& traced, const json& seen,
                  const std::string& at) {
    std::set<std::string> tracedKeys;
    std::set<std::string> notNull;
    for (const auto& [key, value] : traced.items()) {
        tracedKeys.insert(key);
        if (!value.is_null()) {
            notNull.insert(key);
        }
    }
    std::set<std::string> wanted;
    for (const std::string& name : rows) {
        if (notNull.count(name) > 0) {
            wanted.insert(name);
        }
    }
    EXPECT_EQ(tracedKeys, rows) << "the trace's " << at;
    EXPECT_EQ(seen.get<std::set<std::string>>(), wanted) << "the script's " << at;
}

// Every row of the fields' tables is a field of both sides, by name, and
// there is no other: the script, made to read every late field, lists the
// keys of its state's tables by pairs; the trace's state has them too.
TEST(StateFields, EveryRowIsAFieldOfTheScriptsStateAndOfTheTrace) {
    std::string names = "local names = {";
    for (const auto& [table, rows] : {std::pair{"state", namesOf(script::stateRows())},
                                      {"car", namesOf(script::carRows())},
                                      {"waiting", namesOf(script::waitingRows())}}) {
        names += std::string(table) + " = {";
        for (const std::string& name : rows) {
            names += "\"" + name + "\", ";
        }
        names += "}, ";
    }
    names += "}\n";
    const std::string lister = names + R"(
local function keys(t)
  local k = {}
  for key in pairs(t) do k[#k + 1] = '"' .. key .. '"' end
  table.sort(k)
  return "[" .. table.concat(k, ",") .. "]"
end
-- A table's keys, or a list's tables' keys each; nothing for other values.
local function shape(v)
  if type(v) ~= "table" then return nil end
  if v[1] == nil and next(v) ~= nil then return keys(v) end
  local parts = {}
  for _, t in ipairs(v) do
    if type(t) == "table" then parts[#parts + 1] = keys(t) end
  end
  return "[" .. table.concat(parts, ",") .. "]"
end
function decide(s)
  for _, n in ipairs(names.state) do local _ = s[n] end
  for _, n in ipairs(names.car) do local _ = s.car[n] end
  for _, p in ipairs(s.waiting) do
    for _, n in ipairs(names.waiting) do local _ = p[n] end
  end
  local parts = {}
  for _, n in ipairs(names.state) do
    local listed = shape(rawget(s, n))
    if listed then parts[#parts + 1] = '"' .. n .. '":' .. listed end
  end
  local text = '{"state":' .. keys(s) .. ',"fields":{' .. table.concat(parts, ",") .. '}}'
  for at = 1, #text, 900 do print(text:sub(at, at + 899)) end
  local floors = {}
  for _, f in ipairs(s.riders) do floors[#floors + 1] = f end
  for _, p in ipairs(s.waiting) do floors[#floors + 1] = p.floor end
  return floors
end)";
    Watched w(lister, offWith({{30, 2, 4}, {90, 0, 3}}));
    w.runTo(400);
    ASSERT_GT(w.calls.size(), 5u);
    std::set<std::string> filled;  // the lists of objects seen with one at least
    for (const Call& call : w.calls) {
        const std::string at = "state at tick " + call.traced["tick"].dump();
        const json& traced = call.traced["state"];
        expectRowsOf(namesOf(script::stateRows()), traced, call.seen["state"], at);
        for (const script::StateRow& row : script::stateRows()) {
            const std::set<std::string> rows = objectNames(row.shape);
            if (rows.empty()) {
                continue;
            }
            const json& tracedField = traced[row.name];
            const json& seenField = call.seen["fields"][row.name];
            const std::string field = at + "." + row.name;
            if (tracedField.is_object()) {
                expectRowsOf(rows, tracedField, seenField, field);
                continue;
            }
            ASSERT_EQ(seenField.size(), tracedField.size()) << field;
            for (std::size_t i = 0; i < tracedField.size(); ++i) {
                expectRowsOf(rows, tracedField[i], seenField[i],
                             field + "[" + std::to_string(i + 1) + "]");
                filled.insert(row.name);
            }
        }
    }
    EXPECT_EQ(filled, (std::set<std::string>{"waiting", "riding", "events"}))
        << "each list of objects held one in some call";
}

// A car placed level with floor 3, which it serves, with 0 to 8 riders, every
// other one bound for 3, and a passenger walking at floor 1: its load, the
// places left, whether it is full, who gets out here; the rider's and the
// walker's own fields.
TEST(StateFields, ACarsLoadAndRidersAtAKnownFloor) {
    for (int riders = 0; riders <= 8; ++riders) {
        Watched w("function decide(s) dump(s) return {} end",
                  Scripted::optionsOf(Traffic::Level::off));
        w.runTo(60);  // the first call, at tick 0; the car has stood 60 ticks
        ModelProbe probe{w.s.model};
        probe.setCarY(200);
        probe.lastStop() = 3;
        probe.targetY() = 200;
        std::vector<human> inside(static_cast<std::size_t>(riders));
        json riding = json::array();
        json destinations = json::array();
        json events = json::array();
        for (int i = 0; i < riders; ++i) {
            human& h = inside[static_cast<std::size_t>(i)];
            h.floor = 1;
            h.destination = i % 2 == 0 ? 3 : 5;
            h.journey = {11 + i, 15, 45};
            riding.push_back({{"number", 11 + i},
                              {"floor", 1},
                              {"destination", h.destination},
                              {"since", 0.5},
                              {"boarded", 1.5}});
            destinations.push_back(h.destination);
            // A rider the call before did not see has boarded since.
            events.push_back({{"kind", "boarded"}, {"number", 11 + i}});
        }
        probe.editRiding() = inside;
        probe.setLoad(70 * riders);
        human walker;
        walker.floor = 1;
        walker.destination = 0;
        walker.journey = {5, 30, 0};
        walker.body.setPosition(100, 440);  // 340 px from the shaft: 34 ticks
        probe.editWaiting() = {walker};
        w.step();
        const json expected =
            with(startOfRun(),
                 {{"tick", 60},
                  {"seconds", 2.0},
                  {"car",
                   {{"position", 3.0},
                    {"floor", 3},
                    {"serving", 3},
                    {"idle", 2.0},
                    {"load", 70 * riders},
                    {"free", 8 - riders},  // 7 riders, 490 kg, still take one: 530 is the most
                    {"full", riders == 8},
                    {"alighting", (riders + 1) / 2}}},
                  {"riders", destinations},
                  {"riding", riding},
                  {"waiting",
                   {{{"floor", 1},
                     {"destination", 0},
                     {"since", 1.0},
                     {"waited", 1.0},
                     {"number", 5},
                     {"arrived", false},
                     {"walk", 34.0 / 30}}}},
                  {"context", {{"time", 2.0}}},
                  {"events", events}});
        SCOPED_TRACE(std::to_string(riders) + " riders");
        ASSERT_EQ(w.calls.size(), 2u);
        w.expectState(60, expected);
    }
}

// A rider gets out wherever the car is level with their floor in a pace
// tick, one in ten: at a floor the car serves, and as it passes one nobody
// pressed. Sent up to 5 with a rider bound for 3, the car is level with 3
// in one tick; whether that tick is a pace tick decides where the rider
// gets out, as the trace shows.
TEST(StateFields, ARiderGetsOutAsTheCarPassesTheirFloorInAPaceTick) {
    const char* const upToFive = R"(
local sent = false
function decide(s)
  dump(s)
  if #s.riders > 0 and not sent then sent = true return {5} end
  return {}
end)";
    struct Passing {
        std::int64_t created;
        std::int64_t alightedBy;  // the call that tells of it, or -1: rides on
    };
    // Created at 12, it boards at 56; the car leaves in 57 and is level
    // with 3 after 75 ticks, in the pace tick 130. Created at 9, it is
    // level with 3 in 127, between pace ticks.
    for (const Passing& c : {Passing{12, 131}, Passing{9, -1}}) {
        SCOPED_TRACE("created at tick " + std::to_string(c.created));
        Watched w(upToFive, offWith({{c.created, 0, 3}}));
        w.runTo(200);
        const Call* told = nullptr;
        for (const Call& call : w.calls) {
            for (const json& e : call.traced["state"]["events"]) {
                if (e["kind"] == "alighted") {
                    told = &call;
                }
            }
        }
        if (c.alightedBy < 0) {
            EXPECT_EQ(told, nullptr);
            const auto atFive = std::find_if(w.calls.begin(), w.calls.end(), [](const Call& call) {
                return call.traced["state"]["car"]["serving"] == 5;
            });
            ASSERT_NE(atFive, w.calls.end());
            EXPECT_EQ(atFive->traced["state"]["riders"], json::array({3}));
            continue;
        }
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->traced["tick"], c.alightedBy);
        const json& car = told->traced["state"]["car"];
        EXPECT_EQ(car["position"], 3.0);
        EXPECT_EQ(car["serving"], nullptr);
        EXPECT_EQ(car["heading"], 5);
        EXPECT_EQ(car["moving"], true);
        EXPECT_EQ(told->traced["state"]["riders"], json::array());
    }
}

// The car's fields in scenes set up by hand as the rules leave them at the
// start of a tick, the direction the last tick kept included (a step behind
// on arrival): each field as written here, on both sides, and the car's
// move in the tick that follows as the fields said.
TEST(StateFields, TheCarsMotionFieldsAgreeWithTheRulesInEveryScene) {
    constexpr auto up = Model::Direction::up;
    constexpr auto down = Model::Direction::down;
    constexpr auto still = Model::Direction::standing;
    const struct {
        const char* scene;
        float floors;  // the car's height
        int lastStop;
        float target;  // in floors, where the last tick sent it
        std::vector<int> calls;
        Model::Direction kept;  // what the last tick left in the direction
        int riders;             // bound for `riderFloor`
        int riderFloor;
        int waitingAt;  // a passenger waiting there, or -1
        json car;       // serving, moving, direction, heading, standing, returning
    } cases[] = {
        {"standing at a floor with an empty list",
         1,
         1,
         1,
         {},
         still,
         0,
         0,
         -1,
         {{"serving", 1},
          {"moving", false},
          {"direction", "none"},
          {"heading", nullptr},
          {"standing", true},
          {"returning", false}}},
        {"arrived at its last stop, the tick's direction still up",
         1,
         1,
         1,
         {},
         up,
         0,
         0,
         -1,
         {{"serving", 1},
          {"moving", false},
          {"direction", "none"},
          {"heading", nullptr},
          {"standing", true},
          {"returning", false}}},
        {"passing a floor not on the list",
         2,
         1,
         4,
         {4},
         up,
         0,
         0,
         -1,
         {{"serving", nullptr},
          {"moving", true},
          {"direction", "up"},
          {"heading", 4},
          {"standing", false},
          {"returning", false}}},
        {"arrived with a rider out here and a call below",
         3,
         3,
         3,
         {0},
         up,
         1,
         3,
         -1,
         {{"serving", 3},
          {"moving", false},
          {"direction", "none"},
          {"heading", 0},
          {"standing", true},
          {"returning", false}}},
        {"held by a passenger boarding, the next stop above",
         2,
         2,
         5,
         {5},
         up,
         0,
         0,
         2,
         {{"serving", 2},
          {"moving", false},
          {"direction", "none"},
          {"heading", 5},
          {"standing", true},
          {"returning", false}}},
        {"full, leaving one waiting behind",
         2,
         2,
         5,
         {5},
         still,
         8,
         5,
         2,
         {{"serving", 2},
          {"moving", true},
          {"direction", "up"},
          {"heading", 5},
          {"standing", false},
          {"returning", false}}},
        {"leaving the floor it served, its business done",
         3,
         3,
         3,
         {0},
         still,
         0,
         0,
         -1,
         {{"serving", 3},
          {"moving", true},
          {"direction", "down"},
          {"heading", 0},
          {"standing", false},
          {"returning", false}}},
        {"a tick after leaving",
         2.96f,
         3,
         0,
         {0},
         down,
         0,
         0,
         -1,
         {{"serving", nullptr},
          {"moving", true},
          {"direction", "down"},
          {"heading", 0},
          {"standing", false},
          {"returning", false}}},
        {"the idle return under way",
         2.5f,
         3,
         0,
         {},
         down,
         0,
         0,
         -1,
         {{"serving", nullptr},
          {"moving", true},
          {"direction", "down"},
          {"heading", 0},
          {"standing", false},
          {"returning", true}}},
        {"the idle return's end",
         0,
         3,
         0,
         {},
         down,
         0,
         0,
         -1,
         {{"serving", nullptr},
          {"moving", false},
          {"direction", "none"},
          {"heading", nullptr},
          {"standing", true},
          {"returning", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // Called every tick.
        Watched w("function decide(s) dump(s) return {}, {wake = 0.01} end",
                  Scripted::optionsOf(Traffic::Level::off));
        w.runTo(2);
        ModelProbe probe{w.s.model};
        probe.setCarY(500 - 100 * c.floors);
        probe.lastStop() = c.lastStop;
        probe.targetY() = 500 - 100 * c.target;
        probe.setQueue(c.calls);
        probe.setDirection(c.kept);
        std::vector<human> inside(static_cast<std::size_t>(c.riders));
        for (std::size_t i = 0; i < inside.size(); ++i) {
            inside[i].floor = 0;
            inside[i].destination = c.riderFloor;
            inside[i].journey = {10 + static_cast<std::int64_t>(i), 0, 1};
        }
        probe.editRiding() = inside;
        probe.setLoad(70 * c.riders);
        if (c.waitingAt >= 0) {
            human walker;
            walker.floor = c.waitingAt;
            walker.destination = 0;
            walker.journey = {9, 1, 0};
            walker.body.setPosition(layout::boardingX + 1, 0);
            probe.editWaiting() = {walker};
        }
        const std::size_t before = w.calls.size();
        const float y = probe.carY();
        w.step();
        ASSERT_EQ(w.calls.size(), before + 1);
        const Call& call = w.calls.back();
        for (const auto& [key, value] : c.car.items()) {
            EXPECT_EQ(call.seen["car"][key], value) << "script's car." << key;
            EXPECT_EQ(call.traced["state"]["car"][key], value) << "trace's car." << key;
        }
        const float moved = y - probe.carY();  // y grows downward
        const std::string way = c.car["direction"];
        EXPECT_EQ(moved > 0 ? "up" : moved < 0 ? "down" : "none", way) << "the tick's move";
        std::string error;
        EXPECT_NE(script::TracedScene::read(call.traced.dump(), error), nullptr) << error;
    }
}

// 21 passengers at once at floor 0: the 21st is refused at the limit of
// 20, which the count says, and the events in the order they came.
TEST(StateFields, ARefusalIsCountedAndEveryWaitingOneHasItsNumber) {
    Watched w("function decide(s) dump(s) return {} end",
              offWith(std::vector<Arrival>(21, {30, 0, 3})));
    w.runTo(31);
    json waiting = json::array();
    json events = json::array();
    for (int n = 1; n <= 20; ++n) {
        waiting.push_back({{"floor", 0},
                           {"destination", 3},
                           {"since", 1.0},
                           {"waited", 0.0},
                           {"number", n},
                           {"arrived", false},
                           {"walk", 44.0 / 30}});
        events.push_back({{"kind", "appeared"}, {"number", n}});
    }
    events.push_back({{"kind", "refused"}, {"number", 21}});
    w.expectState(30, with(startOfRun(), {{"tick", 30},
                                          {"seconds", 1.0},
                                          {"refused", 1},
                                          {"car", {{"idle", 1.0}}},
                                          {"waiting", waiting},
                                          {"context", {{"time", 1.0}}},
                                          {"events", events}}));
}

// The run's context: a profile's second period, from 36 h on, with its own
// pattern and rate; a batch's third run; the time of day, which starts
// again at midnight (36 h is noon of the second day).
TEST(StateFields, TheContextNamesThePeriodTheRunAndTheTimeOfDay) {
    const std::int64_t later = 36 * ticksPerHour + 2 * ticksPerSecond;
    Options options = offWith({{later, 1, 3}});
    options.profile = std::make_shared<const std::vector<TrafficPeriod>>(std::vector<TrafficPeriod>{
        {0, Traffic::Level::off, 0}, {later, Traffic::Level::light, 60}});
    Watched w("function decide(s) dump(s) return {} end", options);
    w.s.script.setRun(3);
    w.step();
    w.s.model.idleSteps(later - 1);
    w.step();
    ASSERT_EQ(w.calls.size(), 2u);
    w.expectState(0, with(startOfRun(), {{"context", {{"period", 1}, {"run", 3}}}}));
    const json waiting = {{{"floor", 1},
                           {"destination", 3},
                           {"since", 36 * 3600 + 2.0},
                           {"waited", 0.0},
                           {"number", 1},
                           {"arrived", false},
                           {"walk", 44.0 / 30}}};
    w.expectState(later, with(startOfRun(), {{"tick", later},
                                             {"seconds", 36 * 3600 + 2.0},
                                             // 150 ticks idle send it home, from where
                                             // it stands: the count starts again.
                                             {"car", {{"idle", 2.0}}},
                                             {"waiting", waiting},
                                             {"context",
                                              {{"pattern", "light"},
                                               {"rate", 60.0},
                                               {"period", 2},
                                               {"run", 3},
                                               {"time", 12 * 3600 + 2.0}}},
                                             {"events", {{{"kind", "appeared"}, {"number", 1}}}}}));
    EXPECT_EQ(w.calls[1].traced["run"], 3);
}

// log() keeps ten lines a call and cuts each at 200 bytes, its values
// joined by tabs; the window's panel keeps the last ten of all calls.
TEST(ScriptLimits, LogKeepsTenLinesACallEachOf200Bytes) {
    Scripted s(R"(
        local calls = 0
        function decide(s)
          calls = calls + 1
          if calls == 1 then
            log(("a"):rep(200))
            log(("b"):rep(201))
            log(("c"):rep(100), ("d"):rep(99))
            log(("e"):rep(100), ("f"):rep(100))
            for i = 5, 11 do log("line " .. i) end
          elseif calls == 2 then
            for i = 1, 3 do log("again " .. i) end
          end
          return {}, {wake = 1}
        end)",
               {}, Scripted::optionsOf(Traffic::Level::off));
    struct Lines : script::TraceSink {
        std::vector<json> calls;
        void line(const std::string& text) override { calls.push_back(json::parse(text)); }
    } trace;
    s.script.traceTo(&trace);
    s.run(ticksPerSecond + 1);
    ASSERT_EQ(trace.calls.size(), 2u) << s.script.error();
    const std::vector<std::string> first = {
        std::string(200, 'a'),
        std::string(198, 'b') + "..",
        std::string(100, 'c') + "\t" + std::string(99, 'd'),  // 200 with the tab
        std::string(100, 'e') + "\t" + std::string(97, 'f') + "..",
        "line 5",
        "line 6",
        "line 7",
        "line 8",
        "line 9",
        "line 10",
    };
    EXPECT_EQ(trace.calls[0]["log"], json(first)) << "the eleventh is left out";
    EXPECT_EQ(trace.calls[1]["log"], json({"again 1", "again 2", "again 3"}));
    std::vector<std::string> kept(first.begin() + 3, first.end());
    kept.insert(kept.end(), {"again 1", "again 2", "again 3"});
    EXPECT_EQ(std::vector<std::string>(s.script.logged().begin(), s.script.logged().end()), kept);
}

// A run prints at most 1000 lines, however they are taken, each cut at
// 1000 characters; the 1001st says the rest is left out.
TEST(ScriptLimits, PrintKeeps1000LinesARunEachOf1000Characters) {
    const auto printed = [](const std::string& body, int calls) {
        Scripted s("local calls = 0\nfunction decide(s)\n  calls = calls + 1\n" + body +
                       "\n  return {}, {wake = 1}\nend",
                   {}, Scripted::optionsOf(Traffic::Level::off));
        std::vector<std::string> all;
        for (int call = 0; call < calls; ++call) {
            s.run(ticksPerSecond);
            const std::vector<std::string> lines = s.script.takePrinted();
            all.insert(all.end(), lines.begin(), lines.end());
        }
        EXPECT_EQ(s.script.error(), "");
        return all;
    };
    const std::string cut = "printed more than 1000 lines; the rest is left out";
    const std::vector<std::string> whole = printed("for i = 1, 1000 do print(i) end", 1);
    ASSERT_EQ(whole.size(), 1000u);
    EXPECT_EQ(whole.back(), "1000");
    const std::vector<std::string> over = printed("for i = 1, 1001 do print(i) end", 1);
    ASSERT_EQ(over.size(), 1001u);
    EXPECT_EQ(over[999], "1000");
    EXPECT_EQ(over.back(), cut);
    // In two calls, taken between them: the count is the run's.
    const std::vector<std::string> twice = printed("for i = 1, 600 do print(calls, i) end", 2);
    ASSERT_EQ(twice.size(), 1001u);
    EXPECT_EQ(twice[999], "2\t400");
    EXPECT_EQ(twice.back(), cut);
    const std::vector<std::string> long_lines =
        printed("print(('x'):rep(1000)) print(('y'):rep(1001))", 1);
    EXPECT_EQ(long_lines,
              (std::vector<std::string>{std::string(1000, 'x'), std::string(1000, 'y') + "..."}));
}

}  // namespace
