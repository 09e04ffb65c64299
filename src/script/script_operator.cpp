#include "script/script_operator.h"

#include "base/enum_table.h"

#include "script/lua_api.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>

#include "base/layout.h"
#include "base/ticks.h"
#include "files/input_file.h"
#include "model/model.h"
#include "script/trace.h"

namespace script {

namespace {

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
constexpr auto snapshotWordNames = tableOf<snapshotWords, const char*>(
    {"tick",     "seconds",     "refused", "car",    "calls",     "riders", "waiting",
     "position", "floor",       "serving", "moving", "direction", "load",   "free",
     "full",     "destination", "since",   "waited", "up",        "down",   "none"});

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

}  // namespace

Operator::Operator(std::string name, const std::string& text, std::uint32_t seed, Budget budget)
    : sandbox(std::move(name), budget, seed), seed(seed) {
    const Loading loading{this, &text, seed};
    if (!sandbox.run(load, const_cast<Loading*>(&loading), 0)) {
        failed(nullptr);
    }
}

Operator::~Operator() = default;

int Operator::load(lua_State* lua) {
    const auto* loading = static_cast<const Loading*>(lua_touserdata(lua, 1));
    Operator& self = *loading->script;
    lua_settop(lua, 0);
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
    // The fields made only when read: the state's and the car's tables
    // each get a metatable whose __index makes them, for a script whose
    // text names one of them (a metatable costs every read of a field that
    // is nil, car.serving's among them).
    self.wants = lateFieldsNamedIn(*loading->text);
    for (const auto& [table, meta, kind, wanted] :
         {std::tuple{snapshotTable, lateState, LateKind::state, self.wants.state},
          std::tuple{carTable, lateCar, LateKind::car, self.wants.car}}) {
        if (!wanted) {
            continue;
        }
        self.makeLateMetatable(lua, static_cast<int>(kind));
        lua_pushvalue(lua, -1);
        self.tables[meta] = luaL_ref(lua, LUA_REGISTRYINDEX);
        pushTable(lua, self.tables[table]);
        lua_insert(lua, -2);
        lua_setmetatable(lua, -2);
        lua_pop(lua, 1);
    }
    lua_pushlightuserdata(lua, &self);
    lua_pushcclosure(lua, logLine, 1);
    lua_setglobal(lua, "log");
    const char* chunk = lua_pushfstring(lua, "@%s", self.sandbox.name().c_str());
    script::spend(lua, static_cast<std::int64_t>(loading->text->size()) *
                           script::instructionsPerCompiledByte);
    if (luaL_loadbufferx(lua, loading->text->data(), loading->text->size(), chunk, "t") != LUA_OK) {
        return lua_error(lua);
    }
    lua_call(lua, 0, 0);
    if (lua_getglobal(lua, "decide") != LUA_TFUNCTION) {
        return luaL_error(lua, "the script defines no function decide(state)");
    }
    return 0;
}

// The failure, told once: in a call, with the run's seed and the simulated
// time at which it came.
void Operator::failed(const Scene* scene) {
    if (!failure.empty() || sandbox.error().empty()) {
        return;
    }
    failure = sandbox.error();
    if (scene != nullptr) {
        failure += whenOf(seed, scene->ticks());
    }
}

std::string Operator::label() const {
    return scriptLabel(sandbox.name());
}

bool Operator::tick(const Model& model, std::vector<int>& presses) {
    if (!loaded()) {
        return false;
    }
    if (!moments.due(model)) {
        return true;
    }
    const ModelScene scene(model);
    if (!call(scene, presses)) {
        return false;
    }
    if (wants.events || trace != nullptr) {
        see(seen, model);
    }
    return true;
}

bool Operator::decideOn(const Scene& scene, std::vector<int>& presses) {
    return loaded() && call(scene, presses);
}

bool Operator::call(const Scene& scene, std::vector<int>& presses) {
    ++callCount;
    moments.wakeAt(-1);
    callLog.clear();
    const bool traced = trace != nullptr && trace->keeps(scene.ticks());
    std::vector<int> stopsBefore;
    if (traced) {
        stopsBefore = scene.stopList();
    }
    const Calling calling{this, &scene};
    callingScene = &scene;
    sandbox.atTick(scene.ticks());
    const bool ran = sandbox.run(decide, const_cast<Calling*>(&calling), 1);
    callingScene = nullptr;
    if (!ran) {
        failed(&scene);
        return false;
    }
    lua_State* lua = sandbox.lua();
    if (lua_type(lua, -1) == LUA_TSTRING) {
        const std::string wrong = lua_tostring(lua, -1);
        lua_pop(lua, 1);
        sandbox.fail(wrong);
        failed(&scene);
        return false;
    }
    lua_pop(lua, 1);
    presses.assign(floors.begin(), std::next(floors.begin(), static_cast<std::ptrdiff_t>(pressed)));
    decision.tick = scene.ticks();
    decision.calls.assign(scene.stopList().begin(), scene.stopList().end());
    decision.waiters.clear();
    for (const human& w : scene.waiting()) {
        decision.waiters.push_back(
            {w.floor, static_cast<double>(scene.ticks() - w.journey.createdAt) / ticksPerSecond,
             waitingView(w).walkSeconds});
    }
    decision.destinations.clear();
    for (const human& r : scene.riding()) {
        decision.destinations.push_back(r.destination);
    }
    decision.presses.assign(presses.begin(), presses.end());
    decision.wakeTick = moments.wake();
    if (traced) {
        trace->line(traceLine(
            {seed, run, callCount, &scene, &seen, presses, moments.wake(), callLog, stopsBefore}));
    }
    for (std::string& line : callLog) {
        logLines.push_back(std::move(line));
        if (logLines.size() > keptLogLines) {
            logLines.pop_front();
        }
    }
    return true;
}

// Calls decide(state) and reads the floors it returns into `floors`; its
// one result is nil, or why the value returned is not a list of floors.
// Lua errors unwind it, so it holds nothing that needs destroying.
int Operator::decide(lua_State* lua) {
    const auto& calling = *static_cast<const Calling*>(lua_touserdata(lua, 1));
    Operator& self = *calling.script;
    const Scene& scene = *calling.scene;
    lua_settop(lua, 0);
    self.pressed = 0;
    if (lua_getglobal(lua, "decide") != LUA_TFUNCTION) {
        return luaL_error(lua, "the script defines no function decide(state)");
    }
    if (lua_topointer(lua, 1) != self.decideSeen) {  // a script may define it anew
        lua_Debug defined{};
        lua_pushvalue(lua, 1);
        lua_getinfo(lua, ">S", &defined);
        self.decideSeen = lua_topointer(lua, 1);
        self.decideLine = defined.linedefined;
    }
    script::noteLine(lua, self.decideLine);
    self.pushState(lua, scene);
    lua_call(lua, 1, 2);
    if (const int wrong = self.readWake(lua, scene); wrong != 0) {
        return wrong;
    }
    if (lua_isnil(lua, 1)) {
        lua_pushnil(lua);
        return 1;
    }
    if (!lua_istable(lua, 1)) {
        return wrongValue(lua, "decide(state) returned a %s, not a list of floors",
                          luaL_typename(lua, 1));
    }
    const lua_Integer count = luaL_len(lua, 1);
    if (count > static_cast<lua_Integer>(maxPresses)) {
        lua_pushfstring(lua, "%I", count);
        return wrongValue(lua, "decide(state) returned %s floors, more than 64",
                          lua_tostring(lua, -1));
    }
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_geti(lua, 1, i);
        int isInteger = 0;
        // A floor is a number: "3" is a string, which Lua would convert.
        const lua_Integer floor =
            lua_type(lua, -1) == LUA_TNUMBER ? lua_tointegerx(lua, -1, &isInteger) : 0;
        if (isInteger == 0 || floor < 0 || floor >= layout::floorCount) {
            return wrongValue(lua, "decide(state) returned %s, not a floor 0-5", shown(lua, -1));
        }
        self.floors[self.pressed++] = static_cast<int>(floor);
        lua_pop(lua, 1);
    }
    lua_pushnil(lua);
    return 1;
}

