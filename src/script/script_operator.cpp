#include "script_operator.h"

#include <lua.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

void setInteger(lua_State* lua, const char* key, lua_Integer value) {
    lua_pushinteger(lua, value);
    lua_setfield(lua, -2, key);
}

void setNumber(lua_State* lua, const char* key, lua_Number value) {
    lua_pushnumber(lua, value);
    lua_setfield(lua, -2, key);
}

void setBoolean(lua_State* lua, const char* key, bool value) {
    lua_pushboolean(lua, value ? 1 : 0);
    lua_setfield(lua, -2, key);
}

lua_Number seconds(std::int64_t ticks) {
    return static_cast<lua_Number>(ticks) / ticksPerSecond;
}

}  // namespace

bool ScriptOperator::Moment::operator==(const Moment& other) const {
    return stopCount == other.stopCount && stops == other.stops && served == other.served &&
           heading == other.heading && waiting == other.waiting && riders == other.riders;
}

ScriptOperator::Moment ScriptOperator::momentOf(const Model& model) {
    Moment m;
    const std::vector<int>& stops = model.stopList();
    m.stopCount = std::min(stops.size(), m.stops.size());
    std::copy_n(stops.begin(), m.stopCount, m.stops.begin());
    m.served = model.floorServed();
    // Up, down or neither, as the snapshot tells it.
    const Model::Direction heading = model.heading();
    m.heading = heading == Model::Direction::up ? 1 : (heading == Model::Direction::down ? -1 : 0);
    m.waiting = model.waiting().size();
    m.riders = model.riding().size();
    return m;
}

ScriptOperator::ScriptOperator(std::string name, const std::string& text, std::uint32_t seed,
                               Budget budget)
    : scriptName(std::move(name)), limits(std::make_unique<Limits>()) {
    limits->budget = budget;
    state = lua_newstate(allocate, limits.get());
    if (state == nullptr) {
        fail(scriptName + ":1: no memory for the script");
        return;
    }
    limitsOf(state) = limits.get();
    openLibraries(state, seed);
    // Each call's snapshot is garbage by the next: the young die young.
    lua_gc(state, LUA_GCGEN, 0, 0);
    const std::string chunk = "@" + scriptName;
    if (luaL_loadbufferx(state, text.data(), text.size(), chunk.c_str(), "t") != LUA_OK) {
        fail(lua_tostring(state, -1));
        return;
    }
    if (!protectedCall(0, 0)) {
        return;
    }
    lua_getglobal(state, "decide");
    const bool defined = lua_isfunction(state, -1);
    lua_pop(state, 1);
    if (!defined) {
        fail(scriptName + ":1: the script defines no function decide(state)");
    }
}

ScriptOperator::~ScriptOperator() {
    if (state != nullptr) {
        lua_close(state);
    }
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
        std::string said = lua_isstring(state, -1) != 0 ? lua_tostring(state, -1) : "an error";
        lua_pop(state, 1);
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

bool ScriptOperator::tick(const Model& model, const std::function<void(int)>& press) {
    if (!loaded()) {
        return false;
    }
    const Moment now = momentOf(model);
    if (last && *last == now) {
        return true;
    }
    last = now;
    return call(model, press);
}

bool ScriptOperator::call(const Model& model, const std::function<void(int)>& press) {
    ++callCount;
    lua_getglobal(state, "decide");
    pushState(model);
    if (!protectedCall(1, 1)) {
        return false;
    }
    std::array<int, maxPresses> floors{};
    std::size_t pressed = 0;
    std::string wrong;  // why the value returned is not a list of floors
    if (!lua_isnil(state, -1) && !lua_istable(state, -1)) {
        wrong = "decide(state) returned a " + std::string(luaL_typename(state, -1)) +
                ", not a list of floors";
    } else if (lua_istable(state, -1)) {
        const lua_Integer count = luaL_len(state, -1);
        if (count > static_cast<lua_Integer>(maxPresses)) {
            wrong = "decide(state) returned " + std::to_string(count) + " floors, more than " +
                    std::to_string(maxPresses);
        }
        for (lua_Integer i = 1; wrong.empty() && i <= count; ++i) {
            lua_geti(state, -1, i);
            int isInteger = 0;
            const lua_Integer floor = lua_tointegerx(state, -1, &isInteger);
            if (isInteger == 0 || floor < 0 || floor >= layout::floorCount) {
                wrong = "decide(state) returned " +
                        std::string(luaL_tolstring(state, -1, nullptr)) + ", not a floor 0-5";
                lua_pop(state, 1);
            } else {
                floors[pressed++] = static_cast<int>(floor);
            }
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    if (!wrong.empty()) {
        // Named by the line that defines decide, which returned it.
        lua_getglobal(state, "decide");
        lua_Debug defined{};
        lua_getinfo(state, ">S", &defined);
        return fail(scriptName + ":" + std::to_string(defined.linedefined) + ": " + wrong);
    }
    for (std::size_t i = 0; i < pressed; ++i) {
        press(floors[i]);
    }
    return true;
}

// The snapshot: what a person at the panel can see and know, in floors,
// seconds of simulated time and kilograms.
void ScriptOperator::pushState(const Model& model) {
    lua_createtable(state, 0, 8);
    setInteger(state, "tick", model.ticks());
    setNumber(state, "seconds", seconds(model.ticks()));
    setInteger(state, "refused", model.statistics().refusedCount());

    lua_createtable(state, 0, 8);
    const Model::Direction heading = model.heading();
    setNumber(state, "position", model.carFloor());
    setInteger(state, "floor", model.lastServed());
    if (model.floorServed() >= 0) {
        setInteger(state, "serving", model.floorServed());
    }
    const bool up = heading == Model::Direction::up;
    const bool down = heading == Model::Direction::down;
    setBoolean(state, "moving", up || down);
    lua_pushstring(state, up ? "up" : (down ? "down" : "none"));
    lua_setfield(state, -2, "direction");
    setInteger(state, "load", model.carLoad());
    const int load = model.carLoad();
    setInteger(state, "free",
               load > layout::maxBoardingLoad
                   ? 0
                   : (layout::maxBoardingLoad - load) / layout::humanMass + 1);
    setBoolean(state, "full", model.carLoad() >= layout::fullLoad);
    lua_setfield(state, -2, "car");

    const std::vector<int>& stops = model.stopList();
    lua_createtable(state, static_cast<int>(stops.size()), 0);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        lua_pushinteger(state, stops[i]);
        lua_seti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    lua_setfield(state, -2, "calls");

    const std::vector<human>& riders = model.riding();
    lua_createtable(state, static_cast<int>(riders.size()), 0);
    for (std::size_t i = 0; i < riders.size(); ++i) {
        lua_pushinteger(state, riders[i].destination);
        lua_seti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    lua_setfield(state, -2, "riders");

    const std::vector<human>& waiting = model.waiting();
    lua_createtable(state, static_cast<int>(waiting.size()), 0);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        lua_createtable(state, 0, 4);
        setInteger(state, "floor", waiting[i].floor);
        setInteger(state, "destination", waiting[i].destination);
        setNumber(state, "since", seconds(waiting[i].journey.createdAt));
        setNumber(state, "waited", seconds(model.ticks() - waiting[i].journey.createdAt));
        lua_seti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    lua_setfield(state, -2, "waiting");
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
