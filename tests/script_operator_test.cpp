// A user's operator in Lua, with no window: the shipped scripts, the
// snapshot a script sees, the moments it is called at, and what an untrusted
// script cannot do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "model/model.h"
#include "model_probe.h"
#include "sanitizers.h"
#include "script/script_operator.h"
#include "script_fixture.h"
#include "temp_file.h"

namespace {

batch::Plan planOf(Traffic::Level level, const batch::Script& script) {
    batch::Plan plan;
    plan.options.traffic = level;
    plan.options.operatorOn = true;
    plan.durationTicks = 20 * ticksPerMinute;
    plan.runs = 2;
    plan.script = script;
    return plan;
}

// builtin.lua is the built-in rule: the same figures, run for run, for
// every pattern, although it is called only at its moments.
TEST(ScriptOperator, TheShippedBuiltinGivesTheBuiltinFiguresForEveryPattern) {
    const batch::Script builtin{"builtin.lua", shipped("builtin.lua")};
    for (const Traffic::Description& level : Traffic::levels()) {
        if (level.level == Traffic::Level::off) {
            continue;
        }
        const auto own = batch::runAll(planOf(level.level, {}));
        const auto scripted = batch::runAll(planOf(level.level, builtin));
        for (std::size_t r = 0; r < own.size(); ++r) {
            EXPECT_EQ(scripted[r].error, "") << level.keyword;
            EXPECT_EQ(own[r].figures, scripted[r].figures) << level.keyword << " run " << r;
            EXPECT_GT(own[r].figures[report::delivered], 0) << level.keyword;
        }
    }
}

// The other shipped scripts load, run a busy hour without failing, deliver,
// and differ from the built-in rule.
TEST(ScriptOperator, TheOtherShippedScriptsRunAndDeliver) {
    const auto own = batch::runAll(planOf(Traffic::Level::morningPeak, {}));
    for (const char* name : {"nearest.lua", "home-ground.lua"}) {
        const auto runs = batch::runAll(planOf(Traffic::Level::morningPeak, {name, shipped(name)}));
        EXPECT_EQ(runs[0].error, "") << name;
        EXPECT_GT(runs[0].figures[report::delivered], 50) << name;
        EXPECT_NE(runs[0].figures, own[0].figures) << name;
    }
}

// Called when something it can see changes, far less often than every tick,
// and at the first tick.
TEST(ScriptOperator, ItIsCalledAtItsMomentsOnly) {
    Scripted s(shipped("builtin.lua"));
    s.run(1);
    EXPECT_EQ(s.script.calls(), 1);
    s.run(3 * ticksPerMinute);
    EXPECT_GT(s.script.calls(), 20);
    EXPECT_LT(s.script.calls(), 3 * ticksPerMinute / 4);
    EXPECT_TRUE(s.model.operatorOn());
}

// A script that presses only while the car stands: a passenger who comes
// at floor 1 while the car returns idle to floor 0 is pressed for when the
// car comes to stand there, which serves no floor and changes nothing else
// the script sees. Without that call nothing would call it again.
TEST(ScriptOperator, ItIsCalledWhenTheCarComesToStandAtTheIdleReturnsEnd) {
    Options listed = Scripted::optionsOf(Traffic::Level::off);
    // The first rides 0 to 3; the car goes home from 3 and is level with
    // floor 0 at tick 346, and with floor 1 again 25 ticks later.
    listed.arrivals =
        std::make_shared<const std::vector<Arrival>>(std::vector<Arrival>{{1, 0, 3}, {300, 1, 4}});
    Scripted s(R"(
        function decide(s)
          if not s.car.standing then return {} end
          local presses = {}
          for _, f in ipairs(s.riders) do
            if f ~= s.car.serving then presses[#presses + 1] = f end
          end
          for _, p in ipairs(s.waiting) do
            if p.floor ~= s.car.serving then presses[#presses + 1] = p.floor end
          end
          return presses
        end)",
               {}, listed);
    s.run(301);
    ASSERT_EQ(s.model.waiting().size(), 1U);
    EXPECT_EQ(s.model.floorServed(), -1) << "the car returns from floor 3";
    EXPECT_GT(s.model.carFloor(), 1.0f);
    s.run(120);
    EXPECT_TRUE(s.model.waiting().empty()) << "sent to floor 1 once it stood at floor 0";
    ASSERT_EQ(s.model.riding().size(), 1U);
    EXPECT_EQ(s.model.riding()[0].destination, 4);
}

// Between two looks, a passenger boards and a rider alights at floor 0, and
// a new passenger comes: the counts are as they were, but the queue is not.
TEST(ScriptOperator, ItIsCalledWhenPassengersChangeAndTheirCountsDoNot) {
    Options listed = Scripted::optionsOf(Traffic::Level::off);
    listed.arrivals = std::make_shared<const std::vector<Arrival>>(std::vector<Arrival>{{1, 3, 5}});
    Scripted s(shipped("builtin.lua"), {}, listed);
    ModelProbe probe{s.model};
    human boarding;
    boarding.destination = 4;
    boarding.body.setPosition(450, 540);  // at the shaft of floor 0
    probe.editWaiting() = {boarding};
    human rider;
    rider.destination = 0;
    probe.editRiding() = {rider};
    probe.setLoad(70);
    s.run(1);
    ASSERT_EQ(s.model.riding().size(), 1U);
    EXPECT_EQ(s.model.riding()[0].destination, 4) << "the first boarded as the rider alighted";
    EXPECT_EQ(s.script.calls(), 1);
    s.run(1);
    EXPECT_EQ(s.model.waiting().size(), 1U);
    EXPECT_EQ(s.script.calls(), 2) << "a new passenger waits at floor 3";
    EXPECT_EQ(s.model.stopList(), (std::vector<int>{3, 4}));
}

// The snapshot's fields, as the docs name them; a script that finds one
// missing or of another type fails with its line.
TEST(ScriptOperator, TheSnapshotHasTheDocumentedFields) {
    Scripted s(R"(
        function decide(s)
          assert(math.type(s.tick) == "integer" and type(s.seconds) == "number")
          assert(math.type(s.refused) == "integer")
          local c = s.car
          assert(type(c.position) == "number" and math.type(c.floor) == "integer")
          assert(c.serving == nil or math.type(c.serving) == "integer")
          assert(type(c.moving) == "boolean" and type(c.full) == "boolean")
          assert(c.direction == "up" or c.direction == "down" or c.direction == "none")
          assert(math.type(c.load) == "integer" and c.free >= 0 and c.free <= 8)
          assert(type(s.calls) == "table" and type(s.riders) == "table")
          for _, p in ipairs(s.waiting) do
            assert(p.floor ~= p.destination and p.waited >= 0 and p.since <= s.seconds)
          end
          seen = (seen or 0) + #s.waiting
          return {}
        end)");
    s.run(2 * ticksPerMinute);
    EXPECT_FALSE(s.model.userOperatorFailed()) << s.script.error();
    EXPECT_GT(s.script.calls(), 5);
}

// The limits' machinery, with a tenth of the instructions and an eighth of
// the memory the program allows, which reach them sooner.
const script::Budget smallBudget{1'000'000, 8u << 20};
// The memory's alone: instructions enough that the cap is met first.
const script::Budget memoryBudget{100'000'000, 8u << 20};

// Every way a script can fail: it goes off with one line naming the file and
// the innermost line of the script that ran, once; a failure in a call also
// names the run's seed and the simulated time, whatever the script tried.
TEST(ScriptOperator, AFailingScriptStopsWithItsFileAndLine) {
    const std::string inCall = " (run seed 7, at 00:00:00)";
    const struct {
        const char* text;
        std::string said;
        const script::Budget& budget = smallBudget;
    } cases[] = {
        {"function decide(s) return {", "test.lua:1: unexpected symbol near <eof>"},
        {"x = 1\nfunction decide(s) return nil + 1 end",
         "test.lua:2: attempt to perform arithmetic on a nil value" + inCall},
        {"function decide(s) return {} end\nerror('at load')", "test.lua:2: at load"},
        {"function other(s) end", "test.lua:1: the script defines no function decide(state)"},
        {"\033Lua binary", "test.lua:1: attempt to load a binary chunk (mode is 't')"},
        {"\nfunction decide(s) return {7} end",
         "test.lua:2: decide(state) returned 7, not a floor 0-5" + inCall},
        // The line of the return, not of the function.
        {"function decide(s)\n  local t = {6}\n  return t\nend",
         "test.lua:3: decide(state) returned 6, not a floor 0-5" + inCall},
        {"function decide(s) return {-1} end",
         "test.lua:1: decide(state) returned -1, not a floor 0-5" + inCall},
        {"function decide(s) return {2.5} end",
         "test.lua:1: decide(state) returned 2.5, not a floor 0-5" + inCall},
        // A string is no floor, even one Lua would read as a number.
        {"function decide(s) return {'3'} end",
         "test.lua:1: decide(state) returned '3', not a floor 0-5" + inCall},
        {"function decide(s) return {{}} end",
         "test.lua:1: decide(state) returned a table, not a floor 0-5" + inCall},
        {"function decide(s)\n  if s.tick >= 0 then\n    return 'up'\n  end\nend",
         "test.lua:3: decide(state) returned a string, not a list of floors" + inCall},
        {"function decide(s)\n return setmetatable({}, {__len = function() return 1.5 end})\nend",
         "test.lua:2: object length is not an integer" + inCall},
        {"function decide(s)\n while true do end\nend",
         "test.lua:2: instruction limit reached (1000000 per call)" + inCall},
        {"function decide(s) return decide(s) end",  // a tail call: an endless loop
         "test.lua:1: instruction limit reached (1000000 per call)" + inCall},
        {"function decide(s) local function f() return f() + 1 end return f() end",
         "test.lua:1: memory limit reached (8 MiB)" + inCall, memoryBudget},
        {"function decide(s)\n local t, x = {}, 'x'\n while true do x = x .. x t[#t + 1] = x "
         "end\nend",
         "test.lua:3: memory limit reached (8 MiB)" + inCall, memoryBudget},
        // Errors that Lua tells without a position, or with its own twice.
        {"function decide(s)\n error('x', 0)\nend", "test.lua:2: x" + inCall},
        {"function decide(s)\n error({})\nend",
         "test.lua:2: (error object is a table value)" + inCall},
        {"function decide(s)\n error()\nend", "test.lua:2: (error object is a nil value)" + inCall},
        // A reason of any length is cut to a line's room, its end marked.
        {"function decide(s)\n error(('x'):rep(2e6), 0)\nend",
         "test.lua:2: " + std::string(997, 'x') + "..." + inCall, memoryBudget},
        {"function decide(s)\n next({}, 'nokey')\nend",
         "test.lua:2: invalid key to 'next'" + inCall},
        {"function decide(s)\n for _, p in ipairs(s.wating) do end\nend",
         "test.lua:2: attempt to index a nil value" + inCall},
        {"function decide(s)\n print(setmetatable({}, {__tostring = function() return {} "
         "end}))\nend",
         "test.lua:2: '__tostring' must return a string" + inCall},
        {"function decide(s)\n  local ok = pcall(function() while true do end end)\n  return "
         "{}\nend",
         "test.lua:2: instruction limit reached (1000000 per call)" + inCall},
        {"function decide(s) return io.open('x') end",
         "test.lua:1: attempt to index a nil value (global 'io')" + inCall},
        {"function decide(s) os.execute('ls') end",
         "test.lua:1: attempt to index a nil value (global 'os')" + inCall},
        {"function decide(s) require('io') end",
         "test.lua:1: attempt to call a nil value (global 'require')" + inCall},
        {"function decide(s) dofile('/etc/passwd') end",
         "test.lua:1: attempt to call a nil value (global 'dofile')" + inCall},
        {"function decide(s) loadfile('/etc/passwd') end",
         "test.lua:1: attempt to call a nil value (global 'loadfile')" + inCall},
        {"function decide(s) collectgarbage('stop') end",
         "test.lua:1: attempt to call a nil value (global 'collectgarbage')" + inCall},
        {"function decide(s) debug.sethook() end",
         "test.lua:1: attempt to index a nil value (global 'debug')" + inCall},
        {"function decide(s) string.dump(decide) end",
         "test.lua:1: attempt to call a nil value (field 'dump')" + inCall},
        {"function decide(s) assert(load('\\27Lua')) end",
         "test.lua:1: attempt to load a binary chunk (mode is 't')" + inCall},
        // A wake-up that is no time.
        {"function decide(s)\n  return {}, {wake = -1}\nend",
         "test.lua:2: decide(state) returned a wake of -1, not a number of seconds above 0 and "
         "at most 86400" +
             inCall},
        {"function decide(s) return {}, {wake = 86401} end",
         "test.lua:1: decide(state) returned a wake of 86401, not a number of seconds above 0 "
         "and at most 86400" +
             inCall},
        {"function decide(s) return {}, {wake = 'soon'} end",
         "test.lua:1: decide(state) returned a wake of 'soon', not a number of seconds above 0 and "
         "at most 86400" +
             inCall},
        {"function decide(s) return {}, {wake = '1e-300'} end",
         "test.lua:1: decide(state) returned a wake of '1e-300', not a number of seconds above 0 "
         "and at most 86400" +
             inCall},
        {"function decide(s) return {}, 5 end",
         "test.lua:1: decide(state) returned a number after the floors, not a table" + inCall},
    };
    for (const auto& c : cases) {
        Scripted s(c.text, c.budget);
        s.run(ticksPerMinute);
        EXPECT_TRUE(s.model.userOperatorFailed()) << c.text;
        EXPECT_FALSE(s.model.operatorOn()) << c.text;
        EXPECT_EQ(s.script.error(), c.said) << c.text;
    }
    // The program's own budget: a million presses fit in it, and are refused.
    Scripted endless("function decide(s) while true do end end");
    endless.run(1);
    EXPECT_EQ(
        endless.script.error(),
        "test.lua:1: instruction limit reached (10000000 per call) (run seed 7, at 00:00:00)");
    Scripted million(
        "function decide(s) local t = {} for i = 1, 1000000 do t[i] = 1 end return t end");
    million.run(1);
    EXPECT_EQ(million.script.error(),
              "test.lua:1: decide(state) returned 1000000 floors, more than 64 (run seed 7, at "
              "00:00:00)");
}

// A call's limits at their edges: 64 floors pressed and 65, a call that
// runs to within a tenth of its instructions and returns, and one that runs
// a tenth past them and returns.
TEST(ScriptOperator, ItsLimitsHoldAtTheirEdges) {
    const std::string inCall = " (run seed 7, at 00:00:00)";
    const struct {
        const char* text;
        std::string said;  // empty: it runs on
    } cases[] = {
        {"function decide(s) local t = {} for i = 1, 64 do t[i] = 0 end return t end", ""},
        {"function decide(s) local t = {} for i = 1, 65 do t[i] = 0 end return t end",
         "test.lua:1: decide(state) returned 65 floors, more than 64" + inCall},
        {"function decide(s) for i = 1, 900000 do end return {} end", ""},
        {"function decide(s) for i = 1, 1100000 do end return {} end",
         "test.lua:1: instruction limit reached (1000000 per call)" + inCall},
    };
    for (const auto& c : cases) {
        Scripted s(c.text, smallBudget);
        s.run(3);
        EXPECT_EQ(s.script.error(), c.said) << c.text;
        EXPECT_EQ(s.model.userOperatorFailed(), !c.said.empty()) << c.text;
    }
}

// A limit reached inside pcall still ends the script: the message names a
// limit, not whatever the script did next.
TEST(ScriptOperator, APcallCannotCatchALimit) {
    for (const char* text :
         {"function decide(s) while true do pcall(function() while true do end end) end end",
          "function decide(s) local t = {} while true do pcall(function() t[#t + 1] = "
          "('x'):rep(4096) .. #t end) end end"}) {
        Scripted s(text, smallBudget);
        s.run(5);
        EXPECT_TRUE(s.model.userOperatorFailed()) << text;
        EXPECT_NE(s.script.error().find("limit reached"), std::string::npos) << s.script.error();
    }
}

// The script's values can run its code where the program reads them (a
// metatable's __len, __index or __tostring, a global table's __index): that
// code is within the budget too, and cannot hang the program.
TEST(ScriptOperator, ItsMetatablesAreWithinTheBudget) {
    const std::string inCall = " (run seed 7, at 00:00:00)";
    const struct {
        const char* text;
        std::string said;
    } cases[] = {
        {"function decide(s) return setmetatable({}, {__len = function() while true do end end}) "
         "end",
         "test.lua:1: instruction limit reached (1000000 per call)" + inCall},
        {"function decide(s) return setmetatable({}, {__len = function() return 1 end,\n"
         "__index = function() while true do end end}) end",
         "test.lua:2: instruction limit reached (1000000 per call)" + inCall},
        {"function decide(s)\n return {setmetatable({}, {__tostring = function() while true do "
         "end end})} end",
         "test.lua:2: instruction limit reached (1000000 per call)" + inCall},
        // Looking decide up at load runs it.
        {"setmetatable(_G, {__index = function() while true do end end})",
         "test.lua:1: instruction limit reached (1000000 per call)"},
        // Lua runs a finalizer with no hook, where nothing could stop it.
        {"function decide(s) return {} end\n"
         "setmetatable({}, {__gc = function() while true do end end})",
         "test.lua:2: a finalizer (__gc) is not allowed"},
    };
    for (const auto& c : cases) {
        Scripted s(c.text, smallBudget);
        s.run(ticksPerMinute);
        EXPECT_TRUE(s.model.userOperatorFailed()) << c.text;
        EXPECT_EQ(s.script.error(), c.said) << c.text;
    }
    // The program's own writes to the snapshot run no metamethod.
    Scripted s(
        "function decide(s) setmetatable(s.car, {__newindex = function() error('ran') "
        "end}) return {} end",
        smallBudget);
    s.run(ticksPerMinute);
    EXPECT_FALSE(s.model.userOperatorFailed()) << s.script.error();
    EXPECT_GT(s.script.calls(), 5);
}

// A cap on memory met anywhere (opening the libraries, loading, the
// snapshot, the call) ends the script with its message, never the program.
TEST(ScriptOperator, AMemoryCapMetAnywhereEndsTheScriptOnly) {
    const std::string text =
        "hoard = {}\nfunction decide(s) hoard[#hoard + 1] = {s.tick, s.seconds} return {} end";
    int failedLoading = 0;
    int failedRunning = 0;
    for (std::size_t cap = 4u << 10; cap <= 160u << 10; cap += 2u << 10) {
        Scripted s(text, script::Budget{1'000'000, cap});
        s.run(2 * ticksPerMinute);
        if (!s.script.error().empty()) {
            ++(s.script.calls() == 0 ? failedLoading : failedRunning);
            const std::string said = s.script.error();
            EXPECT_EQ(said.rfind("test.lua:", 0), 0) << cap << ": " << said;
            EXPECT_NE(said.find(": memory limit reached (" + std::to_string(cap >> 10) + " KiB)"),
                      std::string::npos)
                << cap << ": " << said;
        }
    }
    EXPECT_GT(failedLoading, 0);
    EXPECT_GT(failedRunning, 0);
}

// What the process really holds for the state stays within the cap: its
// blocks' pages and their slabs' room, all in the state's own region.
TEST(ScriptOperator, TheMemoryCapHoldsForWhatTheProcessHolds) {
    if (addressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer's shadow of the region is resident memory too";
    }
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        std::size_t size = 0;
        std::size_t pages = 0;
        statm >> size >> pages;
        return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    };
    const std::size_t before = resident();
    Scripted s("hoard = {} local i = 0 while true do i = i + 1 hoard[i] = 's' .. i end",
               script::Budget{100'000'000, 8u << 20, std::chrono::seconds(20)});
    const std::size_t held = resident() - before;
    EXPECT_NE(s.script.error().find("memory limit reached (8 MiB)"), std::string::npos)
        << s.script.error();
    EXPECT_LE(s.script.memoryUsed(), 8u << 20);
    EXPECT_GT(held, 2u << 20) << "it was filled";
    // The model's own and the region's map of its pages are a few kilobytes.
    EXPECT_LE(held, (8u << 20) + (256u << 10));
}

// Every function the program hands a script checks what it is given: each
// called with values of the wrong kind fails with one line at the call, and
// the model runs on (the sanitized build sees that nothing else happens).
TEST(ScriptOperator, EveryFunctionItIsHandedRefusesWhatIsNotItsArguments) {
    const std::vector<const char*> notTables{"nil", "12345", "'riding'", "print", "true"};
    const std::vector<const char*> notIndexable{"nil", "12345", "print", "true"};
    const std::vector<const char*> notStrings{"nil", "{}", "print", "true"};
    const std::vector<const char*> notIntegers{"nil", "'x'", "{}", "print", "true", "1.5"};
    const std::vector<const char*> notFunctions{"nil", "12345", "'riding'", "{}", "true"};
    const auto without = [](std::vector<const char*> values, const char* left) {
        values.erase(std::find(values.begin(), values.end(), std::string_view(left)));
        return values;
    };
    const struct {
        const char* call;  // %s is the value
        std::vector<const char*> wrong;
    } cases[] = {
        {"getmetatable(s).__index(%s, 'riding')", notTables},
        {"getmetatable(s.car).__index(%s, 'standing')", notTables},
        {"next(%s)", notTables},
        {"local step = ipairs({}) step(%s, 0)", notIndexable},
        {"local step = ipairs({}) step({}, %s)", notIntegers},
        {"for k in pairs(%s) do end", notTables},
        {"setmetatable(%s, {})", notTables},
        {"load(%s)", notStrings},
        {"xpcall(error, %s)", notFunctions},
        {"tonumber('10', %s)", without(notIntegers, "nil")},
        {"string.format(%s)", notStrings},
        {"string.format('%%d', %s)", notIntegers},
        {"string.rep(%s, 2)", notStrings},
        {"string.rep('x', %s)", notIntegers},
        {"string.byte(%s)", notStrings},
        {"string.find(%s, 'x')", notStrings},
        {"string.find('x', %s)", notStrings},
        {"string.find('x', 'x', %s)", without(notIntegers, "nil")},
        {"string.match(%s, 'x')", notStrings},
        {"string.gmatch(%s, 'x')", notStrings},
        {"string.gsub('x', 'x', %s)", {"nil", "true"}},
        {"table.insert(%s, 1)", notTables},
        {"table.insert({}, %s, 1)", without(notIntegers, "nil")},
        {"table.remove(%s)", notTables},
        {"table.move(%s, 1, 2, 1)", notTables},
        {"table.move({}, %s, 2, 1)", notIntegers},
        {"table.concat(%s)", notTables},
        {"table.concat({}, %s)", without(notStrings, "nil")},
        {"table.unpack(%s)", notIndexable},
        {"table.sort(%s)", notTables},
        {"table.sort({2, 1}, %s)", without(notFunctions, "nil")},
    };
    for (const auto& c : cases) {
        for (const char* wrong : c.wrong) {
            char call[200];
            std::snprintf(call, sizeof call, c.call, wrong);
            // The text names a late field of each table, so that both have their metatables.
            const std::string text =
                std::string("function decide(s) -- s.riding s.car.standing\n") + call +
                "\nreturn {}\nend";
            Scripted s(text, smallBudget);
            for (int step = 0; step < 3; ++step) {
                s.model.step(FrameInput{});
            }
            EXPECT_TRUE(s.model.userOperatorFailed()) << call;
            const std::string said = s.script.error();
            EXPECT_EQ(said.rfind("test.lua:2: ", 0), 0) << call << ": " << said;
            EXPECT_EQ(said.find('\n'), std::string::npos) << call << ": " << said;
            EXPECT_EQ(s.model.ticks(), 3) << call;
        }
    }
    // What the program's tables are is its own: their metatables are not the script's.
    Scripted s(
        "function decide(s) -- s.riding s.car.standing\n"
        "assert(getmetatable(s) == false and getmetatable(s.car) == false)\n"
        "assert(not pcall(setmetatable, s, {}))\nreturn {}\nend",
        smallBudget);
    s.run(3);
    EXPECT_FALSE(s.model.userOperatorFailed()) << s.script.error();
}

// A text made for log() and left by an error in the middle, a __tostring
// that raises, is Lua's to collect: sixteen minutes of such calls hold what
// the same lines logged without the failing value hold.
TEST(ScriptOperator, ALogCutShortByAnErrorLeavesNothingBehind) {
    if (addressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer keeps what is freed aside for a while";
    }
    const auto resident = [] {
        std::ifstream statm("/proc/self/statm");
        std::size_t size = 0;
        std::size_t pages = 0;
        statm >> size >> pages;
        return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    };
    const auto grown = [&](const char* value) {
        const std::size_t before = resident();
        Scripted s(
            std::string("local bad = setmetatable({}, {__tostring = function() error('no') end})\n"
                        "local z = ('z'):rep(200)\n"
                        "function decide(s)\n"
                        "  for i = 1, 100 do pcall(log, z, ") +
            value + ") end\n  return {}, {wake = 2}\nend\n");
        s.run(16 * ticksPerMinute);
        EXPECT_FALSE(s.model.userOperatorFailed()) << s.script.error();
        EXPECT_GT(s.script.calls(), 300);
        const std::size_t after = resident();
        return after > before ? after - before : 0;
    };
    const std::size_t plain = grown("'fine'");
    const std::size_t failing = grown("bad");
    EXPECT_LE(failing, plain + plain / 10 + (1u << 20));
}

// A block the cap refuses first lets Lua collect its garbage and ask again:
// the limit is met only when what is held does not fit.
TEST(ScriptOperator, TheMemoryLimitIsMetOnlyWhenCollectingDoesNotHelp) {
    const char* const dropped =
        "function decide(s)\n"
        "  local a = ('x'):rep(3 * 2^20) a = nil\n"
        "  local b = ('y'):rep(3 * 2^20)\n"
        "  return {}\nend";
    Scripted fits(dropped, memoryBudget);
    fits.run(3);
    EXPECT_FALSE(fits.model.userOperatorFailed()) << fits.script.error();
    const char* const held =
        "function decide(s)\n"
        "  local a = ('x'):rep(3 * 2^20)\n"
        "  local b = ('y'):rep(3 * 2^20)\n"
        "  return {}\nend";
    Scripted full(held, memoryBudget);
    full.run(3);
    EXPECT_EQ(full.script.error(),
              "test.lua:3: memory limit reached (8 MiB) (run seed 7, at 00:00:00)");
}

// Every limit reached leaves nothing behind, whatever the script's name,
// which the sanitized build's leak check sees.
TEST(ScriptOperator, ALimitLeavesNothingBehind) {
    for (const char* text :
         {"function decide(s) while true do end end",
          "function decide(s) local t = {} while true do t[#t + 1] = ('x'):rep(1000):rep(100) end "
          "end"}) {
        Model model(Scripted::optionsOf(Traffic::Level::busy));
        script::Operator script(
            "/a/directory/of/the/user's/with/a-name-longer-than-a-string-keeps.lua", text, 7,
            {10'000'000, 8u << 20, std::chrono::milliseconds(200)});
        model.useOperator(&script);
        model.step(FrameInput{});
        EXPECT_TRUE(model.userOperatorFailed()) << text;
        EXPECT_NE(script.error().find("limit reached"), std::string::npos) << script.error();
    }
}

// A script's runs are the same whatever the threads.
TEST(ScriptOperator, RunsAreTheSameWhateverTheThreads) {
    batch::Plan plan = planOf(Traffic::Level::busy, {"nearest.lua", shipped("nearest.lua")});
    plan.runs = 4;
    plan.jobs = 1;
    const auto one = batch::runAll(plan);
    plan.jobs = 8;
    const auto eight = batch::runAll(plan);
    for (std::size_t r = 0; r < one.size(); ++r) {
        EXPECT_EQ(one[r].figures, eight[r].figures) << "run " << r;
    }
}

// Plans whose script fails in some runs only, at a tick of each run's own:
// the first failure in plan and run order is told whatever the threads,
// although the runs after it need not start.
TEST(ScriptOperator, TheFirstFailureIsToldWhateverTheThreads) {
    const batch::Script failing{"failing.lua", R"(
        local failsAt = math.random(2) == 1 and math.random(300, 3000) or nil
        function decide(s)
          if failsAt and s.tick >= failsAt then error("failed at " .. s.tick) end
          return {}
        end)"};
    std::vector<batch::Plan> plans(3, planOf(Traffic::Level::busy, failing));
    for (std::size_t p = 0; p < plans.size(); ++p) {
        plans[p].options.seed += static_cast<std::uint32_t>(100 * p);
        plans[p].runs = 6;
    }
    std::string expected;  // every run by itself, in order
    for (std::size_t p = 0; p < plans.size() && expected.empty(); ++p) {
        for (int r = 0; r < plans[p].runs && expected.empty(); ++r) {
            const batch::Run run = batch::runOne(plans[p], r);
            expected = run.error;
            if (!expected.empty()) {
                // It names its run's seed and the simulated time, so that --seed finds it.
                const std::int64_t failsAt =
                    std::stoll(expected.substr(expected.find("failed at ") + 10));
                char when[64];
                std::snprintf(when, sizeof when, " (run seed %u, at 00:%02lld:%02lld)",
                              plans[p].options.seed + static_cast<std::uint32_t>(r),
                              static_cast<long long>(failsAt / ticksPerMinute),
                              static_cast<long long>(failsAt / ticksPerSecond % 60));
                EXPECT_NE(expected.find(when), std::string::npos) << expected;
            }
        }
    }
    ASSERT_NE(expected, "");
    ASSERT_NE(expected, batch::runOne(plans[0], 0).error) << "a later run fails first";
    for (int jobs : {1, 2, 8}) {
        for (batch::Plan& plan : plans) {
            plan.jobs = jobs;
        }
        const auto runs = batch::runPlans(plans);
        std::string first;
        for (std::size_t p = 0; p < runs.size() && first.empty(); ++p) {
            first = batch::firstError(runs[p]);
        }
        EXPECT_EQ(first, expected) << jobs << " threads";
    }
}

// What the runs print reaches stderr run by run, in order, whatever the
// threads, and none of it is held once told: a run that ends before the
// runs before it (the odd seeds here are quick, the even ones slow) keeps
// its lines aside until their turn.
TEST(ScriptOperator, PrintedLinesAreToldInOrderAndLetGo) {
    const batch::Script printing{"printing.lua", R"(
        local printed = false
        function decide(s)
          if s.context.seed % 2 == 0 then for i = 1, 2e5 do end end
          if not printed then
            printed = true
            for i = 1, s.context.seed % 3 + 1 do print("run", s.context.run, "line\n" .. i) end
          end
          return {}
        end)"};
    batch::Plan plan = planOf(Traffic::Level::busy, printing);
    plan.runs = 12;
    plan.durationTicks = 2 * ticksPerMinute;
    std::string expected;
    for (int r = 0; r < plan.runs; ++r) {
        for (int i = 1; i <= static_cast<int>((plan.options.seed + r) % 3) + 1; ++i) {
            expected += "printing.lua (run seed " + std::to_string(plan.options.seed + r) +
                        "): run\t" + std::to_string(r + 1) + "\tline\\n" + std::to_string(i) + "\n";
        }
    }
    for (int jobs : {1, 4}) {
        plan.jobs = jobs;
        testing::internal::CaptureStderr();
        const auto runs = batch::runPlans({plan});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << jobs << " threads";
        for (const batch::Run& run : runs.front()) {
            EXPECT_TRUE(run.printed.empty()) << jobs << " threads";
        }
    }
}

// math.random follows the run's seed: the same seed, the same presses.
TEST(ScriptOperator, RandomFollowsTheSeed) {
    const std::string text = R"(
        function decide(s) return { math.random(0, 5) } end)";
    const auto figuresWith = [&](std::uint32_t seed) {
        batch::Plan plan = planOf(Traffic::Level::busy, {"random.lua", text});
        plan.options.seed = seed;
        plan.runs = 1;
        return batch::runAll(plan)[0].figures;
    };
    EXPECT_EQ(figuresWith(3), figuresWith(3));
    EXPECT_NE(figuresWith(3), figuresWith(4));
}

