#include "script_operator.h"

#include <lua.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "layout.h"
#include "model.h"
#include "ticks.h"

// What the state may spend, and whether a call went past it. A limit, once
// reached, holds: the count hook then fails every instruction, so that a
// script's own pcall cannot carry on past it.
struct ScriptOperator::Limits {
    Budget budget;
    std::size_t used = 0;
    bool memoryReached = false;
    std::int64_t instructions = 0;
    bool instructionsReached = false;
};

namespace {

constexpr int hookEvery = 1000;  // instructions between two looks at the budget
constexpr std::size_t maxScriptBytes = 1u << 20;

ScriptOperator::Limits*& limitsOf(lua_State* lua) {
    return *static_cast<ScriptOperator::Limits**>(lua_getextraspace(lua));
}

void* allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* limits = static_cast<ScriptOperator::Limits*>(data);
    const std::size_t old = block == nullptr ? 0 : oldSize;
    if (newSize == 0) {
        limits->used -= old;
        std::free(block);
        return nullptr;
    }
    if (newSize > old && limits->used + (newSize - old) > limits->budget.memory) {
        limits->memoryReached = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr) {
        limits->used = limits->used - old + newSize;
    }
    return grown;
}

void countInstructions(lua_State* lua, lua_Debug* /*unused*/) {
    ScriptOperator::Limits* limits = limitsOf(lua);
    limits->instructions += hookEvery;
    if (limits->instructions <= limits->budget.instructions && !limits->memoryReached) {
        return;
    }
    limits->instructionsReached = !limits->memoryReached;
    lua_sethook(lua, countInstructions, LUA_MASKCOUNT, 1);
    lua_Debug here{};
    int line = 0;
    std::string where = "?";
    if (lua_getstack(lua, 0, &here) != 0 && lua_getinfo(lua, "Sl", &here) != 0) {
        line = here.currentline;
        where = here.short_src;
    }
    if (limits->memoryReached) {
        luaL_error(lua, "%s:%d: memory limit reached (%d MiB)", where.c_str(), line,
                   static_cast<int>(limits->budget.memory >> 20));
    }
    luaL_error(lua, "%s:%d: instruction limit reached (%I per call)", where.c_str(), line,
               static_cast<lua_Integer>(limits->budget.instructions));
}

// print() writes to stderr, so that a batch's report on stdout stays whole.
int printToStderr(lua_State* lua) {
    const int n = lua_gettop(lua);
    for (int i = 1; i <= n; ++i) {
        std::fprintf(stderr, "%s%s", i > 1 ? "\t" : "", luaL_tolstring(lua, i, nullptr));
        lua_pop(lua, 1);
    }
    std::fputc('\n', stderr);
    return 0;
}

// load() of text only: a binary chunk could break the interpreter.
int loadText(lua_State* lua) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(lua, 1, &size);
    const char* name = luaL_optstring(lua, 2, "=(load)");
    if (luaL_loadbufferx(lua, text, size, name, "t") != LUA_OK) {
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

void openLibraries(lua_State* lua, std::uint32_t seed) {
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                  {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(lua, library.name, library.func, 1);
        lua_pop(lua, 1);
    }
    for (const char* unsafe : {"dofile", "loadfile", "collectgarbage", "require"}) {
        lua_pushnil(lua);
        lua_setglobal(lua, unsafe);
    }
    lua_pushcfunction(lua, loadText);
    lua_setglobal(lua, "load");
    lua_pushcfunction(lua, printToStderr);
    lua_setglobal(lua, "print");
    lua_getglobal(lua, "setmetatable");
    lua_pushcclosure(lua, setMetatable, 1);
    lua_setglobal(lua, "setmetatable");
    lua_getglobal(lua, LUA_STRLIBNAME);
    lua_pushnil(lua);
    lua_setfield(lua, -2, "dump");
    lua_pop(lua, 1);
    // The run's seed, so that a run is the same on every machine.
    lua_getglobal(lua, LUA_MATHLIBNAME);
    lua_getfield(lua, -1, "randomseed");
    lua_pushinteger(lua, static_cast<lua_Integer>(seed));
    lua_call(lua, 1, 0);
    lua_pop(lua, 1);
}

// The snapshot's keys and the direction's words, interned once in a table
// of the registry, in this order: a key is then an array lookup, not a
// string to hash.
enum SnapshotKey : std::uint8_t {
    tickKey,
    secondsKey,
    refusedKey,
    carKey,
    callsKey,
    ridersKey,
    waitingKey,
    positionKey,
    floorKey,
    servingKey,
    movingKey,
    directionKey,
    loadKey,
    freeKey,
    fullKey,
    destinationKey,
    sinceKey,
    waitedKey,
    upWord,
    downWord,
    noneWord,
    snapshotWords
};
constexpr std::array<const char*, snapshotWords> snapshotWordNames = {
    "tick",     "seconds",     "refused", "car",    "calls",     "riders", "waiting",
    "position", "floor",       "serving", "moving", "direction", "load",   "free",
    "full",     "destination", "since",   "waited", "up",        "down",   "none"};

// The snapshot's tables are the program's, made once and refreshed before
// every call. They are written raw, key first: a metatable the script set
// on one must not run its code here. `words` is the keys' table's index.
void pushWord(lua_State* lua, int words, SnapshotKey key) {
    lua_rawgeti(lua, words, key + 1);
}

void setInteger(lua_State* lua, int words, SnapshotKey key, lua_Integer value) {
    pushWord(lua, words, key);
    lua_pushinteger(lua, value);
    lua_rawset(lua, -3);
}

void setNumber(lua_State* lua, int words, SnapshotKey key, lua_Number value) {
    pushWord(lua, words, key);
    lua_pushnumber(lua, value);
    lua_rawset(lua, -3);
}

void setBoolean(lua_State* lua, int words, SnapshotKey key, bool value) {
    pushWord(lua, words, key);
    lua_pushboolean(lua, value ? 1 : 0);
    lua_rawset(lua, -3);
}

// Ends the array on top at `count` entries, whatever it held before.
void truncate(lua_State* lua, lua_Integer count) {
    for (lua_Integer i = count + 1; lua_rawgeti(lua, -1, i) != LUA_TNIL; ++i) {
        lua_pop(lua, 1);
        lua_pushnil(lua);
        lua_rawseti(lua, -2, i);
    }
    lua_pop(lua, 1);
}

void pushTable(lua_State* lua, int reference) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, reference);
}

