#include "batch/batch.h"

#include "script/trace.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "base/csv.h"
#include "base/json_writer.h"
#include "base/terminal.h"
#include "files/passenger_files.h"
#include "recording/replay.h"
#include "script/script_operator.h"

namespace batch {

// Clips each period, which lasts until the next one's tick, to the counted time. With a warm-up of
// 1800 ticks, a duration of 9000 and periods at 0, 1000 and 5400, the first ends before counting
// starts and is dropped; the others become 1800 to 5400 and 5400 to 10800, with indexes 1 and 2.
// The profile's ticks must be in ascending order.
std::vector<CountedPeriod> countedPeriods(const Plan& plan) {
    std::vector<CountedPeriod> counted;
    if (!plan.options.profile) {
        return counted;
    }
    const std::vector<TrafficPeriod>& periods = *plan.options.profile;
    const std::int64_t end = plan.warmupTicks + plan.durationTicks;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const std::int64_t from = std::max(periods[i].tick, plan.warmupTicks);
        const std::int64_t to = i + 1 < periods.size() ? std::min(periods[i + 1].tick, end) : end;
        if (from < to) {
            counted.push_back({i, from, to});
        }
    }
    return counted;
}

// The ticks at which the options' traffic changes: a profile's periods.
std::vector<std::int64_t> trafficChanges(const Options& options) {
    std::vector<std::int64_t> changes;
    if (options.profile) {
        std::transform(options.profile->begin(), options.profile->end(),
                       std::back_inserter(changes),
                       [](const TrafficPeriod& period) { return period.tick; });
    }
    return changes;
}

namespace {

// With Plan::byPeriod, a tally for each counted period of the profile. A
// passenger belongs to the period it came in, complete: its figures are
// measured when the run ends, the building as it stood at the period's end.
class PeriodTallies {
  public:
    // Registers the tallies as observers, so it has to run before the model's first tick. Without
    // Plan::byPeriod the list stays empty and the other methods have nothing to do.
    PeriodTallies(const Plan& plan, Model& model) {
        if (!plan.byPeriod) {
            return;
        }
        for (const CountedPeriod& p : countedPeriods(plan)) {
            all.push_back(std::make_unique<One>(One{p, report::Tally(p.from, p.to), {}}));
            model.observe(&all.back()->tally);
        }
    }
    void advance(const Model& model) {
        for (const auto& one : all) {
            one->tally.advance(model.ticks(), static_cast<std::int64_t>(model.waiting().size()));
            // Only an exact hit takes the snapshot, so the model must be stopped at precisely this
            // tick. nextMoment sees to that by never letting a stretch pass a period's end.
            if (model.ticks() == one->period.to) {
                one->end = report::atEndOf(model);
            }
        }
    }
    // The next tick count after `ticks` at which advance measures anything.
    std::int64_t nextMoment(std::int64_t ticks) const {
        // The largest value leaves the minimum in runTicks unchanged when there are no tallies.
        std::int64_t next = std::numeric_limits<std::int64_t>::max();
        for (const auto& one : all) {
            next = std::min(next, one->tally.nextClose());
            // Strictly later: an end equal to the current tick would give a stretch of no steps,
            // and the loop in runTicks would not move on.
            if (one->period.to > ticks) {
                next = std::min(next, one->period.to);
            }
        }
        return next;
    }
    // When the run has ended.
    std::vector<report::RunFigures> figures() const {
        // Entry i belongs to the i-th period that countedPeriods gives, which need not be the i-th
        // period of the profile.
        std::vector<report::RunFigures> out(all.size());
        std::transform(all.begin(), all.end(), out.begin(), [](const std::unique_ptr<One>& one) {
            return report::measureRun(one->tally, one->end);
        });
        return out;
    }

  private:
    struct One {
        CountedPeriod period;
        report::Tally tally;
        report::AtEnd end;  // at the period's end
    };
    std::vector<std::unique_ptr<One>> all;  // where the model can find each tally
};

}  // namespace

