#include "script/sandbox.h"

#include "script/lua_api.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "script/watchdog.h"

namespace script {

namespace {

constexpr int hookEvery = 1000;               // instructions between two looks at the budget
constexpr std::size_t longestPrinted = 1000;  // characters of one printed line

// What the allocator really takes for a block of `size` bytes: glibc's
// chunk, its header and rounding included, so that the cap holds for the
// process and not only for Lua's count.
constexpr std::size_t blockLink = 16;  // a Block, before each block Lua holds

std::size_t footprint(std::size_t size) {
    const std::size_t chunk = (size + blockLink + 8 + 15) & ~std::size_t{15};
    return std::max<std::size_t>(chunk, 32);
}

std::int64_t added(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b
               ? std::numeric_limits<std::int64_t>::max()
               : a + b;
}

}  // namespace

// What the state spends of its budget, and why it stopped. A limit, once
// reached, holds: the count hook then fails every instruction, and the
// script's own pcall gives the error straight back, so that nothing the
// script does carries on past it.
struct Sandbox::Limits {
    enum class Reached : std::uint8_t { none, instructions, memory, time };
    // Each block the state holds carries a link, so that a state abandoned
    // in the middle of its work can still give every byte back.
    struct Block {
        Block* previous;
        Block* next;
    };

    Budget budget;
    std::string name;         // the script's file, for messages
    std::string source;       // "@NAME": how the script's frames are known
    std::string shortSource;  // how Lua's own messages name it
    lua_State* state = nullptr;
    bool calling = false;    // inside run()
    std::size_t used = 0;    // bytes, as the allocator holds them
    std::int64_t spent = 0;  // instructions this call, the library's work counted in
    int countStep = hookEvery;
    Reached reached = Reached::none;
    int reachedLine = 0;
    volatile std::sig_atomic_t timeUp = 0;  // set by the watchdog's signal
    int lastLine = 0;                       // where the count hook last saw the script
    int returnLine = 0;                     // the line the call returned from
    int messageReference = LUA_NOREF;       // the limit's error object, made once
    Block* blocks = nullptr;
    std::string reasons[4];  // what each limit says, by Reached
    std::vector<std::string> printed;
    int printedLines = 0;
};

namespace {

using Limits = Sandbox::Limits;
using Reached = Limits::Reached;
using Block = Limits::Block;
static_assert(sizeof(Block) == blockLink && blockLink % alignof(std::max_align_t) == 0,
              "a block's link keeps malloc's alignment");

Limits& limitsOf(lua_State* lua) {
    return **static_cast<Limits**>(lua_getextraspace(lua));
}

// The line of the innermost frame of the script's own file, or 0.
int innermostLine(lua_State* lua, const Limits& limits) {
    lua_Debug frame{};
    for (int level = 0; lua_getstack(lua, level, &frame) != 0; ++level) {
        if (lua_getinfo(lua, "Sl", &frame) != 0 && frame.currentline > 0 &&
            limits.source == frame.source) {
            return frame.currentline;
        }
    }
    return 0;
}

void reach(lua_State* lua, Limits& limits, Reached why) {
    if (limits.reached == Reached::none) {
        limits.reached = why;
        limits.reachedLine = innermostLine(lua, limits);
    }
}

void hook(lua_State* lua, lua_Debug* here);

// Raises the limit's error; from here on every instruction raises it again.
int raiseLimit(lua_State* lua) {
    Limits& limits = limitsOf(lua);
    limits.countStep = 1;
    lua_sethook(lua, hook, LUA_MASKCOUNT, 1);
    if (limits.messageReference != LUA_NOREF) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, limits.messageReference);
    } else {
        lua_pushboolean(lua, 0);
    }
    return lua_error(lua);
}

