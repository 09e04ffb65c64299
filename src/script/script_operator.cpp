#include "script/script_operator.h"

#include "script/lua_api.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/layout.h"
#include "base/ticks.h"
#include "files/input_file.h"
#include "model/model.h"
#include "script/fields.h"
#include "script/trace.h"

namespace script {

namespace {

using FieldShape = StateRow::Shape;

// A field's value as Lua holds it: null is nil. Inlined where a row's read
// is, so that the value's kind is known there and the switch goes.
[[gnu::always_inline]] inline void pushValue(lua_State* lua, const FieldValue& value) {
    switch (value.kind) {
        case FieldValue::Kind::integer:
            lua_pushinteger(lua, value.integer);
            break;
        case FieldValue::Kind::number:
            lua_pushnumber(lua, value.number);
            break;
        case FieldValue::Kind::boolean:
            lua_pushboolean(lua, value.boolean ? 1 : 0);
            break;
        case FieldValue::Kind::text:
            lua_pushstring(lua, value.text);
            break;
        case FieldValue::Kind::null:
            lua_pushnil(lua);
            break;
    }
}

// The same, a direction's word taken from the interned keys at `words`,
// where `places` says each of directionWords is.
[[gnu::always_inline]] inline void pushValue(lua_State* lua, const FieldValue& value, int words,
                                             const std::array<int, 3>& places) {
    if (value.kind == FieldValue::Kind::text) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (value.text == directionWords[i]) {
                lua_rawgeti(lua, words, places[i]);
                return;
            }
        }
    }
    pushValue(lua, value);
}

// An eager list or object of the state is kept in a table of its own from
// call to call.
bool keepsTable(const StateRow& row) {
    return !row.late && (row.shape == FieldShape::integers || row.shape == FieldShape::car ||
                         row.shape == FieldShape::waiting);
}

// A table made afresh: a null field is left out.
template <class Of>
void pushObject(lua_State* lua, Rows<Row<Of>> rows, const Of& of) {
    lua_createtable(lua, 0, static_cast<int>(rows.size()));
    for (const Row<Of>& row : rows) {
        const FieldValue value = row.read(of);
        if (value.kind != FieldValue::Kind::null) {
            pushValue(lua, value);
            lua_setfield(lua, -2, row.name);
        }
    }
}

template <class Of>
void pushObjects(lua_State* lua, Rows<Row<Of>> rows, const std::vector<Of>& all) {
    lua_createtable(lua, static_cast<int>(all.size()), 0);
    for (std::size_t i = 0; i < all.size(); ++i) {
        pushObject(lua, rows, all[i]);
        lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
    }
}

// A field of the state made afresh, every one of its objects' fields in it.
void pushMade(lua_State* lua, const StateRow& row, const StateOf& of) {
    const Scene& scene = *of.scene;
    switch (row.shape) {
        case FieldShape::value:
            pushValue(lua, row.read(of));
            break;
        case FieldShape::integers: {
            const std::size_t count = row.count(scene);
            lua_createtable(lua, static_cast<int>(count), 0);
            for (std::size_t i = 0; i < count; ++i) {
                lua_pushinteger(lua, row.item(scene, i));
                lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
            }
            break;
        }
        case FieldShape::car:
            pushObject(lua, carRows(), CarOf(scene));
            break;
        case FieldShape::waiting: {
            const std::vector<human>& waiting = scene.waiting();
            lua_createtable(lua, static_cast<int>(waiting.size()), 0);
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                pushObject(lua, waitingRows(), WaitingOf(scene, waiting[i]));
                lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
            }
            break;
        }
        case FieldShape::riding:
            pushObjects(lua, riderRows(), ridingView(scene.riding()));
            break;
        case FieldShape::events:
            pushObjects(lua, eventRows(), scene.events(*of.before));
            break;
        case FieldShape::context:
            pushObject(lua, contextRows(), scene.context(of.seed, of.run));
            break;
        case FieldShape::constants:
            pushObject(lua, constantRows(), Constants{});
            break;
    }
}

