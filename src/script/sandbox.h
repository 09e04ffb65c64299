#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/budget.h"

struct lua_State;

namespace script {

// A Lua state for an untrusted script: the base, table, string and math
// libraries only, with everything that could reach the system taken away,
// every library function that could work long counting its work, and
// everything the script can run (loading, its own code, the metamethods
// the host's reads may call) run protected within the budget. Every failure
// is one line, "NAME:LINE: reason", naming the innermost line of the script
// that was running.
class Sandbox {
  public:
    // `name` is the script's file, for messages; `seed` seeds math.random.
    Sandbox(std::string name, const Budget& budget, std::uint32_t seed);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The state, while the script has not failed.
    lua_State* lua() const { return failure.empty() ? state : nullptr; }
    const std::string& name() const { return scriptName; }
    // "NAME:LINE: reason" for the first failure, or empty.
    const std::string& error() const { return failure; }

    // Runs `body` protected within the budget, with `data` as its one
    // argument, and leaves its `results` on the stack; false when it failed.
    bool run(int (*body)(lua_State*), void* data, int results);
    // A failure the host found in what the script gave it, told at `line`;
    // false. Line 0 is the line the script's last call returned from.
    bool fail(const std::string& reason, int line = 0);
    // The simulated time of the calls from now on, which a call stuck past
    // its deadline is told at.
    void atTick(std::int64_t tick);

    // The lines print() wrote since the last time, each without its end;
    // at most `mostPrinted` a run, and then one saying the rest is left out.
    std::vector<std::string> takePrinted();
    static constexpr int mostPrinted = 1000;

    // Bytes the state holds, as the allocator holds them.
    std::size_t memoryUsed() const;

    struct Limits;

  private:
    static void* allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize);
    static int open(lua_State* lua);
    int guarded(int (*body)(lua_State*), void* data, int results);

    std::string scriptName;
    std::unique_ptr<Limits> limits;
    lua_State* state = nullptr;
    std::string failure;
};

// " (run seed S, at HH:MM:SS)": where a failure in a call came, so that
// --seed finds it again.
std::string whenOf(std::uint32_t seed, std::int64_t tick);

// Pushes the text tostring() gives a script for the value at `index`: Lua's,
// but that a value Lua would name by its address (a table without a
// __tostring, a function) is named by its place in the state's own memory,
// the same on every run. It may call the value's __tostring.
int toText(lua_State* lua, int index);

// The comparisons of long strings Lua's VM makes, counted (lua_counted.h
// puts them in place of strcoll and memcmp there).
int countedOrder(const char* a, const char* b);
int countedCompare(const void* a, const void* b, std::size_t size);

// Opens the counted pattern functions (find, match, gmatch, gsub) into the
// string table on top of the stack, and the counted table functions into
// the table library's table on top.
void openPatterns(lua_State* lua);
void openTables(lua_State* lua);

}  // namespace script