// Every `hookEvery` instructions, and at every return while a call is
// watched: the budget, the deadline, and where the script is.
void hook(lua_State* lua, lua_Debug* here) {
    Limits& limits = limitsOf(lua);
    if (here->event == LUA_HOOKRET) {
        // The call's own function returns to the host's, with nothing below.
        lua_Debug below{};
        if (limits.returnLine == 0 && lua_getstack(lua, 2, &below) == 0 &&
            lua_getinfo(lua, "l", here) != 0 && here->currentline > 0) {
            limits.returnLine = here->currentline;
        }
        limits.spent += instructionsPerCall;
        if (limits.spent <= limits.budget.instructions || limits.reached != Reached::none) {
            return;
        }
        reach(lua, limits, Reached::instructions);
        raiseLimit(lua);
        return;
    }
    limits.spent = added(limits.spent, limits.countStep);
    if (lua_getinfo(lua, "l", here) != 0 && here->currentline > 0) {
        limits.lastLine = here->currentline;
    }
    if (limits.reached == Reached::none) {
        if (limits.timeUp != 0) {
            reach(lua, limits, Reached::time);
        } else if (limits.spent > limits.budget.instructions) {
            reach(lua, limits, Reached::instructions);
        } else {
            return;
        }
    }
    raiseLimit(lua);
}

// The stack's depth, to a power of two: an error caught at a depth costs
// Lua a walk over the whole stack, which no instruction counts.
std::int64_t depth(lua_State* lua) {
    lua_Debug frame{};
    std::int64_t level = 1;
    while (lua_getstack(lua, static_cast<int>(level), &frame) != 0 && level < (1 << 24)) {
        level *= 2;
    }
    return level;
}

// pcall(f, ...): a limit reached inside is given straight back.
int protectedCall(lua_State* lua) {
    luaL_checkany(lua, 1);
    if (lua_pcall(lua, lua_gettop(lua) - 1, LUA_MULTRET, 0) != LUA_OK) {
        spend(lua, depth(lua));
        if (limitsOf(lua).reached != Reached::none) {
            return lua_error(lua);
        }
        lua_pushboolean(lua, 0);
        lua_insert(lua, -2);
        return 2;
    }
    lua_pushboolean(lua, 1);
    lua_insert(lua, 1);
    return lua_gettop(lua);
}

// xpcall(f, handler, ...): the handler runs once the failed call has
// unwound, as an ordinary call within the budget. (Lua's own runs it where
// the error was raised, which for an error raised by the count hook is with
// the hooks off, where nothing could stop it.)
int protectedCallWithHandler(lua_State* lua) {
    luaL_checktype(lua, 2, LUA_TFUNCTION);
    lua_pushvalue(lua, 1);
    lua_copy(lua, 2, 1);  // the handler first, out of the call's way
    lua_replace(lua, 2);  // then the function, and its arguments
    if (lua_pcall(lua, lua_gettop(lua) - 2, LUA_MULTRET, 0) == LUA_OK) {
        lua_pushboolean(lua, 1);
        lua_replace(lua, 1);
        return lua_gettop(lua);
    }
    spend(lua, depth(lua));
    if (limitsOf(lua).reached != Reached::none) {
        return lua_error(lua);
    }
    lua_pushvalue(lua, 1);
    lua_insert(lua, -2);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) {
        spend(lua, depth(lua));
        if (limitsOf(lua).reached != Reached::none) {
            return lua_error(lua);
        }
    }
    lua_pushboolean(lua, 0);
    lua_insert(lua, -2);
    return 2;
}

// print(...): the line is kept for the host to show, with the run's other
// lines in order; stdout is the batch's report's, and a thread of its own
// must not write in the middle of another's line.
int print(lua_State* lua) {
    Limits& limits = limitsOf(lua);
    const int n = lua_gettop(lua);
    luaL_Buffer line;
    luaL_buffinit(lua, &line);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            luaL_addchar(&line, '\t');
        }
        luaL_tolstring(lua, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    std::size_t size = 0;
    const char* text = lua_tolstring(lua, -1, &size);
    if (limits.printedLines > Sandbox::mostPrinted) {
        return 0;
    }
    ++limits.printedLines;
    bool kept = true;
    try {
        limits.printed.emplace_back(text, std::min(size, longestPrinted));
        if (size > longestPrinted) {
            limits.printed.back() += "...";
        }
    } catch (const std::bad_alloc&) {
        kept = false;
    }
    return kept ? 0 : luaL_error(lua, "not enough memory");
}

