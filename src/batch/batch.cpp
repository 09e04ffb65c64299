#include "batch.h"

#include <algorithm>
#include <thread>

namespace batch {

Run runOne(const Plan& plan, int index, Progress* progress) {
    Options options = plan.model;
    options.seed = plan.model.seed + static_cast<std::uint32_t>(index);
    options.speed = 1;
    Model model(options);
    Tally tally(plan.warmupTicks);
    model.observe(&tally);
    const FrameInput idle;  // the pointer outside the window, no button, no key
    const std::int64_t total = plan.warmupTicks + plan.durationTicks;
    for (std::int64_t t = 1; t <= total; ++t) {
        model.step(idle);
        const std::int64_t counted = t - plan.warmupTicks;
        if (counted > 0 && counted % Tally::periodTicks == 0) {
            tally.closePeriod(static_cast<std::int64_t>(model.waiting().size()));
        }
        if (progress && t % 10000 == 0) {
            progress->ticks += 10000;
        }
    }
    if (progress) {
        progress->ticks += total % 10000;
        ++progress->runs;
    }
    Run run;
    run.waiting = static_cast<std::int64_t>(model.waiting().size());
    run.figures = report::figuresOf(
        tally, run.waiting, static_cast<std::int64_t>(model.riding().size()), plan.durationTicks);
    run.periods = tally.periods();
    run.panel = model.statistics();
    return run;
}

std::vector<Run> runAll(const Plan& plan, Progress* progress) {
    std::vector<Run> runs(static_cast<std::size_t>(plan.runs));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int r = next++; r < plan.runs; r = next++) {
            runs[static_cast<std::size_t>(r)] = runOne(plan, r, progress);
        }
    };
    const int threads = std::max(1, std::min(plan.jobs, plan.runs));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    return runs;
}

std::vector<report::Figures> figures(const std::vector<Run>& runs) {
    std::vector<report::Figures> all(runs.size());
    std::transform(runs.begin(), runs.end(), all.begin(), [](const Run& r) { return r.figures; });
    return all;
}

bool meets(const std::vector<report::Figures>& runs, double targetSeconds) {
    const auto spread = report::summarise(runs);
    return spread[report::delivered].mean > 0 && spread[report::refused].max == 0 &&
           spread[report::waitMean].mean <= targetSeconds;
}

// Doubles the rate until the target fails, then halves the gap between the
// last rate that met it and the first that did not. It takes the mean
// waiting time to grow with the rate, as it does for one car: more
// passengers never make anybody's wait shorter on average.
Capacity capacity(Plan plan, double targetSeconds, int highestRate, Progress* progress) {
    const auto trial = [&](int rate) {
        plan.model.rate = rate;
        return runAll(plan, progress);
    };
    Capacity best;
    int low = 0;  // meets the target (0 trivially)
    int high = highestRate + 1;
    for (int rate = 1; rate <= highestRate; rate *= 2) {
        std::vector<Run> runs = trial(rate);
        if (!meets(figures(runs), targetSeconds)) {
            high = rate;
            break;
        }
        low = rate;
        best = {rate, std::move(runs)};
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        std::vector<Run> runs = trial(middle);
        if (meets(figures(runs), targetSeconds)) {
            low = middle;
            best = {middle, std::move(runs)};
        } else {
            high = middle;
        }
    }
    return best;
}

}  // namespace batch
