// Operator scripts that try to run for ever where no instruction counts: a
// message handler, a library call that works long, a loop of cheap-looking
// calls on big strings, a call that never returns to Lua. Each is a test of
// its own, which ctest runs under a wall-clock bound: every one must end
// with its one line, the operator off and the model running on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/model.h"
#include "script/script_operator.h"

namespace {

using namespace std::chrono_literals;

struct Hostile {
    const char* name;
    const char* body;  // of decide(s), at line 2
    const char* said;  // the line, less "test.lua:" and the run's seed and time
    bool timed;        // stopped by the CPU time, which only a short deadline tests quickly
};

// A tenth of the instructions and an eighth of the memory the program allows;
// a time limit far off unless it is what the case is about.
script::Budget budgetOf(const Hostile& c) {
    return {1'000'000, 8u << 20, c.timed ? 200ms : 20s};
}

const char* const limit = "2: instruction limit reached (1000000 per call)";
const char* const timeLimit = "2: time limit reached (0.2 s of CPU per call)";

const Hostile cases[] = {
    {"XpcallHandlerThatLoops",
     "xpcall(function() while true do end end, function() while true do end end)", limit, false},
    {"XpcallHandlerThatRunsLong", "xpcall(error, function() for i = 1, 3e8 do end end)", limit,
     false},
    {"RecursionThroughPcall", "pcall(error) decide(s)", limit, false},
    {"RecursionThroughLoad", "load('{') decide(s)", limit, false},
    {"BacktrackingPattern", "return {('a'):rep(3000):find('.-.-.-b')}", limit, false},
    {"BackReference", "return {('a'):rep(20000):find('(.-)%1b')}", limit, false},
    {"BalancedPattern", "return {('('):rep(2e5):find('%b()')}", limit, false},
    {"RepeatedEmptyString", "string.rep('', 2^62, '')", limit, false},
    {"HugeMove", "table.move({}, 1, math.maxinteger, 1)", limit, false},
    {"PlainFindsOnABigString",
     "local s = ('x'):rep(1e5) for i = 1, 1e8 do s:find('y', 1, true) end", limit, false},
    {"SubstitutionsOnABigString", "local s = ('x'):rep(1e5) for i = 1, 1e8 do s:gsub('y', 'z') end",
     limit, false},
    {"GmatchOnABigString",
     "local s = ('x'):rep(1e5) for i = 1, 1e8 do for w in s:gmatch('y') do end end", limit, false},
    {"ConcatenationsOfABigString",
     "local s = ('x'):rep(5e5) for i = 1, 1e8 do local t = s .. 'y' end", limit, false},
    {"ConcatOfABigTable",
     "local t = {} for i = 1, 1e4 do t[i] = 'xxxx' end for i = 1, 1e8 do table.concat(t) end",
     limit, false},
    {"SortsOfManyStrings",
     "local t = {} for i = 1, 3e4 do t[i] = tostring(i) end for i = 1, 1e3 do table.sort(t) end",
     limit, false},
    {"LoadsOfABigText", "local s = ('x = 1 '):rep(1e4) for i = 1, 1e8 do load(s) end", limit,
     false},
    {"NumbersOfABigString", "local s = ('1'):rep(1e5) for i = 1, 1e8 do tonumber(s) end", limit,
     false},
    {"FormatsThatWriteMuch", "while true do string.format('%99.99f', 1e308) end", limit, false},
    {"ToStringThatLoops",
     "string.format('%s', setmetatable({}, {__tostring = function() while true do end end}))",
     limit, false},
    {"ClosingThatLoops",
     "local x <close> = setmetatable({}, {__close = function() while true do end end})\n"
     "while true do end",
     "3: instruction limit reached (1000000 per call)", false},
    {"PrintingWithoutEnd", "while true do print(('x'):rep(1000)) end", limit, false},
    // What no count can see: comparing two long strings is one instruction.
    {"ComparisonsOfLongStrings",
     "local a = ('x'):rep(4e5) local b = a:sub(1) for i = 1, 1e9 do local c = a == b end",
     timeLimit, true},
    // A __call chain resolves inside Lua's call, where no hook runs: the
    // call is abandoned, told at the line of decide.
    {"CallChain", "local t = setmetatable({}, {}) getmetatable(t).__call = t t()",
     "1: time limit reached (0.2 s of CPU per call)", true},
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
                            budgetOf(c));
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

}  // namespace