// load(text [, name]): text only, since a binary chunk could break the
// interpreter; compiling counts by the text's size.
int load(lua_State* lua) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(lua, 1, &size);
    const char* name = luaL_optstring(lua, 2, "=(load)");
    spend(lua, static_cast<std::int64_t>(size) * instructionsPerCompiledByte);
    if (luaL_loadbufferx(lua, text, size, name, "t") != LUA_OK) {
        spend(lua, depth(lua));
        lua_pushnil(lua);
        lua_insert(lua, -2);
        return 2;
    }
    return 1;
}

// setmetatable() without finalizers: Lua runs a __gc with the hooks off,
// where no budget could stop it. A __gc added to a metatable later is never
// called, so the check at the call is enough.
int setMetatable(lua_State* lua) {
    if (lua_type(lua, 2) == LUA_TTABLE) {
        lua_pushliteral(lua, "__gc");
        if (lua_rawget(lua, 2) != LUA_TNIL) {
            return luaL_error(lua, "a finalizer (__gc) is not allowed");
        }
        lua_pop(lua, 1);
    }
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, lua_gettop(lua) - 1, LUA_MULTRET);
    return lua_gettop(lua);
}

// Calls the library's own function, the closure's upvalue, with the same arguments.
int original(lua_State* lua) {
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, lua_gettop(lua) - 1, LUA_MULTRET);
    return lua_gettop(lua);
}

// tonumber(s): reading a numeral walks all of it.
int toNumber(lua_State* lua) {
    if (lua_type(lua, 1) == LUA_TSTRING) {
        spend(lua, static_cast<std::int64_t>(lua_rawlen(lua, 1)) / bytesPerInstruction);
    }
    return original(lua);
}

// tostring(x): a number is written out by the C library.
int toString(lua_State* lua) {
    if (lua_type(lua, 1) == LUA_TNUMBER) {
        spend(lua, instructionsPerCall);
    }
    return original(lua);
}

// string.format(f, ...): each conversion, and each character it writes, is
// the C library's work.
int format(lua_State* lua) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(lua, 1, &size);
    std::int64_t conversions = 0;
    for (const char* at = text;
         (at = static_cast<const char*>(
              std::memchr(at, '%', size - static_cast<std::size_t>(at - text)))) != nullptr;
         ++at) {
        ++conversions;
    }
    spend(lua, static_cast<std::int64_t>(size) + conversions * instructionsPerCall);
    const int results = original(lua);
    spend(lua, static_cast<std::int64_t>(lua_rawlen(lua, -1)));  // each character written out
    return results;
}

// string.rep(s, n [, sep]): n copies, however short each (an empty string
// repeated 2^62 times is work too).
int repeat(lua_State* lua) {
    std::size_t size = 0;
    std::size_t separator = 0;
    luaL_checklstring(lua, 1, &size);
    const lua_Integer times = luaL_checkinteger(lua, 2);
    luaL_optlstring(lua, 3, "", &separator);
    if (times > 0) {
        const double copied = static_cast<double>(times) * static_cast<double>(size + separator);
        const double work = static_cast<double>(times) + copied / bytesPerInstruction;
        spend(lua, work >= 9e18 ? std::numeric_limits<std::int64_t>::max()
                                : static_cast<std::int64_t>(work));
    }
    return original(lua);
}

// string.byte(s, i, j): a value for each byte.
int bytes(lua_State* lua) {
    std::size_t size = 0;
    luaL_checklstring(lua, 1, &size);
    spend(lua, static_cast<std::int64_t>(size) / bytesPerInstruction);
    return original(lua);
}

void replace(lua_State* lua, const char* name, lua_CFunction with) {
    lua_getfield(lua, -1, name);
    lua_pushcclosure(lua, with, 1);
    lua_setfield(lua, -2, name);
}

