// Operator scripts that try to run for ever where no instruction counts: a
// message handler, a library call that works long, a loop of cheap-looking
// calls on big strings, a call that never returns to Lua. Each is a test of
// its own, which ctest runs under a wall-clock bound: every one must end
// with its one line, the operator off and the model running on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "model/model.h"
#include "script/lua_api.h"
#include "script/sandbox.h"
#include "script/script_operator.h"

namespace {

using namespace std::chrono_literals;

struct Hostile {
    const char* name;
    const char* body;  // of decide(s), at line 2
    const char* said;  // the line, less "test.lua:" and the run's seed and time
};

// A tenth of the instructions and an eighth of the memory the program
// allows; a time limit far off, which only a count that missed some work
// would meet.
const script::Budget budget{1'000'000, 8u << 20, 20s};

const char* const limit = "2: instruction limit reached (1000000 per call)";

const Hostile cases[] = {
    {"XpcallHandlerThatLoops",
     "xpcall(function() while true do end end, function() while true do end end)", limit},
    {"XpcallHandlerThatRunsLong", "xpcall(error, function() for i = 1, 3e8 do end end)", limit},
    {"RecursionThroughPcall", "pcall(error) decide(s)", limit},
    {"RecursionThroughLoad", "load('{') decide(s)", limit},
    {"BacktrackingPattern", "return {('a'):rep(3000):find('.-.-.-b')}", limit},
    {"BackReference", "return {('a'):rep(20000):find('(.-)%1b')}", limit},
    {"BalancedPattern", "return {('('):rep(2e5):find('%b()')}", limit},
    {"RepeatedEmptyString", "string.rep('', 2^62, '')", limit},
    {"HugeMove", "table.move({}, 1, math.maxinteger, 1)", limit},
    {"PlainFindsOnABigString",
     "local s = ('x'):rep(1e5) for i = 1, 1e8 do s:find('y', 1, true) end", limit},
    {"SubstitutionsOnABigString", "local s = ('x'):rep(1e5) for i = 1, 1e8 do s:gsub('y', 'z') end",
     limit},
    {"GmatchOnABigString",
     "local s = ('x'):rep(1e5) for i = 1, 1e8 do for w in s:gmatch('y') do end end", limit},
    {"ConcatenationsOfABigString",
     "local s = ('x'):rep(5e5) for i = 1, 1e8 do local t = s .. 'y' end", limit},
    {"ConcatOfABigTable",
     "local t = {} for i = 1, 1e4 do t[i] = 'xxxx' end for i = 1, 1e8 do table.concat(t) end",
     limit},
    {"SortsOfManyStrings",
     "local t = {} for i = 1, 3e4 do t[i] = tostring(i) end for i = 1, 1e3 do table.sort(t) end",
     limit},
    {"LoadsOfABigText", "local s = ('x = 1 '):rep(1e4) for i = 1, 1e8 do load(s) end", limit},
    {"NumbersOfABigString", "local s = ('1'):rep(1e5) for i = 1, 1e8 do tonumber(s) end", limit},
    {"FormatsThatWriteMuch", "while true do string.format('%99.99f', 1e308) end", limit},
    {"ToStringThatLoops",
     "string.format('%s', setmetatable({}, {__tostring = function() while true do end end}))",
     limit},
    {"ClosingThatLoops",
     "local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
     "while true do end",
     "3: instruction limit reached (1000000 per call)"},
    {"PrintingWithoutEnd", "while true do print(('x'):rep(1000)) end", limit},
    // Comparing two long strings is one instruction, and the bytes compared
    // are counted.
    {"ComparisonsOfLongStrings",
     "local a = ('x'):rep(4e5) local b = a:sub(1) for i = 1, 1e9 do local c = a == b end", limit},
    {"OrdersOfLongStrings",
     "local a = ('x'):rep(4e5) local b = a:sub(1) for i = 1, 1e9 do local c = a < b end", limit},
    {"PackingWithALongFormat", "local f = ('x'):rep(1e5) for i = 1, 1e8 do string.packsize(f) end",
     limit},
    // next() over a table emptied of a million entries walks all of their slots.
    {"NextOverAnEmptiedTable",
     "local t = {} for i = 1, 2^17 do t[i] = i end for i = 1, 2^17 do t[i] = nil end "
     "for i = 1, 1e9 do next(t) end",
     limit},
};

// ctest names each case, and so does a failure.
void PrintTo(const Hostile& c, std::ostream* out) {
    *out << c.name;
}

class HostileScript : public testing::TestWithParam<Hostile> {};

TEST_P(HostileScript, EndsWithItsLineAndTheModelRunsOn) {
    const Hostile& c = GetParam();
    Options options;
    options.traffic = Traffic::Level::busy;
    options.operatorOn = true;
    Model model(options);
    script::Operator script("test.lua", std::string("function decide(s)\n") + c.body + "\nend\n", 7,
                            budget);
    ASSERT_TRUE(script.loaded()) << script.error();
    model.useOperator(&script);
    model.step(FrameInput{});
    EXPECT_TRUE(model.userOperatorFailed());
    EXPECT_FALSE(model.operatorOn());
    EXPECT_EQ(script.error(), std::string("test.lua:") + c.said + " (run seed 7, at 00:00:00)");
    for (int step = 0; step < 100; ++step) {
        model.step(FrameInput{});
    }
    EXPECT_EQ(model.ticks(), 101);
}

INSTANTIATE_TEST_SUITE_P(, HostileScript, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });

// A call stuck in one C function, which no hook can stop, ends the program
// once past its deadline, with the line of the script it was called from:
// what the program writes is made complete first (the window's files; a
// batch writes no report).
int spin(lua_State* /*lua*/) {
    for (volatile bool forever = true; forever;) {
    }
    return 0;
}

int spinningScript(lua_State* lua) {
    lua_pushcfunction(lua, spin);
    lua_setglobal(lua, "spin");
    const char* text = "local x = 1\nx = x + 1\nspin()\n";
    if (luaL_loadbufferx(lua, text, std::strlen(text), "@test.lua", "t") != LUA_OK) {
        return lua_error(lua);
    }
    lua_call(lua, 0, 0);
    return 0;
}

void runSpinning() {
    script::Sandbox sandbox("test.lua", {1'000'000, 8u << 20, 200ms}, 7);
    sandbox.atTick(30 * 61);
    sandbox.run(spinningScript, nullptr, 0);
}

void runCallChain() {
    Options options;
    options.traffic = Traffic::Level::busy;
    options.operatorOn = true;
    Model model(options);
    script::Operator script("test.lua",
                            "function decide(s)\n"
                            "local t = setmetatable({}, {}) getmetatable(t).__call = t t()\nend\n",
                            7, {1'000'000, 8u << 20, 200ms});
    model.useOperator(&script);
    model.step(FrameInput{});
}

TEST(StuckCall, EndsTheProgramWithTheLineOfTheScript) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runSpinning(), testing::ExitedWithCode(1),
                "^elevator: test\\.lua:3: time limit reached \\(0\\.2 s of CPU per call\\), in a "
                "call that could not be stopped \\(run seed 7, at 00:01:01\\)\n$");
    // A __call chain resolves inside Lua's call, where no hook runs.
    EXPECT_EXIT(runCallChain(), testing::ExitedWithCode(1),
                "^elevator: test\\.lua:2: time limit reached \\(0\\.2 s of CPU per call\\), in a "
                "call that could not be stopped \\(run seed 7, at 00:00:00\\)\n$");
}

}  // namespace
