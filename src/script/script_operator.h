#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher.h"

struct lua_State;

// What a script may spend: instructions per call, and bytes for the whole
// state. The program's are these; a test may set smaller ones.
struct ScriptBudget {
    std::int64_t instructions = 10'000'000;
    std::size_t memory = 64u << 20;
};

// A user's operator written in Lua: the script defines `decide(state)`, which
// gets what a person at the panel can see and returns the floors whose call
// buttons to press. It runs in a state of its own with the base, table,
// string and math libraries only, within a budget of instructions per call
// and a cap on memory, and it is called only at the moments when something
// it can see changed (`Moment`).
class ScriptOperator : public Dispatcher {
  public:
    static constexpr std::size_t maxPresses = 64;  // floors one call may return
    using Budget = ScriptBudget;

    // Loads the script `text`, which messages name `name`; `seed` seeds its
    // math.random. Whether it loaded, and why not, say loaded() and error().
    ScriptOperator(std::string name, const std::string& text, std::uint32_t seed,
                   Budget budget = {});
    ~ScriptOperator() override;

    bool loaded() const { return state != nullptr && error().empty(); }
    // "NAME:LINE: reason" for the first failure, or empty.
    const std::string& error() const { return failure; }
    const std::string& name() const { return scriptName; }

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

    struct Limits;  // what the state spends of its budgets

  private:
    // What loading needs, handed to the protected function that loads.
    struct Loading {
        ScriptOperator* script;
        const std::string* text;
        std::uint32_t seed;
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
    static int wrongValue(lua_State* lua, const ScriptOperator& self, const char* what,
                          const char* shown);
    bool fail(const std::string& why);
    bool call(const Model& model, std::vector<int>& presses);
    void pushState(const Model& model);
    void pushCar(const Model& model, int words);
    void pushWaiting(const Model& model, int words);
    bool protectedCall(int arguments, int results);

    std::string scriptName;
    std::string failure;
    lua_State* state = nullptr;
    std::unique_ptr<Limits> limits;
    std::array<int, tableCount> tables{};
    int wordsReference = 0;  // the snapshot's keys, interned
    std::optional<Moment> last;
    std::int64_t callCount = 0;
    std::array<int, maxPresses> floors{};  // the last call's presses
    std::size_t pressed = 0;
};

// Reads a script file whole, up to a size no operator needs; nothing, with
// "PATH: reason" in `error`, when it cannot.
std::optional<std::string> readScript(const std::string& path, std::string& error);

// The name a script goes by on the status line: its file's name.
std::string scriptLabel(const std::string& path);
