#include "script/sandbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "script/internals.h"
#include "script/lua_api.h"
#include "script/region.h"
#include "script/watchdog.h"

namespace script {

namespace {

constexpr int hookEvery = 1000;               // instructions between two looks at the budget
constexpr std::size_t longestPrinted = 1000;  // characters of one printed line
constexpr std::size_t longestReason = 1000;   // bytes of a failure's reason, its end marked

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

    Budget budget;
    std::uint32_t seed = 0;
    std::string name;         // the script's file, for messages
    std::string source;       // "@NAME": how the script's frames are known
    std::string shortSource;  // how Lua's own messages name it
    std::unique_ptr<Region> region;
    lua_State* state = nullptr;
    bool calling = false;    // inside run()
    std::int64_t spent = 0;  // instructions this call, the library's work counted in
    int countStep = hookEvery;
    std::int64_t tick = -1;  // the simulated time of the call, for messages
    Reached reached = Reached::none;
    int reachedLine = 0;
    int refusedLine = 0;                       // where the last block refused was asked for
    volatile std::sig_atomic_t timeUp = 0;     // set by the watchdog's signal
    volatile std::sig_atomic_t stuckLine = 0;  // noted by it, once the call is stuck
    std::atomic<int> lastLine{0};              // where the count hook last saw the script
    int returnLine = 0;                        // the line the call returned from
    int messageReference = LUA_NOREF;          // the limit's error object, made once
    std::string reasons[4];                    // what each limit says, by Reached
    std::vector<std::string> printed;
    int printedLines = 0;
};

namespace {

using Limits = Sandbox::Limits;
using Reached = Limits::Reached;

// The state whose call runs on this thread, for the counts made from inside
// Lua's own work.
thread_local Limits* calling = nullptr;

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

void reach(lua_State* lua, Limits& limits, Reached why, int line = 0) {
    if (limits.reached == Reached::none) {
        limits.reached = why;
        limits.reachedLine = line > 0 ? line : innermostLine(lua, limits);
    }
}

void hook(lua_State* lua, lua_Debug* here);

// Counted now and raised at the script's next instruction: for work found
// inside Lua's own, where raising is not safe, nor is reading the stack
// (it may be the stack that is being moved); its line is found then.
void chargeQuietly(Limits& limits, std::int64_t instructions) {
    limits.spent = added(limits.spent, instructions);
    if (limits.spent > limits.budget.instructions && limits.reached == Reached::none &&
        limits.state != nullptr) {
        limits.reached = Reached::instructions;
        limits.reachedLine = 0;
        lua_sethook(limits.state, hook, LUA_MASKCOUNT, 1);
    }
}

// Raises the limit's error; from here on every instruction raises it again.
int raiseLimit(lua_State* lua) {
    Limits& limits = limitsOf(lua);
    if (limits.reachedLine <= 0) {
        limits.reachedLine = innermostLine(lua, limits);  // a limit met inside Lua's own work
    }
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
        limits.lastLine.store(here->currentline, std::memory_order_relaxed);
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

// After a protected call failed: a memory error is the cap met, Lua's
// emergency collection having found nothing to give back, and holds as
// every limit does.
void afterFailure(lua_State* lua, int status) {
    Limits& limits = limitsOf(lua);
    if (status == LUA_ERRMEM) {
        reach(lua, limits, Reached::memory, limits.refusedLine);
    }
    spend(lua, depth(lua));
    if (limits.reached != Reached::none) {
        raiseLimit(lua);
    }
}

// pcall(f, ...): a limit reached inside is given straight back.
int protectedCall(lua_State* lua) {
    luaL_checkany(lua, 1);
    const int status = lua_pcall(lua, lua_gettop(lua) - 1, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        afterFailure(lua, status);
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
    const int status = lua_pcall(lua, lua_gettop(lua) - 2, LUA_MULTRET, 0);
    if (status == LUA_OK) {
        lua_pushboolean(lua, 1);
        lua_replace(lua, 1);
        return lua_gettop(lua);
    }
    afterFailure(lua, status);
    lua_pushvalue(lua, 1);
    lua_insert(lua, -2);
    const int handled = lua_pcall(lua, 1, 1, 0);
    if (handled != LUA_OK) {
        afterFailure(lua, handled);
    }
    lua_pushboolean(lua, 0);
    lua_insert(lua, -2);
    return 2;
}

// Where a value lies in the state's own memory, as a pointer's worth for
// %p: the same on every run, where its address is not. A value of no place
// (a number, a boolean) is null, as Lua names it.
const void* placeOf(lua_State* lua, int index) {
    const void* at = lua_topointer(lua, index);
    const Region& region = *limitsOf(lua).region;
    if (at == nullptr || !region.contains(at)) {
        return nullptr;
    }
    // A place, not an address: only ever printed.
    return reinterpret_cast<const void*>(region.offsetOf(at));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

int toText(lua_State* lua, int index) {
    index = lua_absindex(lua, index);
    const int type = lua_type(lua, index);
    const bool named = type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA ||
                       type == LUA_TTHREAD || type == LUA_TLIGHTUSERDATA;
    if (!named || luaL_getmetafield(lua, index, "__tostring") != LUA_TNIL) {
        if (named) {
            lua_pop(lua, 1);
        }
        luaL_tolstring(lua, index, nullptr);
        return 1;
    }
    const char* kind = luaL_typename(lua, index);
    if (luaL_getmetafield(lua, index, "__name") == LUA_TSTRING) {
        kind = lua_tostring(lua, -1);
    }
    lua_pushfstring(lua, "%s: %p", kind, placeOf(lua, index));
    return 1;
}

namespace {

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
        toText(lua, i);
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

int toString(lua_State* lua) {
    luaL_checkany(lua, 1);
    spend(lua, instructionsPerCall);
    return toText(lua, 1);
}

// next(t [, k]): the slots it walks from k to the next key, empty ones
// included, each counted.
int next(lua_State* lua) {
    luaL_checktype(lua, 1, LUA_TTABLE);
    lua_settop(lua, 2);
    const std::int64_t from = slotOf(lua, 1, 2);
    if (lua_next(lua, 1) != 0) {
        spend(lua, std::max<std::int64_t>(slotOf(lua, 1, -2) - from, 0));
        return 2;
    }
    spend(lua, std::max<std::int64_t>(slotCount(lua, 1) - std::max<std::int64_t>(from, 0), 0));
    lua_pushnil(lua);
    return 1;
}

// pairs(t): a __pairs of its own, or the counted next.
int pairs(lua_State* lua) {
    luaL_checkany(lua, 1);
    if (luaL_getmetafield(lua, 1, "__pairs") == LUA_TNIL) {
        lua_pushvalue(lua, lua_upvalueindex(1));
        lua_pushvalue(lua, 1);
        lua_pushnil(lua);
    } else {
        lua_pushvalue(lua, 1);
        lua_call(lua, 1, 3);
    }
    return 3;
}

int ipairsStep(lua_State* lua) {
    const lua_Integer i = luaL_checkinteger(lua, 2);
    lua_pushinteger(lua, static_cast<lua_Integer>(static_cast<lua_Unsigned>(i) + 1u));
    return lua_geti(lua, 1, lua_tointeger(lua, -1)) == LUA_TNIL ? 1 : 2;
}

// ipairs(t): its step is a closure of the state's, as every function a
// script can hold is: a function used as a key is hashed by its address.
int ipairs(lua_State* lua) {
    luaL_checkany(lua, 1);
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_pushvalue(lua, 1);
    lua_pushinteger(lua, 0);
    return 3;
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

// string.format(f, ...): each conversion, and each character it writes, is
// the C library's work. A %s of a value without a __tostring and a %p are
// given the value's place, as tostring names it, not its address.
int format(lua_State* lua) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(lua, 1, &size);
    std::int64_t conversions = 0;
    int argument = 1;
    for (std::size_t at = 0; at < size; ++at) {
        if (text[at] != '%') {
            continue;
        }
        ++at;
        if (at < size && text[at] == '%') {
            continue;
        }
        ++conversions;
        while (at < size && std::strchr("-+ #0123456789.", text[at]) != nullptr) {
            ++at;
        }
        if (at == size || ++argument > lua_gettop(lua)) {
            break;  // Lua's own says what is wrong
        }
        const int type = lua_type(lua, argument);
        if (text[at] == 's' && type != LUA_TSTRING && type != LUA_TNUMBER) {
            toText(lua, argument);
            lua_replace(lua, argument);
        } else if (text[at] == 'p') {
            lua_pushlightuserdata(lua, const_cast<void*>(placeOf(lua, argument)));
            lua_replace(lua, argument);
        }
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

// string.pack, unpack and packsize(f, ...): each option of the format is
// read and acted on, however little it writes ("x" a million times).
int packing(lua_State* lua) {
    std::size_t size = 0;
    luaL_checklstring(lua, 1, &size);
    spend(lua, static_cast<std::int64_t>(size));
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

// Every function of the table on top that is a bare C function becomes a
// closure with an upvalue: a bare one is hashed, as a key, by where the
// program was loaded, which changes from run to run.
void closeOver(lua_State* lua) {
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0) {
        if (lua_iscfunction(lua, -1) == 0) {
            lua_pop(lua, 1);
            continue;
        }
        if (lua_getupvalue(lua, -1, 1) != nullptr) {
            lua_pop(lua, 2);  // the upvalue, the value
            continue;
        }
        const lua_CFunction function = lua_tocfunction(lua, -1);
        lua_pop(lua, 1);
        lua_pushboolean(lua, 1);
        lua_pushcclosure(lua, function, 1);
        lua_pushvalue(lua, -2);
        lua_insert(lua, -2);
        lua_rawset(lua, -4);
    }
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
                             {"xpcall", protectedCallWithHandler},
                             {"tostring", toString}};
    for (const luaL_Reg& function : base) {
        lua_pushcfunction(lua, function.func);
        lua_setfield(lua, -2, function.name);
    }
    replace(lua, "setmetatable", setMetatable);
    replace(lua, "tonumber", toNumber);
    lua_pushboolean(lua, 1);
    lua_pushcclosure(lua, next, 1);
    lua_pushvalue(lua, -1);
    lua_setfield(lua, -3, "next");
    lua_pushcclosure(lua, pairs, 1);
    lua_setfield(lua, -2, "pairs");
    lua_pushboolean(lua, 1);
    lua_pushcclosure(lua, ipairsStep, 1);
    lua_pushcclosure(lua, ipairs, 1);
    lua_setfield(lua, -2, "ipairs");
    closeOver(lua);
    lua_pop(lua, 1);

    lua_getglobal(lua, LUA_STRLIBNAME);
    lua_pushnil(lua);
    lua_setfield(lua, -2, "dump");
    replace(lua, "rep", repeat);
    replace(lua, "byte", bytes);
    replace(lua, "format", format);
    for (const char* name : {"pack", "unpack", "packsize"}) {
        replace(lua, name, packing);
    }
    openPatterns(lua);
    closeOver(lua);
    lua_pop(lua, 1);
    lua_getglobal(lua, LUA_TABLIBNAME);
    openTables(lua);
    closeOver(lua);
    lua_pop(lua, 1);
    lua_getglobal(lua, LUA_MATHLIBNAME);
    closeOver(lua);
    lua_pop(lua, 1);
}

// A reason of any length as a line has room for: cut, its end marked.
const char* clipped(lua_State* lua, const char* reason) {
    const std::size_t size = std::strlen(reason);
    if (size <= longestReason) {
        return reason;
    }
    lua_pushlstring(lua, reason, longestReason - 3);
    lua_pushliteral(lua, "...");
    lua_concat(lua, 2);
    return lua_tostring(lua, -1);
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
        line = limits.returnLine > 0 ? limits.returnLine
                                     : std::max(limits.lastLine.load(std::memory_order_relaxed), 1);
    }
    lua_pushfstring(lua, "%s:%d: %s", limits.name.c_str(), line, clipped(lua, reason));
    return 1;
}

struct Opening {
    std::uint32_t seed;
};

// On the script's thread, from the watchdog's signal, once its call is
// stuck in a C function: where in the script that call was made.
void noteStuck(void* context) {
    auto& limits = *static_cast<Limits*>(context);
    limits.stuckLine = innermostLine(limits.state, limits);
}

std::string stuckLineOf(const void* context) {
    const auto& limits = *static_cast<const Limits*>(context);
    int line = limits.stuckLine;
    if (line <= 0) {
        line = std::max(limits.lastLine.load(std::memory_order_relaxed), 1);
    }
    return limits.name + ":" + std::to_string(line) + ": " +
           limits.reasons[static_cast<int>(Reached::time)] +
           ", in a call that could not be stopped" +
           (limits.tick >= 0 ? whenOf(limits.seed, limits.tick) : "");
}

}  // namespace

int countedOrder(const char* a, const char* b) {
    std::size_t i = 0;
    while (a[i] != '\0' && a[i] == b[i]) {
        ++i;
    }
    if (calling != nullptr) {
        chargeQuietly(*calling, static_cast<std::int64_t>(i + 1) / bytesPerInstruction);
    }
    return static_cast<int>(static_cast<unsigned char>(a[i])) -
           static_cast<int>(static_cast<unsigned char>(b[i]));
}

int countedCompare(const void* a, const void* b, std::size_t size) {
    if (calling != nullptr) {
        chargeQuietly(*calling, static_cast<std::int64_t>(size) / bytesPerInstruction);
    }
    return std::memcmp(a, b, size);
}

std::string whenOf(std::uint32_t seed, std::int64_t tick) {
    const std::int64_t seconds = tick / 30;
    char when[64];
    std::snprintf(when, sizeof when, " (run seed %u, at %02lld:%02d:%02d)", seed,
                  static_cast<long long>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return when;
}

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
    limitsOf(lua).lastLine.store(line, std::memory_order_relaxed);
}

std::int64_t left(lua_State* lua) {
    const Limits& limits = limitsOf(lua);
    return std::max<std::int64_t>(limits.budget.instructions - limits.spent, 0);
}

// Lua's allocator, on the state's region. A block refused is no failure
// yet: Lua collects its garbage and asks again, and raises a memory error
// only when that did not help.
void* Sandbox::allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* limits = static_cast<Limits*>(data);
    if (newSize == 0) {
        if (block != nullptr) {
            limits->region->release(block);
        }
        return nullptr;
    }
    void* kept = limits->region->resize(block, newSize);
    if (kept == nullptr) {
        if (limits->calling && limits->state != nullptr) {
            limits->refusedLine = isStack(limits->state, block)
                                      ? limits->lastLine.load(std::memory_order_relaxed)
                                      : innermostLine(limits->state, *limits);
        }
        return nullptr;
    }
    // A grown block is work done, as the bytes written into it will be.
    const std::size_t before = block == nullptr ? 0 : oldSize;
    if (limits->calling && limits->state != nullptr && newSize > before) {
        chargeQuietly(*limits,
                      static_cast<std::int64_t>(newSize - before) / allocatedBytesPerInstruction +
                          (block == nullptr ? instructionsPerAllocation : 0));
    }
    return kept;
}

Sandbox::Sandbox(std::string name, const Budget& budget, std::uint32_t seed)
    : scriptName(std::move(name)), limits(std::make_unique<Limits>()) {
    limits->budget = budget;
    limits->seed = seed;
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
    limits->region = Region::reserve(budget.memory);
    state = limits->region ? lua_newstate(allocate, limits.get()) : nullptr;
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

// The call, watched: the status of the protected call.
int Sandbox::guarded(int (*body)(lua_State*), void* data, int results) {
    Limits& l = *limits;
    watchdog::Call call;
    call.state = state;
    call.hook = hook;
    call.stopAsked = &l.timeUp;
    call.deadlineMicroseconds = l.budget.time.count() * 1000;
    call.noteWhere = noteStuck;
    call.stuckLine = stuckLineOf;
    call.context = &l;
    watchdog::begin(call);
    Limits* const outer = calling;
    calling = &l;
    const int base = lua_gettop(state);
    lua_sethook(state, hook, LUA_MASKCOUNT | LUA_MASKRET, hookEvery);
    lua_pushcfunction(state, describe);
    lua_pushcfunction(state, body);
    lua_pushlightuserdata(state, data);
    const int status = lua_pcall(state, 1, results, base + 1);
    lua_sethook(state, nullptr, 0, 0);
    calling = outer;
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
    l.stuckLine = 0;
    l.returnLine = 0;
    l.lastLine.store(0, std::memory_order_relaxed);
    l.calling = true;
    const int base = lua_gettop(state);
    const int status = guarded(body, data, results);
    l.calling = false;
    if (status == LUA_OK && l.reached == Reached::none) {
        return true;
    }
    if (status == LUA_ERRMEM) {
        reach(state, l, Reached::memory, l.refusedLine);
    }
    std::string said;
    if (status == LUA_ERRRUN && lua_type(state, -1) == LUA_TSTRING) {
        said = lua_tostring(state, -1);
    }
    lua_settop(state, base);
    if (said.empty()) {
        // A memory error calls no handler; nor does a limit met in a block
        // Lua could do without (a table or a stack it would only have
        // shrunk), after which the call may even have returned.
        const int line = l.reachedLine > 0
                             ? l.reachedLine
                             : std::max(l.lastLine.load(std::memory_order_relaxed), 1);
        const Reached why = l.reached == Reached::none ? Reached::memory : l.reached;
        said = scriptName + ":" + std::to_string(line) + ": " + l.reasons[static_cast<int>(why)];
    }
    failure = said;
    return false;
}

void Sandbox::atTick(std::int64_t tick) {
    limits->tick = tick;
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
    return limits->region ? limits->region->held() : 0;
}

}  // namespace script