namespace {

// Counts Ctrl-C presses. Its type is one that a signal handler may write.
volatile std::sig_atomic_t interrupts = 0;

extern "C" void onInterrupt(int signal) {
    // The count is touched for SIGINT alone. The first press finds 0 and returns, the second finds
    // 1 and goes on to end the process; SIGTERM goes there directly.
    if (signal == SIGINT && interrupts++ == 0) {
        return;  // the runs stop at their next stretch
    }
    files::OutputFile::removeTemporaryFiles();
    // _exit runs no destructors and no exit handlers, which is why the temporary files are removed
    // by hand just before. SIGTERM, signal 15, gives status 143.
    _exit(signal == SIGINT ? interrupted : 128 + signal);
}

}  // namespace

// Has to be called before the runs start; without it, interruptRequested stays false and Ctrl-C
// has its default effect.
void stopOnInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() {
    return interrupts != 0;
}

void forgetInterrupt() {
    interrupts = 0;
}

namespace {

// One tick per frame step with no input, run in stretches that end where a
// tally measures or the progress is told; false when Ctrl-C stopped it. A
// run whose script failed is not a run of what was asked: it ends there.
bool runTicks(const Plan& plan, Model& model, report::Tally& tally, PeriodTallies& byPeriod,
              report::RunPicture* picture, Progress* progress) {
    constexpr std::int64_t progressTicks = 10000;
    const std::int64_t total = plan.warmupTicks + plan.durationTicks;
    // Ended by a number delivered, a run goes a tick at a time to see the last.
    const std::int64_t stretch = plan.untilDelivered > 0 ? 1 : progressTicks;
    // The run drawn goes a tick at a time while its car is drawn: a batch's
    // stretch of idle steps ticks as as many single steps do.
    report::RunPicture* drawn = picture;
    if (drawn) {
        drawn->carAt(0, model.carFloor());
    }
    for (std::int64_t t = 0; t < total && !model.userOperatorFailed();) {
        if (interruptRequested()) {
            return false;
        }
        if (plan.untilDelivered > 0 && tally.delivered() >= plan.untilDelivered) {
            break;
        }
        drawn = drawn && drawn->wantsCar(t + 1) ? drawn : nullptr;
        const std::int64_t until = std::min(
            {total, drawn ? t + 1 : t + stretch, tally.nextClose(), byPeriod.nextMoment(t)});
        model.idleSteps(until - t);
        if (progress) {
            progress->ticks += until - t;
        }
        t = until;
        if (drawn) {
            drawn->carAt(t, model.carFloor());
        }
        tally.advance(model.ticks(), static_cast<std::int64_t>(model.waiting().size()));
        byPeriod.advance(model);
    }
    return true;
}

}  // namespace

namespace {

// A run's trace, its lines in the run's temporary file; where plans share
// the file, each line names its operator first.
class RunTrace final : public script::TraceSink {
  public:
    RunTrace(std::FILE* file, const std::string& named) : file(file) {
        if (!named.empty()) {
            Json j;
            j.open('{');
            j.key("operator").string(named);
            lead = j.take() + ",";
        }
    }
    void line(const std::string& json) override {
        if (!lead.empty() && json.size() > 1 && json.front() == '{') {
            std::fputs(lead.c_str(), file);
            std::fputs(json.c_str() + 1, file);
        } else {
            std::fputs(json.c_str(), file);
        }
        std::fputc('\n', file);
    }

  private:
    std::FILE* file;
    std::string lead;  // `{"operator":NAME,`, or empty
};

}  // namespace

namespace {

// What a run writes besides its figures: the script's trace and the
// passenger log, each into the run's own temporary file.
struct RunFiles {
    // Each file is declared before the writer that uses it, so the writer is destroyed first.
    files::File traceLines;
    std::optional<RunTrace> trace;
    files::File rows;
    std::optional<files::PassengerLog> log;