lua_Number seconds(std::int64_t ticks) {
    return static_cast<lua_Number>(ticks) / ticksPerSecond;
}

}  // namespace

// Item by item, here and in momentOf: the library's copies and comparisons
// call memmove and memcmp, on every tick.
bool ScriptOperator::Moment::operator==(const Moment& other) const {
    if (stopCount != other.stopCount || served != other.served || passengers != other.passengers) {
        return false;
    }
    for (std::size_t i = 0; i < stopCount; ++i) {
        if (stops[i] != other.stops[i]) {
            return false;
        }
    }
    return true;
}

ScriptOperator::Moment ScriptOperator::momentOf(const Model& model) {
    Moment m;
    const std::vector<int>& stops = model.stopList();
    m.stopCount = std::min(stops.size(), m.stops.size());
    for (std::size_t i = 0; i < m.stopCount; ++i) {
        m.stops[i] = stops[i];
    }
    // The car reaching a floor on the stop list, or leaving the one it served.
    m.served = model.floorServed();
    // Not the counts: a passenger who comes as another boards leaves them.
    m.passengers = model.passengerEvents();
    return m;
}

ScriptOperator::ScriptOperator(std::string name, const std::string& text, std::uint32_t seed,
                               Budget budget)
    : scriptName(std::move(name)), limits(std::make_unique<Limits>()) {
    limits->budget = budget;
    state = lua_newstate(allocate, limits.get());
    if (state == nullptr) {
        fail(scriptName + ":1: memory limit reached (" + std::to_string(budget.memory >> 20) +
             " MiB)");
        return;
    }
    limitsOf(state) = limits.get();
    // Each call's garbage is dead by the next: the young die young.
    lua_gc(state, LUA_GCGEN, 0, 0);
    // Whatever may allocate or run the script's code runs protected and
    // within the budget, from the libraries on.
    const Loading loading{this, &text, seed};
    lua_pushcfunction(state, load);
    lua_pushlightuserdata(state, const_cast<Loading*>(&loading));
    protectedCall(1, 0);
}

ScriptOperator::~ScriptOperator() {
    if (state != nullptr) {
        lua_close(state);
    }
}

int ScriptOperator::load(lua_State* lua) {
    const auto* loading = static_cast<const Loading*>(lua_touserdata(lua, 1));
    ScriptOperator& self = *loading->script;
    lua_settop(lua, 0);
    openLibraries(lua, loading->seed);
    for (int& reference : self.tables) {
        lua_createtable(lua, 0, 8);
        reference = luaL_ref(lua, LUA_REGISTRYINDEX);
    }
    lua_createtable(lua, snapshotWords, 0);
    for (std::size_t i = 0; i < snapshotWordNames.size(); ++i) {
        lua_pushstring(lua, snapshotWordNames[i]);
        lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
    }
    self.wordsReference = luaL_ref(lua, LUA_REGISTRYINDEX);
    const char* chunk = lua_pushfstring(lua, "@%s", self.scriptName.c_str());
    if (luaL_loadbufferx(lua, loading->text->data(), loading->text->size(), chunk, "t") != LUA_OK) {
        return lua_error(lua);
    }
    lua_call(lua, 0, 0);
    if (lua_getglobal(lua, "decide") != LUA_TFUNCTION) {
        lua_pushfstring(lua, "%s:1: the script defines no function decide(state)",
                        self.scriptName.c_str());
        return lua_error(lua);
    }
    return 0;
}

