#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/duration.h"
#include "script/budget.h"
#include "script/dispatcher.h"
#include "script/fields.h"
#include "script/moments.h"
#include "script/sandbox.h"
#include "script/state_view.h"

struct lua_State;

namespace script {

class TraceSink;

// A user's operator written in Lua: the script defines `decide(state)`, which
// gets what a person at the panel can see and returns the floors whose call
// buttons to press. It runs in a sandbox of its own (Sandbox), within
// a budget of instructions and CPU time per call and a cap on memory, and it
// is called only at the moments when something it can see changed (`Moments`).
class Operator : public Dispatcher {
  public:
    static constexpr std::size_t maxPresses = 64;  // floors one call may return

    // Loads the script `text`, which messages name `name`; `seed` seeds its
    // math.random. Whether it loaded, and why not, say loaded() and error().
    Operator(std::string name, const std::string& text, std::uint32_t seed, Budget budget = {});
    ~Operator() override;

    bool loaded() const { return sandbox.lua() != nullptr; }
    // "NAME:LINE: reason" for the first failure, or empty; a failure in a
    // call ends with the run's seed and the simulated time, "(run seed S,
    // at 00:41:07)", so that --seed finds it again.
    const std::string& error() const override { return failure; }
    // Bytes the script's state holds, as the allocator holds them.
    std::size_t memoryUsed() const { return sandbox.memoryUsed(); }
    // The script's file, as it was named.
    const std::string& name() const { return sandbox.name(); }
    // The lines the script printed since the last time.
    std::vector<std::string> takePrinted() override { return sandbox.takePrinted(); }

    bool tick(const Model& model, std::vector<int>& presses) override;
    // One call outside any run, on what `scene` shows (a line of a trace
    // handed back): false when the script failed, as error() then says.
    // Its presses are in `presses`, its wake and log in lastDecision() and
    // logged().
    bool decideOn(const Scene& scene, std::vector<int>& presses);
    std::string label() const override;
    std::int64_t calls() const override { return callCount; }

    // Which run of a batch it is in, from 1 (the window's is 1): the
    // snapshot's context says so.
    void setRun(int number) override { run = number; }
    // From now on every call is written to `sink` as one line of JSON: what
    // the script was handed, what it returned and what its presses changed.
    // Null: none, which costs nothing.
    void traceTo(TraceSink* sink) override { trace = sink; }

    // The last call, for the window's panel: at which tick, what it
    // pressed, and when it asked to be called again (-1: not).
    struct Decision {
        std::int64_t tick = -1;
        std::vector<int> presses;
        std::int64_t wakeTick = -1;
        // What it was handed: the stop list, each waiting passenger, oldest
        // first, with its floor, its age and its walk left, in seconds; and
        // each rider's destination.
        std::vector<int> calls;
        struct Waiter {
            int floor = 0;
            double age = 0;
            double walk = 0;
        };
        std::vector<Waiter> waiters;
        std::vector<int> destinations;
    };
    const Decision& lastDecision() const { return decision; }
    // The last lines the script wrote with log(), oldest first.
    const std::deque<std::string>& logged() const { return logLines; }
    static constexpr std::size_t keptLogLines = 10;
    static constexpr double maxWakeSeconds = 86400;  // a day

  private:
    // What loading needs, handed to the protected function that loads.
    struct Loading {
        Operator* script;
        const std::string* text;
        std::uint32_t seed;
    };
    // What a call needs, handed to the protected function that calls.
    struct Calling {
        Operator* script;
        const Scene* scene;
    };
    // The snapshot's tables, in the registry; `placeTables` keeps one table
    // per place in the queue. The state's eager lists and objects have theirs
    // in `rowTables`.
    enum Table : std::uint8_t {
        snapshotTable,
        placeTables,
        lateState,  // the metatables of the fields made only when read
        lateCar,
        tableCount
    };
    // Whose late fields a metatable makes: the state's, the car's, or those
    // of the waiting passenger at place `place` + i.
    enum class LateKind : std::uint8_t { state, car, place };

    static int load(lua_State* lua);
    static int decide(lua_State* lua);
    static int wrongValue(lua_State* lua, const char* what, const char* value);
    static const char* shown(lua_State* lua, int index);
    bool call(const Scene& scene, std::vector<int>& presses);
    int keptTableOf(StateRow::Shape shape) const;
    void pushState(lua_State* state, const Scene& scene);
    void pushCar(lua_State* state, const Scene& scene, int table, int words);
    void pushWaiting(lua_State* state, const Scene& scene, int table, int words);
    void failed(const Scene* scene);
    int readWake(lua_State* lua, const Scene& scene);
    static int late(lua_State* lua);
    static int logLine(lua_State* lua);
    // Which late fields the script's text names, and so may read.
    struct LateWanted {
        bool state = false;
        bool car = false;
        bool place = false;
        bool events = false;
    };
    static LateWanted lateFieldsNamedIn(const std::string& text);
    void makeLateMetatable(lua_State* lua, int kind);
    void clearLate(lua_State* lua);

    Sandbox sandbox;
    std::uint32_t seed;
    std::string failure;
    std::array<int, tableCount> tables{};
    std::vector<int> rowTables;        // by the state's row: its table, or LUA_NOREF
    int wordsReference = 0;            // the snapshot's keys, interned
    const void* decideSeen = nullptr;  // the function decide last called, and its line
    int decideLine = 0;
    Moments moments;  // when it is called, and the wake it asked for
    std::int64_t callCount = 0;
    std::array<int, maxPresses> floors{};  // the last call's presses
    std::size_t pressed = 0;
    int run = 1;
    TraceSink* trace = nullptr;
    Decision decision;
    Seen seen;                            // at the last call: the events of this one are since then
    const Scene* callingScene = nullptr;  // during a call: what the late fields read
    bool lateMade = false;  // a late field was made in this call, to be cleared at the next
    LateWanted wants;
    std::vector<std::string> callLog;  // log() in this call
    std::deque<std::string> logLines;
};

// Where a traced call's line goes.
class TraceSink {
  public:
    TraceSink() = default;
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;
    virtual ~TraceSink() = default;
    // One line of JSON, without its end.
    virtual void line(const std::string& json) = 0;
    // Only the calls in `stretch` of simulated time are written.
    void keepBetween(TickStretch stretch) { kept = stretch; }
    bool keeps(std::int64_t tick) const { return kept.holds(tick); }

  private:
    TickStretch kept;
};

// The largest script the program reads.
constexpr std::size_t maxScriptBytes = 1u << 20;

// Reads a script file whole, up to a size no operator needs; nothing, with
// "PATH: reason" in `error` (the system's reason for one it cannot read),
// when it cannot.
std::optional<std::string> readScript(const std::string& path, std::string& error);

// The name a script goes by on the status line: its file's name.
std::string scriptLabel(const std::string& path);

}  // namespace script