    bool open(const Plan& plan, int index, Model& model, script::Dispatcher* script,
              std::string& error) {
        if (plan.traces && script != nullptr) {
            traceLines = RunsInOrder::linesOfRun(error);
            if (traceLines == nullptr) {
                return false;
            }
            trace.emplace(traceLines.get(), plan.filesOperator);
            trace->keepBetween(plan.traceBetween);
            script->traceTo(&*trace);
        }
        if (plan.passengerLogs) {
            rows = RunsInOrder::linesOfRun(error);
            if (rows == nullptr) {
                return false;
            }
            log.emplace(rows.get(), index + 1,
                        plan.filesOperator.empty() ? "" : csvField(plan.filesOperator) + ",");
            model.observe(&*log);
        }
        return true;
    }

    void finish(const Plan& plan, int index, const Model& model, bool failed) {
        const int place = plan.filesFrom + index;
        if (log) {
            log->close(model);
            plan.passengerLogs->finished(place, std::move(rows), failed);
        }
        if (plan.traces) {
            // A run of the built-in operator has no calls, and no lines:
            // its place is passed, for the runs after it.
            plan.traces->finished(place, std::move(traceLines), failed);
        }
    }
};

}  // namespace

Run runOne(const Plan& plan, int index, Progress* progress) {
    Options options = plan.options;
    options.seed = plan.options.seed + static_cast<std::uint32_t>(index);
    options.speed = 1;
    Model model(options);
    std::unique_ptr<script::Dispatcher> script;
    if (plan.script.make) {
        script = plan.script.make(options.seed);
    } else if (!plan.script.name.empty()) {
        script =
            std::make_unique<script::Operator>(plan.script.name, plan.script.text, options.seed);
    }
    if (script) {
        script->setRun(index + 1);
        model.useOperator(&*script);
    }
    report::Tally tally(plan.warmupTicks);
    model.observe(&tally);
    RunFiles files;
    Run run;
    if (!files.open(plan, index, model, script.get(), run.error)) {
        return run;
    }
    PeriodTallies byPeriod(plan, model);
    report::RunPicture* picture = index == 0 ? plan.picture : nullptr;
    if (picture) {
        model.observe(picture);
    }
    run.interrupted = !runTicks(plan, model, tally, byPeriod, picture, progress);
    if (picture) {
        picture->close(model);
    }
    run.ticks = model.ticks();
    if (plan.untilDelivered > 0 && tally.delivered() >= plan.untilDelivered) {
        // Such a run goes a tick at a time and stops after the one whose
        // alighting made the number: the tick that was.
        run.deliveredAt = model.ticks() - 1;
    }
    if (progress) {
        ++progress->runs;
    }
    files.finish(plan, index, model, script && !script->error().empty());
    run.figures = report::measureRun(tally, report::atEndOf(model), trafficChanges(options));
    run.periods = tally.periods();
    run.byPeriod = byPeriod.figures();
    if (script) {
        run.error = script->error();
        const std::string source =
            plan.script.name + " (run seed " + std::to_string(options.seed) + "): ";
        for (const std::string& line : script->takePrinted()) {
            run.printed.push_back(source + line);
        }
    }
    return run;
}

namespace {

// The scripts' printed lines on stderr, a run's after the runs before it
// whatever the threads, and none after the first run that failed: the same
// bytes for any number of threads. A run that ends before one of the runs
// before it keeps its lines in a temporary file, so that a batch holds at
// most the lines of the runs in progress.
class PrintedInOrder {
  public:
    explicit PrintedInOrder(std::size_t jobs) : ended(jobs, 0), failed(jobs, 0), kept(jobs) {}
    void finished(std::size_t job, Run& run) {
        const std::lock_guard<std::mutex> lock(guard);
        std::vector<std::string> lines;
        lines.swap(run.printed);
        ended[job] = 1;
        failed[job] = run.error.empty() ? 0 : 1;
        if (job != next) {
            keep(job, lines);
            lines.clear();
        }
        for (; next < ended.size() && ended[next] != 0 && !closed; ++next) {
            if (next == job) {
                for (const std::string& line : lines) {
                    tellAsIs(line);
                }
            } else {
                tellKept(next);
            }
            closed = failed[next] != 0;
        }
    }

