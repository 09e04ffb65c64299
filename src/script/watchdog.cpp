#include "script/watchdog.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

#include "base/terminal.h"
#include "files/output_file.h"
#include "script/lua_api.h"

namespace script::watchdog {

namespace {

// How often the watchdog looks: well within the grace it allows.
constexpr std::chrono::milliseconds period{20};
// How long a stuck call's thread has to note where it is.
constexpr std::chrono::milliseconds noting{500};

// One thread that runs scripts. The thread writes its call's fields; the
// watchdog reads the counter and writes the stage; the signal handler, on
// the thread itself, reads both.
struct Slot {
    pthread_t thread{};
    clockid_t cpu{};
    bool used = false;
    std::atomic<std::uint64_t> calls{0};  // odd while a call runs
    std::atomic<std::int64_t> deadline{0};
    Call call;
    // The watchdog's verdict on call `stageFor`: 1 stop at the next
    // instruction, 2 stuck: note where it is.
    std::atomic<int> stage{0};
    std::atomic<std::uint64_t> stageFor{0};
    volatile std::sig_atomic_t noted = 0;
    // The watchdog's own: the call it last saw and the CPU time then.
    std::uint64_t seen = 0;
    std::int64_t seenAt = 0;
};

struct Registry {
    std::mutex guard;
    std::list<Slot> slots;  // never shrinks: a slot is reused, so that pointers stay good
};

// Made once and never destroyed: the watchdog's thread may be looking at it
// while the program's statics are torn down at exit.
Registry& registry() {
    static Registry* const made = new Registry;  // NOLINT(cppcoreguidelines-owning-memory)
    return *made;
}

// Set while the program ends for a stuck call: no call begins or ends.
std::atomic<bool> ending{false};
std::atomic<LastResort> lastResort{nullptr};

int signalNumber() {
    return SIGRTMIN + 4;
}

thread_local Slot* mine = nullptr;

std::int64_t cpuMicroseconds(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// On the script's thread: what the watchdog decided for the call running now.
extern "C" void onSignal(int /*signal*/) {
    Slot* slot = mine;
    // The counter first: while a call begins or ends, its fields are being written.
    if (slot == nullptr || slot->stageFor.load() != slot->calls.load(std::memory_order_relaxed) ||
        slot->call.state == nullptr) {
        return;  // that call has ended
    }
    if (slot->stage.load() == 1) {
        *slot->call.stopAsked = 1;
        lua_sethook(slot->call.state, slot->call.hook, LUA_MASKCOUNT, 1);
    } else {
        if (slot->call.noteWhere != nullptr) {
            slot->call.noteWhere(slot->call.context);
        }
        slot->noted = 1;
    }
}

void waitWhileEnding() {
    while (ending.load()) {
        std::this_thread::sleep_for(period);
    }
}

[[noreturn]] void endTheProgram(const std::string& line) {
    const LastResort resort = lastResort.load();
    if (resort != nullptr) {
        resort(line);
    }
    files::OutputFile::removeTemporaryFiles();
    tell(line);
    _exit(failed);
}

// The call stuck past its grace: the program ends, unless the call ended
// meanwhile (then nothing of this happened).
void stuck(Slot& slot, std::uint64_t call) {
    slot.noted = 0;
    slot.stage = 2;
    slot.stageFor = call;
    pthread_kill(slot.thread, signalNumber());
    const auto until = std::chrono::steady_clock::now() + noting;
    while (slot.noted == 0 && slot.calls.load() == call &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ending = true;
    if (slot.calls.load() != call) {
        ending = false;
        return;
    }
    const std::string line =
        slot.call.stuckLine != nullptr ? slot.call.stuckLine(slot.call.context) : "";
    endTheProgram(line);
}

void look(Slot& slot) {
    const std::uint64_t calls = slot.calls.load();
    if (calls % 2 == 0) {
        slot.seen = 0;
        return;
    }
    const std::int64_t now = cpuMicroseconds(slot.cpu);
    if (calls != slot.seen) {
        slot.seen = calls;
        slot.seenAt = now;
        return;
    }
    const std::int64_t spent = now - slot.seenAt;
    const std::int64_t deadline = slot.deadline.load();
    // The grace after the deadline, for a call that Lua can still stop at its next instruction.
    const std::int64_t grace = std::max<std::int64_t>(deadline / 2, 3 * period.count() * 1000);
    if (spent > deadline + grace) {
        stuck(slot, calls);
    } else if (spent > deadline && (slot.stage.load() != 1 || slot.stageFor.load() != calls)) {
        slot.stage = 1;
        slot.stageFor = calls;
        pthread_kill(slot.thread, signalNumber());
    }
}

[[noreturn]] void watch() {
    Registry& r = registry();
    for (;;) {
        std::this_thread::sleep_for(period);
        const std::lock_guard<std::mutex> lock(r.guard);
        for (Slot& slot : r.slots) {
            if (slot.used) {
                look(slot);
            }
        }
    }
}

void start() {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber(), &action, nullptr);
    std::thread(watch).detach();
}

// Gives the thread's slot back when the thread ends.
struct Release {
    Release() = default;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() {
        if (mine != nullptr) {
            const std::lock_guard<std::mutex> lock(registry().guard);
            mine->used = false;
            mine = nullptr;
        }
    }
};

Slot& slotOfThisThread() {
    if (mine != nullptr) {
        return *mine;
    }
    static std::once_flag started;
    std::call_once(started, start);
    thread_local Release release;
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.guard);
    const auto unused =
        std::find_if(r.slots.begin(), r.slots.end(), [](const Slot& slot) { return !slot.used; });
    Slot* const free = unused != r.slots.end() ? &*unused : &r.slots.emplace_back();
    free->thread = pthread_self();
    if (pthread_getcpuclockid(free->thread, &free->cpu) != 0) {
        free->cpu = CLOCK_MONOTONIC;  // the wall's time, then
    }
    free->seen = 0;
    free->used = true;
    mine = free;
    return *free;
}

}  // namespace

void begin(const Call& call) {
    waitWhileEnding();
    Slot& slot = slotOfThisThread();
    slot.call = call;
    slot.deadline.store(call.deadlineMicroseconds, std::memory_order_relaxed);
    slot.calls.store(slot.calls.load(std::memory_order_relaxed) + 1);
}

void end() {
    Slot& slot = *mine;
    slot.calls.store(slot.calls.load(std::memory_order_relaxed) + 1);
    waitWhileEnding();
    slot.call = Call{};
}

void setLastResort(LastResort resort) {
    lastResort = resort;
}

}  // namespace script::watchdog