// The late row named `key`, or null.
template <class R>
const R* lateRowNamed(Rows<R> rows, std::string_view key) {
    const auto* row = std::find_if(rows.begin(), rows.end(),
                                   [key](const R& r) { return r.late && key == r.name; });
    return row == rows.end() ? nullptr : row;
}

template <class R>
bool lateNamedIn(Rows<R> rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&text](const R& row) {
        return row.late && text.find(row.name) != std::string::npos;
    });
}

void clearKeys(lua_State* lua, const char* const* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushstring(lua, keys[i]);
        lua_pushnil(lua);
        lua_rawset(lua, -3);
    }
}

// Calls `each` with each index below N as a constant: a row's code, known
// at compile time, is then inlined where the eager fields are set.
template <class Each, std::size_t... I>
inline void forEachIndex(Each&& each, std::index_sequence<I...> /*unused*/) {
    (each(std::integral_constant<std::size_t, I>{}), ...);
}

template <std::size_t N, class Each>
inline void forEachIndex(Each&& each) {
    forEachIndex(each, std::make_index_sequence<N>());
}

constexpr bool sameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The snapshot's keys and the direction's words, interned once in a table
// of the registry: the eager rows' names of the state, its car and a
// waiting passenger, each once, in the rows' order, then the words. A key
// is then an array lookup, not a string to hash.
struct SnapshotWords {
    std::array<const char*, std::size(stateFieldRows) + std::size(carFieldRows) +
                                std::size(waitingFieldRows) + std::size(directionWords)>
        names{};
    std::size_t count = 0;

    // Its place in the keys' table, from 1.
    constexpr int of(const char* name) const {
        for (std::size_t i = 0; i < count; ++i) {
            // cppcheck-suppress useStlAlgorithm ; std::find_if is constexpr from C++20 only
            if (sameName(names[i], name)) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }
    constexpr void add(const char* name) {
        if (of(name) == 0) {
            names[count++] = name;
        }
    }
};

template <class R, std::size_t N>
constexpr void addEager(SnapshotWords& words, const R (&rows)[N]) {
    for (const R& row : rows) {
        if (!row.late) {
            words.add(row.name);
        }
    }
}

constexpr SnapshotWords snapshotWordsMade() {
    SnapshotWords words;
    addEager(words, stateFieldRows);
    addEager(words, carFieldRows);
    addEager(words, waitingFieldRows);
    for (const char* word : directionWords) {
        words.add(word);
    }
    return words;
}

constexpr SnapshotWords snapshotWords = snapshotWordsMade();
constexpr std::array<int, std::size(directionWords)> directionPlaces = {
    snapshotWords.of(directionWords[0]), snapshotWords.of(directionWords[1]),
    snapshotWords.of(directionWords[2])};

// The eager fields of `rows`, read from `subject`, into the table on top;
// `words` is the keys' table's index.
template <const auto& rows, class Subject>
void pushEagerRows(lua_State* state, const Subject& subject, int words) {
    forEachIndex<std::size(rows)>([&](auto i) {
        constexpr const auto& row = rows[decltype(i)::value];
        if constexpr (!row.late) {
            constexpr int key = snapshotWords.of(row.name);
            lua_rawgeti(state, words, key);
            pushValue(state, row.read(subject), words, directionPlaces);
            lua_rawset(state, -3);
        }
    });
}

// A table's late rows' names, which the next call clears.
template <std::size_t N>
struct LateNames {
    std::array<const char*, N> names{};
    std::size_t count = 0;
};

template <class R, std::size_t N>
constexpr LateNames<N> lateNamesOf(const R (&rows)[N]) {
    LateNames<N> late;
    for (const R& row : rows) {
        if (row.late) {
            late.names[late.count++] = row.name;
        }
    }
    return late;
}

constexpr auto lateStateNames = lateNamesOf(stateFieldRows);
constexpr auto lateCarNames = lateNamesOf(carFieldRows);
constexpr auto latePlaceNames = lateNamesOf(waitingFieldRows);

template <class R, std::size_t N>
constexpr int eagerCount(const R (&rows)[N]) {
    int count = 0;
    for (const R& row : rows) {
        // cppcheck-suppress useStlAlgorithm ; std::count_if is not constexpr in C++17
        count += row.late ? 0 : 1;
    }
    return count;
}

// Ends the array on top at `count` entries, whatever it held before. Its
// three uses a call are inlined, as they were when the snapshot was written
// out by hand.
[[gnu::always_inline]] inline void truncate(lua_State* lua, lua_Integer count) {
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

// The table kept for the state's eager field of `shape`, or LUA_NOREF.
int Operator::keptTableOf(StateRow::Shape shape) const {
    const Rows<StateRow> rows = stateRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].shape == shape && keepsTable(rows[i])) {
            return rowTables[i];
        }
    }
    return LUA_NOREF;
}