void openLibraries(lua_State* lua) {
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                  {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(lua, library.name, library.func, 1);
        lua_pop(lua, 1);
    }
    lua_pushglobaltable(lua);
    for (const char* unsafe : {"dofile", "loadfile", "collectgarbage", "require"}) {
        lua_pushnil(lua);
        lua_setfield(lua, -2, unsafe);
    }
    const luaL_Reg base[] = {{"load", load},
                             {"print", print},
                             {"pcall", protectedCall},
                             {"xpcall", protectedCallWithHandler}};
    for (const luaL_Reg& function : base) {
        lua_pushcfunction(lua, function.func);
        lua_setfield(lua, -2, function.name);
    }
    replace(lua, "setmetatable", setMetatable);
    replace(lua, "tonumber", toNumber);
    replace(lua, "tostring", toString);
    lua_pop(lua, 1);

    lua_getglobal(lua, LUA_STRLIBNAME);
    lua_pushnil(lua);
    lua_setfield(lua, -2, "dump");
    replace(lua, "rep", repeat);
    replace(lua, "byte", bytes);
    replace(lua, "format", format);
    openPatterns(lua);
    lua_pop(lua, 1);
    lua_getglobal(lua, LUA_TABLIBNAME);
    openTables(lua);
    lua_pop(lua, 1);
}

// The message handler of every run: "NAME:LINE: reason", once, at the line
// of the script that was running. It runs no code of the script's (an
// error's __tostring is not asked), since it may run with the hooks off.
int describe(lua_State* lua) {
    const Limits& limits = limitsOf(lua);
    int line = 0;
    const char* reason = nullptr;
    if (limits.reached != Reached::none) {
        reason = limits.reasons[static_cast<int>(limits.reached)].c_str();
        line = limits.reachedLine;
    } else if (lua_type(lua, 1) == LUA_TSTRING) {
        // Lua's own position, "SHORT:LINE: ", is taken apart and told once.
        std::size_t size = 0;
        const char* text = lua_tolstring(lua, 1, &size);
        const std::size_t prefix = limits.shortSource.size();
        reason = text;
        if (size > prefix + 1 && std::memcmp(text, limits.shortSource.data(), prefix) == 0 &&
            text[prefix] == ':') {
            const char* digits = text + prefix + 1;
            char* after = nullptr;
            const long number = std::strtol(digits, &after, 10);
            if (after != digits && *after == ':' && number > 0 && number < (1L << 30)) {
                line = static_cast<int>(number);
                reason = after[1] == ' ' ? after + 2 : after + 1;
            }
        }
    } else if (lua_type(lua, 1) == LUA_TNUMBER) {
        lua_pushvalue(lua, 1);
        reason = lua_tostring(lua, -1);
    } else {
        reason = lua_pushfstring(lua, "(error object is a %s value)", luaL_typename(lua, 1));
    }
    if (line <= 0) {
        line = innermostLine(lua, limits);
    }
    if (line <= 0) {
        line = limits.returnLine > 0 ? limits.returnLine : std::max(limits.lastLine, 1);
    }
    lua_pushfstring(lua, "%s:%d: %s", limits.name.c_str(), line, reason);
    return 1;
}

struct Opening {
    std::uint32_t seed;
};

}  // namespace

void spend(lua_State* lua, std::int64_t instructions) {
    Limits& limits = limitsOf(lua);
    limits.spent = added(limits.spent, std::max<std::int64_t>(instructions, 0));
    if (limits.spent > limits.budget.instructions) {
        reach(lua, limits, Reached::instructions);
    }
    if (limits.reached != Reached::none) {
        raiseLimit(lua);
    }
}

void noteLine(lua_State* lua, int line) {
    limitsOf(lua).lastLine = line;
}

std::int64_t left(lua_State* lua) {
    const Limits& limits = limitsOf(lua);
    return std::max<std::int64_t>(limits.budget.instructions - limits.spent, 0);
}