  private:
    void keep(std::size_t job, const std::vector<std::string>& lines) {
        if (lines.empty()) {
            return;
        }
        kept[job] = files::File(std::tmpfile());
        if (kept[job] == nullptr) {
            return;  // no room to keep them: they are left out, as a full stderr would
        }
        for (const std::string& line : lines) {
            const std::uint64_t size = line.size();
            std::fwrite(&size, sizeof size, 1, kept[job].get());
            std::fwrite(line.data(), 1, line.size(), kept[job].get());
        }
    }
    void tellKept(std::size_t job) {
        files::File lines = std::move(kept[job]);
        if (lines == nullptr || std::fseek(lines.get(), 0, SEEK_SET) != 0) {
            return;
        }
        std::uint64_t size = 0;
        std::string line;
        // A printed line is cut at a thousand bytes; a longer one is no line of ours.
        while (std::fread(&size, sizeof size, 1, lines.get()) == 1 && size < (1u << 20)) {
            line.resize(static_cast<std::size_t>(size));
            if (std::fread(line.data(), 1, line.size(), lines.get()) != line.size()) {
                break;
            }
            tellAsIs(line);
        }
    }

    std::mutex guard;
    std::vector<char> ended;
    std::vector<char> failed;
    std::vector<files::File> kept;
    std::size_t next = 0;
    bool closed = false;
};

}  // namespace

// `plans` must not be empty, as the first one gives the number of threads. Runs that never started
// stay default-made, with no error and no ticks.
std::vector<std::vector<Run>> runPlans(const std::vector<Plan>& plans, Progress* progress) {
    std::vector<std::vector<Run>> runs(plans.size());
    std::vector<std::pair<std::size_t, int>> jobs;  // each plan's runs, plan by plan
    for (std::size_t p = 0; p < plans.size(); ++p) {
        // All runs get their place before any thread starts, because the threads write into them
        // and PrintedInOrder keeps their addresses.
        runs[p].resize(static_cast<std::size_t>(plans[p].runs));
        for (int r = 0; r < plans[p].runs; ++r) {
            jobs.emplace_back(p, r);
        }
    }
    // Jobs start in order, so every job before a failed one has started and
    // ends: the first failure in order is found whatever the threads.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    PrintedInOrder printed(jobs.size());
    std::mutex thrownGuard;
    std::exception_ptr thrown;  // what no run expects (memory that ran out), for main to tell
    const auto work = [&] {
        try {
            // The atomic increment gives each job to one thread only. A failure or an interrupt is
            // noticed here, between jobs; a failure elsewhere does not cut short a run already
            // going.
            for (std::size_t j = next++; j < jobs.size() && !failed && !interruptRequested();
                 j = next++) {
                const auto [p, r] = jobs[j];
                Run& run = runs[p][static_cast<std::size_t>(r)];
                run = runOne(plans[p], r, progress);
                failed = failed || !run.error.empty();
                printed.finished(j, run);
            }
        } catch (...) {
            // An exception that left a thread's function would end the program. The first one
            // caught is kept, and the others stop taking jobs.
            const std::lock_guard<std::mutex> lock(thrownGuard);
            thrown = thrown ? thrown : std::current_exception();
            failed = true;
        }
    };
    // No more threads than jobs, and at least one: 8 threads asked for 3 runs makes 3.
    const int threads =
        std::max(1, static_cast<int>(std::min<std::size_t>(
                        static_cast<std::size_t>(plans.front().jobs), jobs.size())));
    std::vector<std::thread> pool;
    // Starts from 1 because the calling thread does a share of the work itself.
    for (int i = 1; i < threads; ++i) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    // Thrown again only after every thread is joined, since destroying a thread that is still
    // joinable ends the program.
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    return runs;
}