// decide's second value, nil or a table whose `wake` asks for a call that
// many seconds later, whatever changes: 0 when it is one of them, or the
// one result that says why not.
int Operator::readWake(lua_State* lua, const Scene& scene) {
    if (lua_isnil(lua, 2)) {
        return 0;
    }
    if (!lua_istable(lua, 2)) {
        return wrongValue(lua, "decide(state) returned a %s after the floors, not a table",
                          luaL_typename(lua, 2));
    }
    lua_getfield(lua, 2, "wake");
    if (lua_isnil(lua, -1)) {
        lua_pop(lua, 1);
        return 0;
    }
    int isNumber = 0;
    const lua_Number seconds =
        lua_type(lua, -1) == LUA_TNUMBER ? lua_tonumberx(lua, -1, &isNumber) : 0;
    if (isNumber == 0 || !(seconds > 0) || seconds > maxWakeSeconds) {
        return wrongValue(lua,
                          "decide(state) returned a wake of %s, not a number of seconds above 0 "
                          "and at most 86400",
                          shown(lua, -1));
    }
    lua_pop(lua, 1);
    moments.wakeAt(Moments::wakeTickOf(seconds, scene.ticks()));
    return 0;
}

// A value returned, as a message shows it: a number or a boolean as it is,
// a string quoted (a "3" is no floor), anything else by its __tostring or
// its kind.
const char* Operator::shown(lua_State* lua, int index) {
    index = lua_absindex(lua, index);
    if (lua_type(lua, index) == LUA_TSTRING) {
        return lua_pushfstring(lua, "'%s'", lua_tostring(lua, index));
    }
    if (lua_type(lua, index) > LUA_TNUMBER &&
        luaL_getmetafield(lua, index, "__tostring") == LUA_TNIL) {
        return lua_pushfstring(lua, "a %s", luaL_typename(lua, index));
    }
    toText(lua, index);
    return lua_tostring(lua, -1);
}