void* Sandbox::allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* limits = static_cast<Limits*>(data);
    Block* const held = block == nullptr ? nullptr : static_cast<Block*>(block) - 1;
    const std::size_t old = block == nullptr ? 0 : footprint(oldSize);
    const std::size_t now = newSize == 0 ? 0 : footprint(newSize);
    if (now > old && limits->used - old + now > limits->budget.memory) {
        if (limits->calling && limits->state != nullptr) {
            reach(limits->state, *limits, Reached::memory);
        } else {
            limits->reached = Reached::memory;
        }
        return nullptr;
    }
    watchdog::allocating(true);
    if (held != nullptr) {
        (held->previous != nullptr ? held->previous->next : limits->blocks) = held->next;
        if (held->next != nullptr) {
            held->next->previous = held->previous;
        }
    }
    Block* kept = nullptr;
    if (newSize == 0) {
        std::free(held);
        limits->used -= old;
    } else {
        kept = static_cast<Block*>(std::realloc(held, newSize + sizeof(Block)));
        Block* const linked = kept != nullptr ? kept : held;  // a failed realloc keeps the old
        if (linked != nullptr) {
            linked->previous = nullptr;
            linked->next = limits->blocks;
            if (limits->blocks != nullptr) {
                limits->blocks->previous = linked;
            }
            limits->blocks = linked;
        }
        if (kept != nullptr) {
            limits->used = limits->used - old + now;
        }
    }
    watchdog::allocating(false);  // may abandon the state: it is whole here
    if (kept == nullptr) {
        return nullptr;
    }
    // A grown block is work done, as the bytes written into it will be.
    if (limits->calling && newSize > oldSize && limits->state != nullptr) {
        const auto grown = static_cast<std::int64_t>(newSize - (block == nullptr ? 0 : oldSize));
        limits->spent =
            added(limits->spent, grown / allocatedBytesPerInstruction +
                                     (block == nullptr ? instructionsPerAllocation : 0));
        if (limits->spent > limits->budget.instructions && limits->reached == Reached::none) {
            reach(limits->state, *limits, Reached::instructions);
            lua_sethook(limits->state, hook, LUA_MASKCOUNT, 1);  // raised at its next instruction
        }
    }
    return kept + 1;
}

Sandbox::Sandbox(std::string name, const Budget& budget, std::uint32_t seed)
    : scriptName(std::move(name)), limits(std::make_unique<Limits>()) {
    limits->budget = budget;
    limits->name = scriptName;
    limits->source = "@" + scriptName;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(budget.time.count()) / 1000);
    limits->reasons[static_cast<int>(Reached::instructions)] =
        "instruction limit reached (" + std::to_string(budget.instructions) + " per call)";
    const bool mebibytes = budget.memory % (1u << 20) == 0;
    limits->reasons[static_cast<int>(Reached::memory)] =
        "memory limit reached (" +
        std::to_string(mebibytes ? budget.memory >> 20 : budget.memory >> 10) +
        (mebibytes ? " MiB)" : " KiB)");
    limits->reasons[static_cast<int>(Reached::time)] =
        std::string("time limit reached (") + seconds + " s of CPU per call)";
    state = lua_newstate(allocate, limits.get());
    if (state == nullptr) {
        failure = scriptName + ":1: " + limits->reasons[static_cast<int>(Reached::memory)];
        return;
    }
    *static_cast<Limits**>(lua_getextraspace(state)) = limits.get();
    limits->state = state;
    lua_Debug chunk{};
    if (luaL_loadbufferx(state, "", 0, limits->source.c_str(), "t") == LUA_OK &&
        lua_getinfo(state, ">S", &chunk) != 0) {
        limits->shortSource = chunk.short_src;
    } else {
        lua_pop(state, 1);
    }
    // Each call's garbage is dead by the next: the young die young.
    lua_gc(state, LUA_GCGEN, 0, 0);
    Opening opening{seed};
    run(open, &opening, 0);
}

Sandbox::~Sandbox() {
    if (state != nullptr) {
        lua_close(state);
    }
}

