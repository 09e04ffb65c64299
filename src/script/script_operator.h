#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/user_operator.h"
#include "script/budget.h"
#include "script/sandbox.h"

struct lua_State;

namespace script {

// A user's operator written in Lua: the script defines `decide(state)`, which
// gets what a person at the panel can see and returns the floors whose call
// buttons to press. It runs in a sandbox of its own (Sandbox), within
// a budget of instructions and CPU time per call and a cap on memory, and it
// is called only at the moments when something it can see changed (`Moment`).
class Operator : public UserOperator {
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
    const std::string& error() const { return failure; }
    // Bytes the script's state holds, as the allocator holds them.
    std::size_t memoryUsed() const { return sandbox.memoryUsed(); }
    // The script's file, as it was named.
    const std::string& name() const { return sandbox.name(); }
    // The lines the script printed since the last time.
    std::vector<std::string> takePrinted() { return sandbox.takePrinted(); }

    bool tick(const Model& model, std::vector<int>& presses) override;
    std::string label() const override;

    // The times decide() was called, for the tests and the docs' claim.
    std::int64_t calls() const { return callCount; }

    // What the script sees change: a passenger created, boarding or
    // alighting, the car reaching or leaving a floor, the stop list changing.
    struct Moment {
        std::array<int, 6> stops{};  // the stop list holds each floor once at most
        std::size_t stopCount = 0;
        int served = -1;
        std::int64_t passengers = 0;  // their events: created, boarded, alighted
        bool operator==(const Moment& other) const;
    };
    static Moment momentOf(const Model& model);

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
        const Model* model;
    };
    // The snapshot's tables, in the registry; `placeTables` keeps one table
    // per place in the queue.
    enum Table : std::uint8_t {
        snapshotTable,
        carTable,
        callsTable,
        ridersTable,
        waitingTable,
        placeTables,
        tableCount
    };

    static int load(lua_State* lua);
    static int decide(lua_State* lua);
    static int wrongValue(lua_State* lua, const char* what, const char* shown);
    bool call(const Model& model, std::vector<int>& presses);
    void pushState(lua_State* state, const Model& model);
    void pushCar(lua_State* state, const Model& model, int words);
    void pushWaiting(lua_State* state, const Model& model, int words);
    void failed(const Model* model);

    Sandbox sandbox;
    std::uint32_t seed;
    std::string failure;
    std::array<int, tableCount> tables{};
    int wordsReference = 0;            // the snapshot's keys, interned
    const void* decideSeen = nullptr;  // the function decide last called, and its line
    int decideLine = 0;
    std::optional<Moment> last;
    std::int64_t callCount = 0;
    std::array<int, maxPresses> floors{};  // the last call's presses
    std::size_t pressed = 0;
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
