// What a dispatcher writer is given beyond the first snapshot: the later
// fields, the events, the wake-up, log() and the decision trace.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "script/trace.h"
#include "script_fixture.h"
#include "temp_file.h"

namespace {

using nlohmann::json;

// A trace kept in memory, a parsed line a call.
struct Lines final : script::TraceSink {
    std::vector<json> calls;
    void line(const std::string& text) override { calls.push_back(json::parse(text)); }
};

// One passenger from floor 2 to floor 4, alone in the building from 1 s on.
Options onePassenger(std::int64_t at = ticksPerSecond) {
    Options options = Scripted::optionsOf(Traffic::Level::off);
    options.arrivals =
        std::make_shared<const std::vector<Arrival>>(std::vector<Arrival>{{at, 2, 4}});
    return options;
}

// The built-in rule, and what the script reads of the later fields logged
// as the trace writes them, so that the two can be held side by side.
const char* const reader = R"(
function decide(s)
  local c, w, r = s.car, s.waiting[1], s.riding[1]
  local events = {}
  for _, e in ipairs(s.events) do events[#events + 1] = e.kind .. " " .. e.number end
  log(string.format("%s %s %s %.3f %d|%s %s %.3f|%s %s %s %.3f|%s|%s %d %d|%d %d %.4f",
      tostring(c.heading), tostring(c.standing), tostring(c.returning), c.idle, c.alighting,
      w and w.number or "-", w and tostring(w.arrived) or "-", w and w.walk or -1,
      r and r.number or "-", r and r.floor or "-", r and r.destination or "-",
      r and r.boarded or -1, table.concat(events, ","), s.context.pattern, s.context.seed,
      s.context.run, s.constants.capacity, s.constants.limit, s.constants.floor))
  local presses = {}
  for _, d in ipairs(s.riders) do presses[#presses + 1] = d end
  for _, p in ipairs(s.waiting) do presses[#presses + 1] = p.floor end
  local kept = {}
  for _, f in ipairs(presses) do if f ~= c.serving then kept[#kept + 1] = f end end
  return kept
end)";

// The same line from the trace's state.
std::string expectedLog(const json& call) {
    const json& s = call["state"];
    const json& c = s["car"];
    const auto text = [](const json& v) {
        return v.is_null()      ? std::string("nil")
               : v.is_boolean() ? (v ? "true" : "false")
                                : v.dump();
    };
    char line[512];
    const json& w = s["waiting"];
    const json& r = s["riding"];
    std::string events;
    for (const json& e : s["events"]) {
        events += (events.empty() ? "" : ",") + e["kind"].get<std::string>() + " " +
                  std::to_string(e["number"].get<long long>());
    }
    std::snprintf(
        line, sizeof line, "%s %s %s %.3f %d|%s %s %.3f|%s %s %s %.3f|%s|%s %lld %d|%d %d %.4f",
        text(c["heading"]).c_str(), text(c["standing"]).c_str(), text(c["returning"]).c_str(),
        c["idle"].get<double>(), c["alighting"].get<int>(),
        w.empty() ? "-" : w[0]["number"].dump().c_str(),
        w.empty() ? "-" : text(w[0]["arrived"]).c_str(),
        w.empty() ? -1.0 : w[0]["walk"].get<double>(),
        r.empty() ? "-" : r[0]["number"].dump().c_str(),
        r.empty() ? "-" : r[0]["floor"].dump().c_str(),
        r.empty() ? "-" : r[0]["destination"].dump().c_str(),
        r.empty() ? -1.0 : r[0]["boarded"].get<double>(), events.c_str(),
        s["context"]["pattern"].get<std::string>().c_str(), s["context"]["seed"].get<long long>(),
        s["context"]["run"].get<int>(), s["constants"]["capacity"].get<int>(),
        s["constants"]["limit"].get<int>(), s["constants"]["floor"].get<double>());
    return line;
}

// One passenger's journey, call by call: its number from its coming to its
// going, the events as they happen, the car's heading and its idle return;
// and what the script reads is what the trace writes.
TEST(OperatorPlayground, TheLaterFieldsFollowOnePassenger) {
    Scripted s(reader, {}, onePassenger());
    Lines trace;
    s.script.traceTo(&trace);
    s.run(60 * ticksPerSecond);
    ASSERT_FALSE(s.model.userOperatorFailed()) << s.script.error();
    ASSERT_GT(trace.calls.size(), 5u);
    std::vector<std::string> events;
    bool headedFor2 = false;
    bool returned = false;
    for (const json& call : trace.calls) {
        ASSERT_EQ(call["log"].size(), 1u);
        EXPECT_EQ(call["log"][0].get<std::string>(), expectedLog(call)) << call.dump();
        const json& st = call["state"];
        for (const json& e : st["events"]) {
            events.push_back(e["kind"].get<std::string>() + " " + e["number"].dump());
        }
        for (const json& w : st["waiting"]) {
            EXPECT_EQ(w["number"], 1) << "its number, while it waits";
        }
        for (const json& r : st["riding"]) {
            EXPECT_EQ(r["number"], 1) << "and while it rides";
            EXPECT_EQ(r["floor"], 2);
            EXPECT_EQ(r["destination"], 4);
        }
        headedFor2 = headedFor2 || (st["car"]["heading"] == 2 && st["car"]["standing"] == false);
        if (st["car"]["returning"] == true) {
            returned = true;
            EXPECT_EQ(st["car"]["heading"], 0);
            EXPECT_TRUE(st["calls"].empty());
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"appeared 1", "boarded 1", "alighted 1"}));
    EXPECT_TRUE(headedFor2) << "the car heads for the floor it was called to";
    EXPECT_TRUE(returned) << "an empty car standing 5 s heads home";
    // The first call after the alighting has the car's rider out at 4.
    EXPECT_EQ(trace.calls.front()["state"]["constants"]["capacity"], 8);
}

// A refused passenger is an event too, with its number.
TEST(OperatorPlayground, ARefusedPassengerIsAnEvent) {
    Options crowd = Scripted::optionsOf(Traffic::Level::off);
    std::vector<Arrival> list;
    for (int i = 0; i < 21; ++i) {
        list.push_back({ticksPerSecond, 0, 3});  // 21 at once: the last is refused
    }
    crowd.arrivals = std::make_shared<const std::vector<Arrival>>(list);
    Scripted s("function decide(s) return {} end", {}, crowd);
    Lines trace;
    s.script.traceTo(&trace);
    s.run(2 * ticksPerSecond);
    std::vector<std::string> kinds;
    for (const json& call : trace.calls) {
        for (const json& e : call["state"]["events"]) {
            kinds.push_back(e["kind"].get<std::string>() + " " + e["number"].dump());
        }
    }
    ASSERT_EQ(kinds.size(), 21u);
    EXPECT_EQ(kinds.back(), "refused 21");
    EXPECT_EQ(kinds.front(), "appeared 1");
}

// A wake-up is a call at the tick asked for, though nothing changes; one
// asked for again by that call comes again.
TEST(OperatorPlayground, AWakeUpIsACallAtTheTickAskedFor) {
    Scripted s(R"(
        local wakes = 0
        function decide(s)
          wakes = wakes + 1
          if wakes <= 2 then return {}, {wake = 2.5} end
          return {}
        end)",
               {}, Scripted::optionsOf(Traffic::Level::off));
    Lines trace;
    s.script.traceTo(&trace);
    s.run(30 * ticksPerSecond);
    ASSERT_EQ(trace.calls.size(), 3u);
    EXPECT_EQ(trace.calls[0]["tick"], 0);
    EXPECT_EQ(trace.calls[1]["tick"], 75) << "2.5 s later";
    EXPECT_EQ(trace.calls[2]["tick"], 150);
    EXPECT_EQ(trace.calls[0]["wake"], 2.5);
    EXPECT_TRUE(trace.calls[2]["wake"].is_null());
    EXPECT_EQ(s.script.calls(), 3);
}

// The shipped parking script: at lunch, 10 s after the car last had
// anything to do, it sends the car to floor 2, once, woken up for it.
TEST(OperatorPlayground, TheParkingScriptParksTenSecondsAfterTheLastWork) {
    const std::int64_t noon = 12 * ticksPerHour;
    Scripted s(shipped("park.lua"), {}, onePassenger(noon));
    Lines trace;
    s.script.traceTo(&trace);
    s.run(static_cast<int>(noon + 90 * ticksPerSecond));
    ASSERT_FALSE(s.model.userOperatorFailed()) << s.script.error();
    std::int64_t idleFrom = -1;
    std::int64_t parkedAt = -1;
    for (const json& call : trace.calls) {
        const json& st = call["state"];
        const bool idle = st["waiting"].empty() && st["riding"].empty() && st["calls"].empty();
        if (st["tick"].get<std::int64_t>() > noon && idle && idleFrom < 0) {
            idleFrom = st["tick"];
        }
        if (!call["log"].empty()) {
            EXPECT_EQ(parkedAt, -1) << "once";
            parkedAt = call["tick"];
            EXPECT_EQ(call["log"][0], "parked at 2 after 10 s idle");
            EXPECT_EQ(call["returned"], json::array({2}));
        }
    }
    ASSERT_GT(idleFrom, noon);
    EXPECT_EQ(parkedAt, idleFrom + 10 * ticksPerSecond);
}

// A busy hour's trace read back: its presses, pressed again in order by a
// script on a fresh run, give the same report; it has a line for every call.
TEST(OperatorPlayground, ATracesPressesGiveTheSameRunAgain) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.operatorOn = true;
    plan.durationTicks = ticksPerHour;
    plan.script = {"builtin.lua", shipped("builtin.lua")};
    const std::string path = uniqueTempFile("trace.jsonl");
    std::string error;
    std::unique_ptr<batch::TraceFiles> traces = batch::TraceFiles::open(path, error);
    ASSERT_TRUE(traces) << error;
    plan.traces = traces.get();
    const std::vector<batch::Run> first = batch::runAll(plan);
    ASSERT_TRUE(traces->finish(error)) << error;
    traces.reset();

    std::ifstream in(path);
    std::string line;
    std::string presses = "local presses = {";
    std::int64_t lines = 0;
    while (std::getline(in, line)) {
        const json call = json::parse(line);
        ++lines;
        EXPECT_EQ(call["call"], lines) << "a line for every call, in order";
        presses += "{";
        for (const json& floor : call["returned"]) {
            presses += floor.dump() + ",";
        }
        presses += "},";
    }
    ASSERT_GT(lines, 1000);
    plan.traces = nullptr;
    plan.script = {"again.lua", presses +
                                    "}\nlocal i = 0\n"
                                    "function decide(s) i = i + 1 return presses[i] end\n"};
    const std::vector<batch::Run> again = batch::runAll(plan);
    EXPECT_EQ(again[0].error, "");
    EXPECT_EQ(again[0].figures, first[0].figures);
}

}  // namespace