// Why decide(state)'s value is not a list of floors, told at the line it
// returned from; `what` has one %s, for `value`.
int Operator::wrongValue(lua_State* lua, const char* what, const char* value) {
    lua_pushfstring(lua, what, value);
    return 1;
}

// The snapshot: what a person at the panel can see and know, in floors,
// seconds of simulated time and kilograms.
void Operator::pushState(lua_State* state, const Scene& scene) {
    if (lateMade) {
        clearLate(state);
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, wordsReference);
    const int words = lua_gettop(state);
    pushTable(state, tables[snapshotTable]);
    setInteger(state, words, tickKey, scene.ticks());
    setNumber(state, words, secondsKey, secondsOf(scene.ticks()));
    setInteger(state, words, refusedKey, scene.refused());

    pushWord(state, words, carKey);
    pushCar(state, scene, words);
    lua_rawset(state, -3);

    const std::vector<int>& stops = scene.stopList();
    pushWord(state, words, callsKey);
    pushTable(state, tables[callsTable]);
    for (std::size_t i = 0; i < stops.size(); ++i) {
        lua_pushinteger(state, stops[i]);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    truncate(state, static_cast<lua_Integer>(stops.size()));
    lua_rawset(state, -3);

    const std::vector<human>& riders = scene.riding();
    pushWord(state, words, ridersKey);
    pushTable(state, tables[ridersTable]);
    for (std::size_t i = 0; i < riders.size(); ++i) {
        lua_pushinteger(state, riders[i].destination);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);
    }
    truncate(state, static_cast<lua_Integer>(riders.size()));
    lua_rawset(state, -3);

    pushWord(state, words, waitingKey);
    pushWaiting(state, scene, words);
    lua_rawset(state, -3);
    lua_remove(state, words);  // the snapshot is left on top
}