Operator::Operator(std::string name, const std::string& text, std::uint32_t seed, Budget budget)
    : sandbox(std::move(name), budget, seed), seed(seed), rowTables(stateRows().size(), LUA_NOREF) {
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
    const auto made = [lua]() {
        lua_createtable(lua, 0, 8);
        return luaL_ref(lua, LUA_REGISTRYINDEX);
    };
    self.tables[snapshotTable] = made();
    const Rows<StateRow> rows = stateRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        self.rowTables[i] = keepsTable(rows[i]) ? made() : LUA_NOREF;
    }
    for (const Table table : {placeTables, lateState, lateCar}) {
        self.tables[table] = made();
    }
    lua_createtable(lua, static_cast<int>(snapshotWords.count), 0);
    for (std::size_t i = 0; i < snapshotWords.count; ++i) {
        lua_pushstring(lua, snapshotWords.names[i]);
        lua_rawseti(lua, -2, static_cast<lua_Integer>(i) + 1);
    }
    self.wordsReference = luaL_ref(lua, LUA_REGISTRYINDEX);
    // The fields made only when read: the state's and the car's tables
    // each get a metatable whose __index makes them, for a script whose
    // text names one of them (a metatable costs every read of a field that
    // is nil, car.serving's among them).
    self.wants = lateFieldsNamedIn(*loading->text);
    for (const auto& [table, meta, kind, wanted] :
         {std::tuple{self.tables[snapshotTable], lateState, LateKind::state, self.wants.state},
          std::tuple{self.keptTableOf(FieldShape::car), lateCar, LateKind::car, self.wants.car}}) {
        if (!wanted || table == LUA_NOREF) {
            continue;
        }
        self.makeLateMetatable(lua, static_cast<int>(kind));
        lua_pushvalue(lua, -1);
        self.tables[meta] = luaL_ref(lua, LUA_REGISTRYINDEX);
        pushTable(lua, table);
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
// seconds of simulated time and kilograms; its eager fields, row by row.
// Its tables are the program's, made once and refreshed before every call.
// They are written raw, key first: a metatable the script set on one must
// not run its code here.
void Operator::pushState(lua_State* state, const Scene& scene) {
    if (lateMade) {
        clearLate(state);
    }
    lua_rawgeti(state, LUA_REGISTRYINDEX, wordsReference);
    const int words = lua_gettop(state);
    pushTable(state, tables[snapshotTable]);
    const StateOf of{&scene, &seen, seed, run};
    forEachIndex<std::size(stateFieldRows)>([&](auto i) {
        constexpr std::size_t at = decltype(i)::value;
        constexpr const StateRow& row = stateFieldRows[at];
        if constexpr (!row.late) {
            constexpr int key = snapshotWords.of(row.name);
            lua_rawgeti(state, words, key);
            if constexpr (row.shape == FieldShape::value) {
                pushValue(state, row.read(of), words, directionPlaces);
            } else if constexpr (row.shape == FieldShape::integers) {
                pushTable(state, rowTables[at]);
                const std::size_t count = row.count(scene);
                for (std::size_t item = 0; item < count; ++item) {
                    lua_pushinteger(state, row.item(scene, item));
                    lua_rawseti(state, -2, static_cast<lua_Integer>(item) + 1);
                }
                truncate(state, static_cast<lua_Integer>(count));
            } else if constexpr (row.shape == FieldShape::car) {
                pushCar(state, scene, rowTables[at], words);
            } else if constexpr (row.shape == FieldShape::waiting) {
                pushWaiting(state, scene, rowTables[at], words);
            } else {
                pushMade(state, row, of);
            }
            lua_rawset(state, -3);
        }
    });
    lua_remove(state, words);  // the snapshot is left on top
}

void Operator::pushCar(lua_State* state, const Scene& scene, int table, int words) {
    pushTable(state, table);
    pushEagerRows<carFieldRows>(state, CarOf(scene), words);
}

void Operator::pushWaiting(lua_State* state, const Scene& scene, int table, int words) {
    // One table per place in the queue, kept from call to call.
    const std::vector<human>& waiting = scene.waiting();
    pushTable(state, table);
    pushTable(state, tables[placeTables]);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const auto place = static_cast<lua_Integer>(i) + 1;
        if (lua_rawgeti(state, -1, place) != LUA_TTABLE) {
            lua_pop(state, 1);
            constexpr int eager = eagerCount(waitingFieldRows);
            lua_createtable(state, 0, eager);
            if (wants.place) {
                makeLateMetatable(state, static_cast<int>(LateKind::place) + static_cast<int>(i));
                lua_setmetatable(state, -2);
            }
            lua_pushvalue(state, -1);
            lua_rawseti(state, -3, place);
        }
        pushEagerRows<waitingFieldRows>(state, WaitingOf(scene, waiting[i]), words);
        lua_rawseti(state, -3, place);
    }
    lua_pop(state, 1);
    truncate(state, static_cast<lua_Integer>(waiting.size()));
}