bool ScriptOperator::fail(const std::string& why) {
    if (failure.empty()) {
        failure = why;
    }
    return false;
}

// Runs the function under `arguments` on the stack within the limits.
bool ScriptOperator::protectedCall(int arguments, int results) {
    limits->instructions = 0;
    lua_sethook(state, countInstructions, LUA_MASKCOUNT, hookEvery);
    const int status = lua_pcall(state, arguments, results, 0);
    lua_sethook(state, nullptr, 0, 0);
    if (limits->memoryReached || limits->instructionsReached || status != LUA_OK) {
        std::string said;
        if (status != LUA_OK) {
            said = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1)
                                                      : scriptName + ":1: an error";
            lua_pop(state, 1);
        } else {
            // Lua lets some allocations fail and carries on (a table or a
            // stack it would only have shrunk): the call returned, but the
            // cap was met all the same.
            lua_pop(state, results);
        }
        if (limits->memoryReached && said.find("memory limit") == std::string::npos) {
            said = scriptName + ":1: memory limit reached (" +
                   std::to_string(limits->budget.memory >> 20) + " MiB)";
        }
        return fail(said);
    }
    return true;
}

std::string ScriptOperator::label() const {
    return "operator: " + scriptLabel(scriptName);
}

bool ScriptOperator::tick(const Model& model, std::vector<int>& presses) {
    if (!loaded()) {
        return false;
    }
    const Moment now = momentOf(model);
    if (last && *last == now) {
        return true;
    }
    last = now;
    return call(model, presses);
}

bool ScriptOperator::call(const Model& model, std::vector<int>& presses) {
    ++callCount;
    lua_pushcfunction(state, decide);
    lua_pushlightuserdata(state, this);
    lua_pushlightuserdata(state, const_cast<Model*>(&model));
    if (!protectedCall(2, 1)) {
        return false;
    }
    if (lua_type(state, -1) == LUA_TSTRING) {
        const std::string wrong = lua_tostring(state, -1);
        lua_pop(state, 1);
        return fail(wrong);
    }
    lua_pop(state, 1);
    presses.assign(floors.begin(), std::next(floors.begin(), static_cast<std::ptrdiff_t>(pressed)));
    return true;
}

// Calls decide(state) and reads the floors it returns into `floors`; its
// one result is nil, or why the value returned is not a list of floors.
// Lua errors unwind it, so it holds nothing that needs destroying.
int ScriptOperator::decide(lua_State* lua) {
    ScriptOperator& self = *static_cast<ScriptOperator*>(lua_touserdata(lua, 1));
    const Model& model = *static_cast<const Model*>(lua_touserdata(lua, 2));
    lua_settop(lua, 0);
    self.pressed = 0;
    if (lua_getglobal(lua, "decide") != LUA_TFUNCTION) {
        lua_pushfstring(lua, "%s:1: the script defines no function decide(state)",
                        self.scriptName.c_str());
        return lua_error(lua);
    }
    lua_pushvalue(lua, 1);
    self.pushState(model);
    lua_call(lua, 1, 1);
    if (lua_isnil(lua, 2)) {
        lua_pushnil(lua);
        return 1;
    }
    if (!lua_istable(lua, 2)) {
        return wrongValue(lua, self, "decide(state) returned a %s, not a list of floors",
                          luaL_typename(lua, 2));
    }
    const lua_Integer count = luaL_len(lua, 2);
    if (count > static_cast<lua_Integer>(maxPresses)) {
        lua_pushfstring(lua, "%I", count);
        return wrongValue(lua, self, "decide(state) returned %s floors, more than 64",
                          lua_tostring(lua, -1));
    }
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_geti(lua, 2, i);
        int isInteger = 0;
        const lua_Integer floor = lua_tointegerx(lua, -1, &isInteger);
        if (isInteger == 0 || floor < 0 || floor >= layout::floorCount) {
            return wrongValue(lua, self, "decide(state) returned %s, not a floor 0-5",
                              luaL_tolstring(lua, -1, nullptr));
        }
        self.floors[self.pressed++] = static_cast<int>(floor);
        lua_pop(lua, 1);
    }
    lua_pushnil(lua);
    return 1;
}