std::vector<Run> runAll(const Plan& plan, Progress* progress) {
    return std::move(runPlans({plan}, progress).front());
}

files::File RunsInOrder::linesOfRun(std::string& error) {
    // tmpfile opens for writing and reading, which copy needs, and the system removes the file
    // once it is closed.
    files::File lines(std::tmpfile());
    if (lines == nullptr) {
        error = std::string("no temporary file for a run's lines: ") + std::strerror(errno);
    }
    return lines;
}

void RunsInOrder::finished(int index, files::File lines, bool failed) {
    const std::lock_guard<std::mutex> lock(guard);
    waiting[index] = {std::move(lines), failed};
    for (auto first = waiting.begin(); first != waiting.end() && first->first == next && !closed;
         first = waiting.begin()) {
        copy(first->second.first.get());
        closed = first->second.second;
        waiting.erase(first);
        ++next;
    }
}

// Whole lines at a time, a line cut by the block held for the next: where
// the file is unbuffered (a trace), a program killed between two writes
// leaves no line cut.
void RunsInOrder::copy(std::FILE* rows) {
    if (rows == nullptr) {
        return;  // a run with no lines
    }
    char block[1 << 16];
    if (std::fseek(rows, 0, SEEK_SET) != 0) {
        failure = path + ": a run's rows could not be read back: " + std::strerror(errno);
    }
    std::size_t held = 0;  // of a line cut at the block's end, at its start
    std::size_t got = 0;
    while (failure.empty() && held < sizeof block &&
           (got = std::fread(block + held, 1, sizeof block - held, rows)) > 0) {
        const std::size_t filled = held + got;
        std::size_t whole = filled;
        while (whole > 0 && block[whole - 1] != '\n') {
            --whole;
        }
        if (whole == 0) {
            whole = filled;  // a line longer than a block: written as it comes
        }
        if (std::fwrite(block, 1, whole, out) != whole) {
            failure = path + ": " + std::strerror(errno);
        }
        held = filled - whole;
        std::memmove(block, block + whole, held);
    }
    if (failure.empty() && held > 0 && std::fwrite(block, 1, held, out) != held) {
        failure = path + ": " + std::strerror(errno);
    }
    if (failure.empty() && std::ferror(rows)) {
        failure = path + ": a run's rows could not be read back: " + std::strerror(errno);
    }
}

// Takes no lock, so it must be called after the threads have ended.
bool RunsInOrder::copied(std::string& error) {
    waiting.clear();  // lines of runs after one that never ended
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    return true;
}

std::unique_ptr<TraceFiles> TraceFiles::open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = path + ": cannot create the trace: " + std::strerror(errno);
        return nullptr;
    }
    // Each write whole lines, and at once: a batch killed leaves no line cut.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<TraceFiles>(new TraceFiles(file, path));
}

TraceFiles::~TraceFiles() {
    std::fclose(file);
}