// The fields a script of the first kind did not have are made only when it
// reads them, by the __index of the tables' metatables, and kept in the
// table until the next call clears them: a script pays only for those it
// reads. Read between calls (a table kept from an earlier call), they are nil.
Operator::LateWanted Operator::lateFieldsNamedIn(const std::string& text) {
    LateWanted w;
    w.state = lateNamedIn(stateRows(), text);
    w.car = lateNamedIn(carRows(), text);
    w.place = lateNamedIn(waitingRows(), text);
    const Rows<StateRow> rows = stateRows();
    w.events = std::any_of(rows.begin(), rows.end(), [&text](const StateRow& row) {
        return row.shape == FieldShape::events &&
               (!row.late || text.find(row.name) != std::string::npos);
    });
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
    clearKeys(lua, lateStateNames.names.data(), lateStateNames.count);
    lua_pop(lua, 1);
    if (const int car = keptTableOf(FieldShape::car); car != LUA_NOREF) {
        pushTable(lua, car);
        clearKeys(lua, lateCarNames.names.data(), lateCarNames.count);
        lua_pop(lua, 1);
    }
    pushTable(lua, tables[placeTables]);
    for (lua_Integer place = 1; lua_rawgeti(lua, -1, place) == LUA_TTABLE; ++place) {
        clearKeys(lua, latePlaceNames.names.data(), latePlaceNames.count);
        lua_pop(lua, 1);
    }
    lua_pop(lua, 2);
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
    const StateRow* field = kind == static_cast<lua_Integer>(LateKind::state)
                                ? lateRowNamed(stateRows(), key)
                                : nullptr;
    const CarRow* carField =
        kind == static_cast<lua_Integer>(LateKind::car) ? lateRowNamed(carRows(), key) : nullptr;
    const WaitingRow* placeField = kind >= static_cast<lua_Integer>(LateKind::place)
                                       ? lateRowNamed(waitingRows(), key)
                                       : nullptr;
    if (field != nullptr) {
        pushMade(lua, *field, {&scene, &self.seen, self.seed, self.run});
    } else if (carField != nullptr) {
        pushValue(lua, carField->read(CarOf(scene)));
    } else if (placeField != nullptr) {
        const auto place =
            static_cast<std::size_t>(kind - static_cast<lua_Integer>(LateKind::place));
        if (place >= scene.waiting().size()) {
            lua_pushnil(lua);  // a place beyond the queue now
            return 1;
        }
        pushValue(lua, placeField->read(WaitingOf(scene, scene.waiting()[place])));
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