void Operator::pushCar(lua_State* state, const Scene& scene, int words) {
    pushTable(state, tables[carTable]);
    const Model::Direction motion = scene.motion();
    setNumber(state, words, positionKey, scene.carFloor());
    setInteger(state, words, floorKey, scene.lastServed());
    pushWord(state, words, servingKey);
    if (scene.floorServed() >= 0) {
        lua_pushinteger(state, scene.floorServed());
    } else {
        lua_pushnil(state);
    }
    lua_rawset(state, -3);
    const bool up = motion == Model::Direction::up;
    const bool down = motion == Model::Direction::down;
    setBoolean(state, words, movingKey, up || down);
    pushWord(state, words, directionKey);
    pushWord(state, words, up ? upWord : (down ? downWord : noneWord));
    lua_rawset(state, -3);
    setInteger(state, words, loadKey, scene.carLoad());
    const int kilograms = scene.carLoad();
    setInteger(state, words, freeKey,
               kilograms > layout::maxBoardingLoad
                   ? 0
                   : (layout::maxBoardingLoad - kilograms) / layout::humanMass + 1);
    setBoolean(state, words, fullKey, scene.carLoad() >= layout::fullLoad);
}

void Operator::pushWaiting(lua_State* state, const Scene& scene, int words) {
    // One table per place in the queue, kept from call to call.
    const std::vector<human>& waiting = scene.waiting();
    pushTable(state, tables[waitingTable]);
    pushTable(state, tables[placeTables]);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const auto place = static_cast<lua_Integer>(i) + 1;
        if (lua_rawgeti(state, -1, place) != LUA_TTABLE) {
            lua_pop(state, 1);
            lua_createtable(state, 0, 4);
            if (wants.place) {
                makeLateMetatable(state, static_cast<int>(LateKind::place) + static_cast<int>(i));
                lua_setmetatable(state, -2);
            }
            lua_pushvalue(state, -1);
            lua_rawseti(state, -3, place);
        }
        setInteger(state, words, floorKey, waiting[i].floor);
        setInteger(state, words, destinationKey, waiting[i].destination);
        setNumber(state, words, sinceKey, secondsOf(waiting[i].journey.createdAt));
        setNumber(state, words, waitedKey, secondsOf(scene.ticks() - waiting[i].journey.createdAt));
        lua_rawseti(state, -3, place);
    }
    lua_pop(state, 1);
    truncate(state, static_cast<lua_Integer>(waiting.size()));
}

// The fields a script of the first kind did not have are made only when it
// reads them, by the __index of the tables' metatables, and kept in the
// table until the next call clears them: a script pays only for those it
// reads. Read between calls (a table kept from an earlier call), they are nil.
namespace {

constexpr const char* lateStateKeys[] = {"riding", "context", "constants", "events"};
constexpr const char* lateCarKeys[] = {"heading", "standing", "idle", "returning", "alighting"};
constexpr const char* latePlaceKeys[] = {"number", "arrived", "walk"};

void setField(lua_State* lua, const char* key, lua_Number value) {
    lua_pushnumber(lua, value);
    lua_setfield(lua, -2, key);
}

void setField(lua_State* lua, const char* key, lua_Integer value) {
    lua_pushinteger(lua, value);
    lua_setfield(lua, -2, key);
}

void setField(lua_State* lua, const char* key, const char* value) {
    lua_pushstring(lua, value);
    lua_setfield(lua, -2, key);
}

void clearKeys(lua_State* lua, const char* const* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushstring(lua, keys[i]);
        lua_pushnil(lua);
        lua_rawset(lua, -3);
    }
}

}  // namespace

Operator::LateWanted Operator::lateFieldsNamedIn(const std::string& text) {
    const auto named = [&text](const auto& keys) {
        return std::any_of(std::begin(keys), std::end(keys), [&text](const char* key) {
            return text.find(key) != std::string::npos;
        });
    };
    LateWanted w;
    w.state = named(lateStateKeys);
    w.car = named(lateCarKeys);
    w.place = named(latePlaceKeys);
    w.events = text.find("events") != std::string::npos;
    return w;
}