// A script file that cannot be read is told with the system's reason; one
// of 1 MiB is read, one byte more is not.
TEST(ScriptOperator, ScriptFilesAreReadWithCare) {
    const std::string edge = uniqueTempFile("edge.lua");
    const std::string past = uniqueTempFile("past.lua");
    std::ofstream(edge) << std::string(script::maxScriptBytes, ' ');
    std::ofstream(past) << std::string(script::maxScriptBytes + 1, ' ');
    const struct {
        std::string path;
        std::string said;  // empty: it is read
    } cases[] = {
        {"/nonexistent/x.lua", "/nonexistent/x.lua: No such file or directory"},
        {"/dev/zero", "/dev/zero: not a regular file, not a script"},
        {"/tmp", "/tmp: a directory, not a script"},
        {"/proc/self/mem", "/proc/self/mem: cannot be read: Input/output error"},
        {past, past + ": larger than 1 MiB, not an operator script"},
        {edge, ""},
        {std::string(ELEVATOR_SOURCE_DIR) + "/operators/nearest.lua", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<std::string> text = script::readScript(c.path, error);
        EXPECT_EQ(text.has_value(), c.said.empty()) << c.path;
        EXPECT_EQ(error, c.said) << c.path;
    }
    std::string unused;
    EXPECT_EQ(script::readScript(edge, unused).value_or("").size(), script::maxScriptBytes);
    EXPECT_EQ(script::scriptLabel("/home/me/operators/nearest.lua"), "nearest.lua");
    EXPECT_EQ(script::scriptLabel("a-very-long-operator-name.lua"), "a-very-long-op..");
}

}  // namespace