// Why decide(state)'s value is not a list of floors, named by the line that
// defines decide, which returned it; `what` has one %s, for `shown`.
int ScriptOperator::wrongValue(lua_State* lua, const ScriptOperator& self, const char* what,
                               const char* shown) {
    lua_Debug defined{};
    lua_pushvalue(lua, 1);
    lua_getinfo(lua, ">S", &defined);
    const char* reason = lua_pushfstring(lua, what, shown);
    lua_pushfstring(lua, "%s:%d: %s", self.scriptName.c_str(), defined.linedefined, reason);
    return 1;
}

// The snapshot: what a person at the panel can see and know, in floors,
// seconds of simulated time and kilograms.
void ScriptOperator::pushState(const Model& model) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, wordsReference);
    const int words = lua_gettop(state);
    pushTable(state, tables[snapshotTable]);
    setInteger(state, words, tickKey, model.ticks());
    setNumber(state, words, secondsKey, seconds(model.ticks()));
    setInteger(state, words, refusedKey, model.statistics().refusedCount());

    pushWord(state, words, carKey);
    pushCar(model, words);
    lua_rawset(state, -3);

    const std::vector<int>& stops = model.stopList();
    pushWord(state, words, callsKey);
    pushTable(state, tables[callsTable]);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        lua_pushinteger(state, stops[i]);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    truncate(state, static_cast<lua_Integer>(stops.size()));
    lua_rawset(state, -3);

    const std::vector<human>& riders = model.riding();
    pushWord(state, words, ridersKey);
    pushTable(state, tables[ridersTable]);
    for (std::size_t i = 0; i < riders.size(); ++i) {
        lua_pushinteger(state, riders[i].destination);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    truncate(state, static_cast<lua_Integer>(riders.size()));
    lua_rawset(state, -3);

    pushWord(state, words, waitingKey);
    pushWaiting(model, words);
    lua_rawset(state, -3);
    lua_remove(state, words);  // the snapshot is left on top
}

void ScriptOperator::pushCar(const Model& model, int words) {
    pushTable(state, tables[carTable]);
    const Model::Direction heading = model.heading();
    setNumber(state, words, positionKey, model.carFloor());
    setInteger(state, words, floorKey, model.lastServed());
    pushWord(state, words, servingKey);
    if (model.floorServed() >= 0) {
        lua_pushinteger(state, model.floorServed());
    } else {
        lua_pushnil(state);
    }
    lua_rawset(state, -3);
    const bool up = heading == Model::Direction::up;
    const bool down = heading == Model::Direction::down;
    setBoolean(state, words, movingKey, up || down);
    pushWord(state, words, directionKey);
    pushWord(state, words, up ? upWord : (down ? downWord : noneWord));
    lua_rawset(state, -3);
    setInteger(state, words, loadKey, model.carLoad());
    const int kilograms = model.carLoad();
    setInteger(state, words, freeKey,
               kilograms > layout::maxBoardingLoad
                   ? 0
                   : (layout::maxBoardingLoad - kilograms) / layout::humanMass + 1);
    setBoolean(state, words, fullKey, model.carLoad() >= layout::fullLoad);
}

void ScriptOperator::pushWaiting(const Model& model, int words) {
    // One table per place in the queue, kept from call to call.
    const std::vector<human>& waiting = model.waiting();
    pushTable(state, tables[waitingTable]);
    pushTable(state, tables[placeTables]);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const auto place = static_cast<lua_Integer>(i) + 1;
        if (lua_rawgeti(state, -1, place) != LUA_TTABLE) {
            lua_pop(state, 1);
            lua_createtable(state, 0, 4);
            lua_pushvalue(state, -1);
            lua_rawseti(state, -3, place);
        }
        setInteger(state, words, floorKey, waiting[i].floor);
        setInteger(state, words, destinationKey, waiting[i].destination);
        setNumber(state, words, sinceKey, seconds(waiting[i].journey.createdAt));
        setNumber(state, words, waitedKey, seconds(model.ticks() - waiting[i].journey.createdAt));
        lua_rawseti(state, -3, place);
    }
    lua_pop(state, 1);
    truncate(state, static_cast<lua_Integer>(waiting.size()));
}

std::optional<std::string> readScript(const std::string& path, std::string& error) {
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": cannot read the script";
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file, not a script";
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > maxScriptBytes) {
        error = path + ": larger than 1 MiB, not an operator script";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        error = path + ": cannot read the script";
        return std::nullopt;
    }
    return text.str();
}

std::string scriptLabel(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    constexpr std::size_t longest = 16;
    if (name.size() > longest) {
        name.resize(longest - 2);
        name += "..";
    }
    return name;
}
