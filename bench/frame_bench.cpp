// What one frame costs: the frame step and the drawing, empty and at the
// heaviest load the rules allow, next to a bare SFML window that only clears
// and presents. Run from the repository root under an X server (the README
// says how); the frame-rate limit is lifted so that the work is measured,
// not the wait.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "sim.h"

// Counts heap allocations, to find what a frame step allocates.
namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t /*size*/) noexcept {
    std::free(p);
}

namespace {

// The simulator's state that the heavy scene fills, kept to restore it.
struct Snapshot {
    std::vector<human> waiting, riding, leaving;
    std::vector<int> queue;
    float carY = 500, targetY = 500;
    int load = 0, exitTimer = 0, lastStop = -1, direction = 2;

    static Snapshot take(ElevatorProbe& p) {
        return {p.waiting(), p.riding(), p.leaving(),   p.queue(),    p.carY(),
                p.targetY(), p.load(),   p.exitTimer(), p.lastStop(), p.direction()};
    }
    void restore(ElevatorProbe& p) const {
        p.editWaiting() = waiting;
        p.editRiding() = riding;
        p.editLeaving() = leaving;
        p.setQueue(queue);
        p.setCarY(carY);
        p.targetY() = targetY;
        p.setLoad(load);
        p.exitTimer() = exitTimer;
        p.lastStop() = lastStop;
        p.setDirection(static_cast<Model::Direction>(direction));
    }
};

// 20 waiting on floors 1 to 5 (the front ones at the shaft, the others walking
// up behind them), 8 riding, 5 walking away, every floor listed and the car
// climbing between floors 0 and 1.
Snapshot heaviest(ElevatorProbe& p) {
    for (int i = 0; i < 20; ++i) {
        p.spawnHuman(1 + i % 5, 0);
        p.editWaiting().back().body.move(static_cast<float>(450 - 60 * (i / 5)), 0);
    }
    p.editRiding() = std::vector<human>(8);
    for (human& h : p.editRiding()) {
        h.destination = 5;
    }
    p.setLoad(560);
    for (int i = 0; i < 5; ++i) {
        p.editLeaving().push_back(p.waiting()[0]);
        p.editLeaving().back().body.setPosition(static_cast<float>(440 - 20 * i), 200);
    }
    p.setQueue({5, 4, 3, 2, 1, 0});
    p.setCarY(480);
    p.targetY() = 0;
    p.setDirection(Model::Direction::up);
    return Snapshot::take(p);
}

struct Fixture : Sim {
    Fixture() { probe.window().setFramerateLimit(0); }
};

// What a benchmark runs: the scene, the clock's speed, and whether the
// building runs itself with the statistics shown (traffic, operator, panel).
struct Setting {
    bool heavy;
    sf::Keyboard::Key speed;
    bool runsItself;
};
const Setting emptyScene{false, sf::Keyboard::Key::Num1, false};
const Setting heaviestScene{true, sf::Keyboard::Key::Num1, false};
const Setting heaviestAtX8{true, sf::Keyboard::Key::Num4, false};
const Setting heaviestAtX8RunningItself{true, sf::Keyboard::Key::Num4, true};

Snapshot prepare(Fixture& f, const Setting& setting) {
    f.probe.press(setting.speed);
    if (setting.runsItself) {
        for (sf::Keyboard::Key key :
             {sf::Keyboard::Key::T, sf::Keyboard::Key::T, sf::Keyboard::Key::A,
              sf::Keyboard::Key::S, sf::Keyboard::Key::H}) {
            f.probe.press(key);
        }
    }
    return setting.heavy ? heaviest(f.probe) : Snapshot::take(f.probe);
}

// The heavy scene is restored every 16 ticks, before its car reaches a floor
// and before its leavers walk off, so that every measured tick is as heavy.
constexpr int restoreTicks = 16;

void frameStep(benchmark::State& state, Setting setting) {
    Fixture f;
    const Snapshot start = prepare(f, setting);
    const int restoreEvery = restoreTicks / f.probe.clock().speed();
    long steps = 0;
    const long before = allocations;
    long restoring = 0;
    for (auto _ : state) {
        f.sim.pollEvents();
        if (++steps % restoreEvery == 0) {
            state.PauseTiming();
            const long a = allocations;
            start.restore(f.probe);
            restoring += allocations - a;
            state.ResumeTiming();
        }
    }
    state.counters["allocs/step"] =
        static_cast<double>(allocations - before - restoring) / static_cast<double>(steps);
}

void draw(benchmark::State& state, Setting setting) {
    Fixture f;
    const Snapshot start = prepare(f, setting);
    f.sim.pollEvents();  // the arrows get their images, the overlays their texts
    start.restore(f.probe);
    for (auto _ : state) {
        f.sim.draw();
    }
}

// One tick of busy traffic served by the operator: in the window's frame
// step at x1 (nothing drawn), and in the model alone as a batch runs it.
void busyTickInWindow(benchmark::State& state) {
    Fixture f;
    for (sf::Keyboard::Key key :
         {sf::Keyboard::Key::T, sf::Keyboard::Key::T, sf::Keyboard::Key::A}) {
        f.probe.press(key);
    }
    for (auto _ : state) {
        f.sim.pollEvents();
    }
}

void busyTickInBatch(benchmark::State& state) {
    Options options;
    options.traffic = Traffic::Level::busy;
    options.operatorOn = true;
    Model model(options);
    const FrameInput idle;
    for (auto _ : state) {
        model.step(idle);
    }
}

void bareWindow(benchmark::State& state) {
    const auto made =
        sfml::window(1200, 600, 32, "Elevator", sf::Style::Titlebar | sf::Style::Close);
    sf::RenderWindow& window = *made;
    for (auto _ : state) {
        sfml::WindowEvent event;
        sfml::pollEvent(window, event);
        window.clear(sf::Color::Black);
        window.display();
    }
}

BENCHMARK_CAPTURE(frameStep, empty, emptyScene);
BENCHMARK_CAPTURE(frameStep, heaviest, heaviestScene);
BENCHMARK_CAPTURE(frameStep, heaviest_x8, heaviestAtX8);
BENCHMARK_CAPTURE(frameStep, heaviest_x8_running_itself, heaviestAtX8RunningItself);
BENCHMARK_CAPTURE(draw, empty, emptyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw, heaviest, heaviestScene)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(draw, heaviest_overlays, heaviestAtX8RunningItself)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(busyTickInWindow);
BENCHMARK(busyTickInBatch);
BENCHMARK(bareWindow)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the summary.
class Summary : public benchmark::ConsoleReporter {
  public:
    Summary() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            seconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    auto& s = summary.seconds;
    const double bare = s["bareWindow"];
    const double budget = 1.0 / 30;
    std::printf("\nper frame, against the bare window's %.1f us:\n", bare * 1e6);
    for (const char* kind : {"empty", "heaviest", "heaviest_x8", "heaviest_x8_running_itself"}) {
        const double step = s[std::string("frameStep/") + kind];
        std::printf("  step %-28s %8.2f us = %.3f %% of the 33.3 ms frame\n", kind, step * 1e6,
                    100 * step / budget);
    }
    for (const char* kind : {"empty", "heaviest", "heaviest_overlays"}) {
        const double drawn = s[std::string("draw/") + kind];
        std::printf("  draw %-28s %8.1f us = %.2f x the bare window\n", kind, drawn * 1e6,
                    drawn / bare);
    }
    const double window = s["busyTickInWindow"];
    const double batch = s["busyTickInBatch"];
    std::printf(
        "  busy tick with the operator: %.3f us in the window's frame step, %.3f us in a "
        "batch, %.1f x faster\n",
        window * 1e6, batch * 1e6, window / batch);
    return 0;
}
