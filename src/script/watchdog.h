#pragma once

#include <csetjmp>
#include <csignal>
#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace script {

// The last line against a script that runs too long, standing outside Lua:
// a thread of its own watches the CPU time of every call in progress. Past
// its deadline it asks Lua to stop at the script's next instruction (the
// count hook, set from a signal on the script's thread); a call still
// running a grace of half the deadline later is stuck in one library call
// that never returns to Lua, and is abandoned: the signal jumps back to
// where the call began, and the state is never touched again.
//
// The deterministic instruction limit stops every ordinary script long
// before this, so a recording replays the same; the deadline only ends what
// that limit cannot see.
namespace watchdog {

using Hook = void (*)(lua_State*, lua_Debug*);

// What a call in progress leaves for the watchdog's signal: the state to
// stop, the flag that tells the hook why, and where to land if it must be
// abandoned. Set and cleared by the calling thread only.
struct Call {
    lua_State* state = nullptr;
    Hook hook = nullptr;
    volatile std::sig_atomic_t* stopAsked = nullptr;
    sigjmp_buf* landing = nullptr;
    std::int64_t deadlineMicroseconds = 0;  // of CPU time
};

// Marks the start and the end of a call on this thread. Cheap: two stores
// and a counter; the first call of a thread registers it, once.
void begin(const Call& call);
void end();

// While an allocation is in progress an abandon waits for it to return:
// the allocator's lock must not be left held.
void allocating(bool inside);

}  // namespace watchdog
}  // namespace script
