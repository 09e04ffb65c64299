#pragma once

#include <csignal>
#include <cstdint>
#include <string>

struct lua_State;
struct lua_Debug;

namespace script {

// The last line against a script that runs too long, standing outside Lua:
// a thread of its own watches the CPU time of every call in progress. Past
// its deadline it asks Lua to stop at the script's next instruction (the
// count hook, set from a signal on the script's thread). A call still
// running half the deadline later is stuck in one C function that never
// returns to Lua, which nothing can stop: the program ends, with the call's
// line, once what it writes is complete (`LastResort`).
//
// The deterministic instruction limit, which counts the library's work
// too, stops every script long before this, so that a run is the same on
// every machine; the deadline is far beyond anything that limit allows.
namespace watchdog {

using Hook = void (*)(lua_State*, lua_Debug*);

// What a call in progress leaves for the watchdog: the state to stop, the
// flag that tells the hook why, the deadline, and how to tell the call's
// end should it be stuck. Set and cleared by the calling thread only.
struct Call {
    lua_State* state = nullptr;
    Hook hook = nullptr;
    volatile std::sig_atomic_t* stopAsked = nullptr;
    std::int64_t deadlineMicroseconds = 0;  // of CPU time
    // On the script's own thread, from the signal, once stuck: notes where
    // the script is, reading its state and writing nothing else.
    void (*noteWhere)(void* context) = nullptr;
    // On the watchdog's thread: the line that tells the stuck call.
    std::string (*stuckLine)(const void* context) = nullptr;
    void* context = nullptr;
};

// Marks the start and the end of a call on this thread. Cheap: a few
// stores; the first call of a thread registers it, once.
void begin(const Call& call);
void end();

// What ends the program for a stuck call: given the call's line, it makes
// what the program writes complete, tells the line and ends the process
// with status 1, never returning. It runs on the watchdog's thread while
// the stuck call spins on; every other call of a script waits meanwhile.
// Without one set, the temporary files are removed, the line told and the
// program ended.
using LastResort = void (*)(const std::string& line);
void setLastResort(LastResort resort);

}  // namespace watchdog
}  // namespace script