// Hidden from the script: getmetatable() gives false, and its __index is
// the program's alone.
void Operator::makeLateMetatable(lua_State* lua, int kind) {
    lua_createtable(lua, 0, 2);
    lua_pushlightuserdata(lua, this);
    lua_pushinteger(lua, kind);
    lua_pushcclosure(lua, late, 2);
    lua_setfield(lua, -2, "__index");
    lua_pushboolean(lua, 0);
    lua_setfield(lua, -2, "__metatable");
}

void Operator::clearLate(lua_State* lua) {
    lateMade = false;
    pushTable(lua, tables[snapshotTable]);
    clearKeys(lua, lateStateKeys, std::size(lateStateKeys));
    lua_pop(lua, 1);
    pushTable(lua, tables[carTable]);
    clearKeys(lua, lateCarKeys, std::size(lateCarKeys));
    lua_pop(lua, 1);
    pushTable(lua, tables[placeTables]);
    for (lua_Integer place = 1; lua_rawgeti(lua, -1, place) == LUA_TTABLE; ++place) {
        clearKeys(lua, latePlaceKeys, std::size(latePlaceKeys));
        lua_pop(lua, 1);
    }
    lua_pop(lua, 2);
}

void Operator::pushLateState(lua_State* lua, const Scene& scene, std::string_view key) {
    if (key == "riding") {
        const std::vector<RiderView> riders = ridingView(scene.riding());
        lua_createtable(lua, static_cast<int>(riders.size()), 0);
        for (std::size_t i = 0; i < riders.size(); ++i) {
            lua_createtable(lua, 0, 5);
            setField(lua, "number", static_cast<lua_Integer>(riders[i].number));
            setField(lua, "floor", static_cast<lua_Integer>(riders[i].floor));
            setField(lua, "destination", static_cast<lua_Integer>(riders[i].destination));
            setField(lua, "since", riders[i].since);
            setField(lua, "boarded", riders[i].boarded);
            lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
        }
    } else if (key == "context") {
        const ContextView c = scene.context(seed, run);
        lua_createtable(lua, 0, 6);
        setField(lua, "pattern", c.pattern);
        setField(lua, "rate", c.rate);
        if (c.period > 0) {
            setField(lua, "period", static_cast<lua_Integer>(c.period));
        }
        setField(lua, "seed", static_cast<lua_Integer>(c.seed));
        setField(lua, "run", static_cast<lua_Integer>(c.run));
        setField(lua, "time", c.timeOfDay);
    } else if (key == "constants") {
        lua_createtable(lua, 0, 7);
        setField(lua, "ticks", static_cast<lua_Integer>(Constants::ticksPerSecond));
        setField(lua, "floor", Constants::floorSeconds);
        setField(lua, "walk", Constants::walkSeconds);
        setField(lua, "pace", Constants::paceSeconds);
        setField(lua, "capacity", static_cast<lua_Integer>(Constants::capacity));
        setField(lua, "limit", static_cast<lua_Integer>(Constants::waitingLimit));
        setField(lua, "idle", Constants::idleSeconds);
    } else {  // events
        const std::vector<Event> events = scene.events(seen);
        lua_createtable(lua, static_cast<int>(events.size()), 0);
        for (std::size_t i = 0; i < events.size(); ++i) {
            lua_createtable(lua, 0, 2);
            setField(lua, "kind", kindName(events[i].kind));
            setField(lua, "number", static_cast<lua_Integer>(events[i].number));
            lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
        }
    }
}