bool TraceFiles::finish(std::string& error) {
    if (!copied(error)) {
        return false;
    }
    // Flushing here brings out a write error that was still held in the buffer while it can be
    // reported; the destructor has no way to tell of one.
    if (std::fflush(file) != 0) {
        error = name() + ": cannot write the trace: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string firstError(const std::vector<Run>& runs) {
    const auto failed =
        std::find_if(runs.begin(), runs.end(), [](const Run& r) { return !r.error.empty(); });
    return failed == runs.end() ? std::string() : failed->error;
}

std::vector<report::RunFigures> figuresOfRuns(const std::vector<Run>& runs) {
    std::vector<report::RunFigures> all(runs.size());
    std::transform(runs.begin(), runs.end(), all.begin(), [](const Run& r) { return r.figures; });
    return all;
}

// Builds the model from the recording's own options and feeds it the recorded steps one at a time.
// operate is called once before the first step and again after each step's check, and whatever
// either one says is collected for the user.
Replayed playThrough(const recording::Recording& recording, const std::string& name) {
    Replayed out;
    Model model(recording.header.options);
    report::Tally tally;
    model.observe(&tally);
    recording::Replay played(recording, name);
    if (auto said = played.operate(model)) {
        out.said.push_back(std::move(*said));
    }
    while (!played.done() && !model.quitRequested()) {
        model.step(played.next());
        // The tally is advanced at every step, so no close can be passed over and nextClose is not
        // needed here.
        tally.advance(model.ticks(), static_cast<std::int64_t>(model.waiting().size()));
        if (auto said = played.check(model)) {
            out.said.push_back(std::move(*said));
        }
        if (auto said = played.operate(model)) {
            out.said.push_back(std::move(*said));
        }
        for (const std::string& line : played.takePrinted()) {
            tellAsIs(played.scriptName() + " (run seed " +
                     std::to_string(recording.header.options.seed) + "): " + line);
        }
    }
    out.diverged = played.diverged();
    out.scriptFailed = played.scriptFailed();
    out.steps = played.step();
    out.ticks = model.ticks();
    out.operatorOn = model.operatorOn();
    out.run.figures =
        report::measureRun(tally, report::atEndOf(model), trafficChanges(recording.header.options));
    out.run.periods = tally.periods();
    return out;
}

// The refused share is taken over all arrivals together, not averaged by run: 1 refused of 100 and
// 0 of 300 make 0.25 %, not 0.5 %.
Verdict judge(const std::vector<report::RunFigures>& runs, const Limits& limits) {
    double arrivals = 0;
    double refusals = 0;
    for (const report::RunFigures& r : runs) {
        arrivals += r[report::arrived];
        refusals += r[report::refused];
    }
    Verdict v;
    v.runs = static_cast<int>(runs.size());
    v.saturatedRuns =
        static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const report::RunFigures& r) {
            return r[report::saturated] > 0;
        }));
    v.waiting = report::summarise(runs)[report::describe(limits.criterion).figure].mean;
    // With no arrivals the share is 0, which avoids a division by zero and meets any limit that is
    // not negative.
    v.refusedPercent = arrivals > 0 ? 100 * refusals / arrivals : 0;
    // An unknown waiting figure counts as not met, so a rate at which nobody is delivered cannot
    // pass.
    v.waitingMet = report::known(v.waiting) && v.waiting <= limits.targetSeconds;
    v.refusalsMet = v.refusedPercent <= limits.maxRefusedPercent;
    return v;
}

// Doubles the rate until the limits fail, then halves the gap between the
// last rate that met them and the first that did not. It takes the mean
// waiting time and the share refused to grow with the rate, as they do for
// one car: more passengers never make anybody's wait shorter on average.
Capacity capacity(Plan plan, const Limits& limits, int ceiling, Progress* progress) {
    Capacity best;
    // Runs a whole batch at one rate and files the result. Rates that pass only go up during the
    // search and rates that fail only go down, so the last of each kind stored is the highest
    // passing and the lowest failing one.
    const auto trial = [&](int rate) {
        plan.options.rate = rate;
        // After a script's failure each further trial fails without running anything, so the
        // search soon ends.
        if (!best.error.empty()) {
            return false;
        }
        std::vector<Run> runs = runAll(plan, progress);
        best.error = firstError(runs);
        const Verdict v = judge(figuresOfRuns(runs), limits);
        if (v.met()) {
            best.rate = rate;
            best.runs = std::move(runs);
        } else {
            best.failedRate = rate;
            best.failed = v;
            if (rate == 1) {
                best.runs = std::move(runs);  // what the answer "none" shows
            }
        }
        return v.met();
    };
    int low = 0;  // meets the limits (0 trivially)
    // One above the ceiling counts as failing without being tried. With a ceiling of 3000 and 2048
    // passing, the doubling stops there and the halving goes on at 2524. If everything passes,
    // failedRate stays 0.
    int high = ceiling + 1;
    for (int rate = 1; rate <= ceiling; rate *= 2) {
        if (!trial(rate)) {
            high = rate;
            break;
        }
        low = rate;
    }
    // `low` meets the limits and `high` does not, and the middle lies strictly between them, so
    // the gap always shrinks. For a true capacity of 11 the doubling passes 8 and fails 16; then
    // 12 fails, 10 and 11 pass, and the gap is 1.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (trial(middle) ? low : high) = middle;
    }
    return best;
}

