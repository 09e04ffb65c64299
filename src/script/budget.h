#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace script {

// What a script may spend: instructions per call (the library's work on
// its behalf counted in), bytes for the whole state, and CPU time per call,
// the last line when neither count sees the work: far beyond what the
// instructions take (a call of ten million takes a few tens of
// milliseconds), so that no call the count bounds meets it, on a slow
// machine or under valgrind. The program's are these; a test may set
// smaller ones.
struct Budget {
    std::int64_t instructions = 10'000'000;
    std::size_t memory = 64u << 20;
    std::chrono::milliseconds time{2000};
};

// Work a library function does for the script, in instructions' worth: it
// counts against the call's budget, and past it the instruction limit is
// reached, which raises the limit's error.
void spend(lua_State* lua, std::int64_t instructions);
// What is left of the call's budget, in instructions.
std::int64_t left(lua_State* lua);
// Where the script is about to run, should it be stopped before the count
// hook has seen it: the line a call that never returns is told at.
void noteLine(lua_State* lua, int line);

// What library work costs, in instructions: a byte copied or compared, an
// element of a table moved, a character of a pattern tried.
constexpr std::int64_t bytesPerInstruction = 16;
constexpr std::int64_t instructionsPerElement = 4;
// A block the state allocates costs the allocator and, later, the
// collector; its bytes are counted more lightly than a copy's, since most
// were counted where they were made.
constexpr std::int64_t instructionsPerAllocation = 10;
// A call of a function, Lua's or the library's, costs Lua far more than an
// instruction: it is counted as it returns.
constexpr std::int64_t instructionsPerCall = 20;
// Compiling a text, a byte of it.
constexpr std::int64_t instructionsPerCompiledByte = 4;
constexpr std::int64_t allocatedBytesPerInstruction = 64;

}  // namespace script
