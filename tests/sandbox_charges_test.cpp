// Each charge the sandbox adds for a library call, or for work inside Lua's
// own VM, proven by itself: one call on big arguments reaches the
// instruction limit through that charge (the arguments' own blocks, counted
// too, come to well under the budget), and the same call on arguments half
// as big does not. A charge deleted or weakened fails its case.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_lua.h"

namespace {

constexpr std::int64_t budget = 100'000;

struct ChargedCall {
    const char* name;
    const char* chunk;  // called with the arguments as its varargs
    std::size_t bytes;  // of each argument: the call then costs more than the budget
    int arguments;      // how many such strings
    char fill;
};

// What each costs by the argument's size, worked out from budget.h's rates:
// a byte compiled 4, a byte read or written 1/16, a byte allocated 1/64.
const ChargedCall chargedCalls[] = {
    // 4 a byte: 30,000 bytes are 120,000.
    {"load", "load((...))", 30'000, 1, ' '},
    // 1/16 a byte: 2 MB are 125,000.
    {"tonumber", "return tonumber((...))", 2'000'000, 1, '1'},
    {"byte", "return (string.byte((...)))", 2'000'000, 1, 'x'},
    // The bytes written: 160,000.
    {"format", "return #string.format('%s', (...))", 160'000, 1, 'x'},
    // Each option of the format: 150,000.
    {"packsize", "return string.packsize((...))", 150'000, 1, 'x'},
    // Each copy, and its bytes at 1/16: 100,000 copies of one byte, 106,250.
    {"rep", "return #string.rep('x', #(...))", 100'000, 1, 'x'},
    // Two equal strings of 2 MB compared, 1/16 a byte of them: 125,000.
    {"equal strings", "local a, b = ... return a == b", 2'000'000, 2, 'x'},
    {"ordered strings", "local a, b = ... return a < b", 2'000'000, 2, 'x'},
    // Blocks of 2, 2 and 4 MB made: 1/64 a byte, 131,072.
    {"blocks allocated", "local a, b = ... return #(a .. b)", 2'097'152, 2, 'x'},
};

void PrintTo(const ChargedCall& c, std::ostream* out) {
    *out << c.name;
}

class SandboxCharge : public testing::TestWithParam<ChargedCall> {};

TEST_P(SandboxCharge, AloneReachesTheLimitAndJustUnderItDoesNot) {
    const ChargedCall& c = GetParam();
    const script::Budget small{budget, 64u << 20, std::chrono::seconds(20)};
    for (const std::size_t bytes : {c.bytes, c.bytes / 2}) {
        const std::vector<reference::Argument> arguments(
            static_cast<std::size_t>(c.arguments),
            reference::Argument::of(std::string(bytes, c.fill)));
        const std::string said =
            reference::runInSandbox(c.chunk, arguments.data(), arguments.size(), small);
        if (bytes == c.bytes) {
            EXPECT_EQ(said, "failed test.lua:1: instruction limit reached (100000 per call)")
                << bytes << " bytes";
        } else {
            EXPECT_EQ(said.rfind("ok ", 0), 0u) << bytes << " bytes: " << said;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SandboxCharge, testing::ValuesIn(chargedCalls),
                         [](const testing::TestParamInfo<ChargedCall>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name)) {
                                 name += ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

}  // namespace