namespace {

std::string perFive(int rate) {
    return std::to_string(rate) + (rate == 1 ? " passenger" : " passengers") + " per 5 minutes";
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Which limits the lowest failing rate tried failed on, joined with "+":
// "waiting", "refusals", "saturation"; "ceiling" when none failed.
std::string limitedBy(const Capacity& found) {
    // Has to come first: with no failing rate the verdict is still default-made, and its false
    // flags would read as limits that failed.
    if (found.failedRate == 0) {
        return "ceiling";
    }
    std::string failed;
    const auto add = [&failed](bool met, const char* limit) {
        if (!met) {
            failed += (failed.empty() ? "" : "+") + std::string(limit);
        }
    };
    // The order of these calls is the order in the text: waiting and keeping up both missed gives
    // "waiting+saturation".
    add(found.failed.waitingMet, "waiting");
    add(found.failed.refusalsMet, "refusals");
    add(found.failed.keptUp(), "saturation");
    return failed;
}

}  // namespace

// Fills the report's fields and words the same result as a sentence. The reasons are gathered from
// the lowest failing rate even when there is none; the ceiling's sentence then leaves them out.
report::CapacityAnswer answer(const Capacity& found, const Limits& limits,
                              const std::string& traffic) {
    report::CapacityAnswer a;
    a.rate = found.rate;
    a.criterion = limits.criterion;
    a.targetSeconds = limits.targetSeconds;
    a.maxRefusedPercent = limits.maxRefusedPercent;
    a.nextRate = found.failedRate;
    const Verdict& v = found.failed;
    a.limitedBy = limitedBy(found);
    const std::string figure = report::describe(limits.criterion).words;
    const std::string limitsText = figure + " within " + fixed(limits.targetSeconds, 1) +
                                   " s with at most " + fixed(limits.maxRefusedPercent, 2) +
                                   " % refused and every run keeping up";
    std::vector<std::string> failures;
    if (!v.waitingMet) {
        failures.push_back(report::known(v.waiting) ? figure + " is " + fixed(v.waiting, 2) + " s"
                                                    : "nobody is delivered");
    }
    if (!v.refusalsMet) {
        failures.push_back(fixed(v.refusedPercent, 2) + " % of the arrivals are refused");
    }
    if (!v.keptUp()) {
        failures.push_back(std::to_string(v.saturatedRuns) + " of " + std::to_string(v.runs) +
                           (v.runs == 1 ? " run" : " runs") +
                           (v.saturatedRuns == 1 ? " does" : " do") + " not keep up");
    }
    std::string why;
    for (std::size_t i = 0; i < failures.size(); ++i) {
        // Joins the reasons as in prose: three of them become "a, b and c", two "a and b".
        why += (i == 0 ? "" : i + 1 == failures.size() ? " and " : ", ") + failures[i];
    }
    // With rate 0 the failing rate is 1, so the reasons quoted belong to one passenger per 5
    // minutes.
    if (found.rate == 0) {
        a.sentence = "No rate keeps " + limitsText + ", for " + traffic + " traffic: at " +
                     perFive(1) + ", " + why + ".";
    } else if (a.limitedBy == "ceiling") {
        a.sentence = "Capacity for " + traffic + " traffic: " + perFive(found.rate) + " keep " +
                     limitsText + ", the highest rate the search tries.";
    } else {
        a.sentence = "Capacity for " + traffic + " traffic: " + perFive(found.rate) +
                     (found.rate == 1 ? " keeps " : " keep ") + limitsText + "; at " +
                     std::to_string(found.failedRate) + ", " + why + ".";
    }
    return a;
}

}  // namespace batch