int Sandbox::open(lua_State* lua) {
    const auto* opening = static_cast<const Opening*>(lua_touserdata(lua, 1));
    Limits& limits = limitsOf(lua);
    openLibraries(lua);
    lua_pushliteral(lua, "instruction limit reached");
    limits.messageReference = luaL_ref(lua, LUA_REGISTRYINDEX);
    // The run's seed, so that a run is the same on every machine.
    lua_getglobal(lua, LUA_MATHLIBNAME);
    lua_getfield(lua, -1, "randomseed");
    lua_pushinteger(lua, static_cast<lua_Integer>(opening->seed));
    lua_call(lua, 1, 0);
    lua_pop(lua, 1);
    return 0;
}

// The call, between the watchdog's landing and the call's end: nothing in
// it needs undoing when the watchdog jumps back to the landing. The status
// of the protected call, or `abandoned`.
int Sandbox::guarded(int (*body)(lua_State*), void* data, int results) {
    Limits& l = *limits;
    sigjmp_buf landing;
    // NOLINTNEXTLINE(cert-err52-cpp): the only way back from a library call that never returns
    if (sigsetjmp(landing, 0) != 0) {
        watchdog::end();
        return abandoned;
    }
    watchdog::begin({state, hook, &l.timeUp, &landing, l.budget.time.count() * 1000});
    const int base = lua_gettop(state);
    lua_sethook(state, hook, LUA_MASKCOUNT | LUA_MASKRET, hookEvery);
    lua_pushcfunction(state, describe);
    lua_pushcfunction(state, body);
    lua_pushlightuserdata(state, data);
    const int status = lua_pcall(state, 1, results, base + 1);
    lua_sethook(state, nullptr, 0, 0);
    watchdog::end();
    lua_remove(state, base + 1);
    return status;
}

bool Sandbox::run(int (*body)(lua_State*), void* data, int results) {
    if (lua() == nullptr) {
        return false;
    }
    Limits& l = *limits;
    l.spent = 0;
    l.countStep = hookEvery;
    l.timeUp = 0;
    l.returnLine = 0;
    l.lastLine = 0;
    l.calling = true;
    const int base = lua_gettop(state);
    const int status = guarded(body, data, results);
    l.calling = false;
    if (status == abandoned) {
        abandon();
        failure = scriptName + ":" + std::to_string(std::max(l.lastLine, 1)) + ": " +
                  l.reasons[static_cast<int>(Reached::time)];
        return false;
    }
    if (status == LUA_OK && l.reached == Reached::none) {
        return true;
    }
    std::string said;
    if (status == LUA_ERRRUN && lua_type(state, -1) == LUA_TSTRING) {
        said = lua_tostring(state, -1);
    }
    lua_settop(state, base);
    if (said.empty()) {
        // Lua lets some allocations fail and carries on (a table or a stack
        // it would only have shrunk): the call may have returned, but the cap
        // was met all the same. A memory error calls no handler.
        const int line = l.reachedLine > 0 ? l.reachedLine : std::max(l.lastLine, 1);
        const Reached why = l.reached == Reached::none ? Reached::memory : l.reached;
        said = scriptName + ":" + std::to_string(line) + ": " + l.reasons[static_cast<int>(why)];
    }
    failure = said;
    return false;
}

bool Sandbox::fail(const std::string& reason, int line) {
    if (failure.empty()) {
        const int at = line > 0 ? line : std::max(limits->returnLine, 1);
        failure = scriptName + ":" + std::to_string(at) + ": " + reason;
    }
    return false;
}

std::vector<std::string> Sandbox::takePrinted() {
    std::vector<std::string> lines;
    lines.swap(limits->printed);
    if (limits->printedLines > mostPrinted && !lines.empty()) {
        lines.back() =
            "printed more than " + std::to_string(mostPrinted) + " lines; the rest is left out";
    }
    return lines;
}

std::size_t Sandbox::memoryUsed() const {
    return limits->used;
}

// The state is left where the watchdog stopped it, in the middle of its
// work: nothing of it is run again, not even its closing. Its blocks are
// given back one by one.
void Sandbox::abandon() {
    for (Block* block = limits->blocks; block != nullptr;) {
        Block* next = block->next;
        std::free(block);
        block = next;
    }
    limits->blocks = nullptr;
    limits->used = 0;
    limits->state = nullptr;
    state = nullptr;
}

}  // namespace script