// __index(table, key): a late field, made and kept in the table, or nil.
int Operator::late(lua_State* lua) {
    Operator& self = *static_cast<Operator*>(lua_touserdata(lua, lua_upvalueindex(1)));
    const lua_Integer kind = lua_tointeger(lua, lua_upvalueindex(2));
    luaL_checktype(lua, 1, LUA_TTABLE);
    std::size_t size = 0;
    const char* text = lua_type(lua, 2) == LUA_TSTRING ? lua_tolstring(lua, 2, &size) : nullptr;
    if (self.callingScene == nullptr || text == nullptr) {
        lua_pushnil(lua);
        return 1;
    }
    const std::string_view key(text, size);
    const Scene& scene = *self.callingScene;
    const auto among = [key](const auto& keys) {
        return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
    };
    if (kind == static_cast<lua_Integer>(LateKind::state) && among(lateStateKeys)) {
        self.pushLateState(lua, scene, key);
    } else if (kind == static_cast<lua_Integer>(LateKind::car) && among(lateCarKeys)) {
        const CarView car = scene.car();
        if (key == "heading") {
            car.heading ? lua_pushinteger(lua, *car.heading) : lua_pushnil(lua);
        } else if (key == "standing" || key == "returning") {
            lua_pushboolean(lua, (key == "standing" ? car.standing : car.returning) ? 1 : 0);
        } else if (key == "idle") {
            lua_pushnumber(lua, car.idleSeconds);
        } else {
            lua_pushinteger(lua, car.alighting);
        }
    } else if (kind >= static_cast<lua_Integer>(LateKind::place) && among(latePlaceKeys)) {
        const auto place =
            static_cast<std::size_t>(kind - static_cast<lua_Integer>(LateKind::place));
        if (place >= scene.waiting().size()) {
            lua_pushnil(lua);  // a place beyond the queue now
            return 1;
        }
        const WaitingView w = waitingView(scene.waiting()[place]);
        if (key == "number") {
            lua_pushinteger(lua, static_cast<lua_Integer>(w.number));
        } else if (key == "arrived") {
            lua_pushboolean(lua, w.arrived ? 1 : 0);
        } else {
            lua_pushnumber(lua, w.walkSeconds);
        }
    } else {
        lua_pushnil(lua);
        return 1;
    }
    lua_pushvalue(lua, 2);
    lua_pushvalue(lua, -2);
    lua_rawset(lua, 1);
    self.lateMade = true;
    return 1;
}

// log(...): a line the trace and the window's panel keep, its values
// written as print writes them; at most ten a call, each cut at 200 bytes.
// The line is made in Lua's memory: a __tostring that raises leaves nothing.
int Operator::logLine(lua_State* lua) {
    Operator& self = *static_cast<Operator*>(lua_touserdata(lua, lua_upvalueindex(1)));
    constexpr std::size_t longest = 200;
    const int count = lua_gettop(lua);
    luaL_Buffer line;
    luaL_buffinit(lua, &line);
    std::size_t kept = 0;
    for (int i = 1; i <= count && kept <= longest; ++i) {
        if (i > 1) {
            luaL_addchar(&line, '\t');
            ++kept;
        }
        toText(lua, i);
        std::size_t size = 0;
        const char* text = lua_tolstring(lua, -1, &size);
        const std::size_t taken = std::min(size, longest + 1 - std::min(kept, longest + 1));
        lua_pushlstring(lua, text, taken);
        lua_remove(lua, -2);
        luaL_addvalue(&line);
        kept += taken;
    }
    luaL_pushresult(&line);
    std::size_t size = 0;
    const char* text = lua_tolstring(lua, -1, &size);
    spend(lua, static_cast<std::int64_t>(size) / bytesPerInstruction);
    if (self.callingScene == nullptr || self.callLog.size() >= keptLogLines) {
        return 0;
    }
    // Nothing below raises: the line may be held by the program from here.
    try {
        if (size > longest) {
            self.callLog.emplace_back(text, longest - 2);
            self.callLog.back() += "..";
        } else {
            self.callLog.emplace_back(text, size);
        }
    } catch (const std::bad_alloc&) {
        return luaL_error(lua, "not enough memory");
    }
    return 0;
}

std::optional<std::string> readScript(const std::string& path, std::string& error) {
    const files::File file(files::openRegularFile(path, "a script", error));
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char block[1 << 14];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        if (text.size() + got > maxScriptBytes) {
            error = path + ": larger than 1 MiB, not an operator script";
            return std::nullopt;
        }
        text.append(block, got);
    }
    if (std::ferror(file.get())) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    return text;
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

}  // namespace script
