#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/duration.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "model/model.h"
#include "recording/recording.h"
#include "report/report.h"
#include "report/space_time.h"
#include "report/tally.h"
#include "script/dispatcher.h"

// Runs of the model without a window, as fast as the machine goes: one model
// per run, on a pool of threads. Run r has seed S + r and is exactly the run
// that a single run of that seed gives, whatever the number of threads.
namespace batch {

// A user's operator script, or none for the built-in one; each run loads
// it afresh, its math.random seeded with the run's seed.
struct Script {
    Script() = default;
    Script(std::string name, std::string text, script::DispatcherMaker make = {})
        : name(std::move(name)), text(std::move(text)), make(std::move(make)) {}
    std::string name;  // the file's, for messages
    std::string text;
    // A host's own operator (a Python function) in place of a Lua text.
    script::DispatcherMaker make;
};

class PassengerLogs;
class TraceFiles;

struct Plan {
    Options options;  // its speed is ignored: a batch runs one tick per frame step
    std::int64_t warmupTicks = 0;
    std::int64_t durationTicks = 0;
    int runs = 1;
    int jobs = 1;
    Script script;
    PassengerLogs* passengerLogs = nullptr;  // where each run's passenger log goes, if anywhere
    TraceFiles* traces = nullptr;            // where each run's decision trace goes, if anywhere
    TickStretch traceBetween;                // the calls each run's trace keeps
    // Where plans share those files (a challenge's and its baselines'): the
    // operator each row and line names, and the place of the plan's first
    // run among all the runs written there. Empty in a plain batch, whose
    // files name no operator.
    std::string filesOperator;
    int filesFrom = 0;
    report::RunPicture* picture = nullptr;  // where the first run is drawn, if anywhere
    bool byPeriod = false;                  // figures for each period of the options' profile
    std::int64_t untilDelivered = 0;  // a run ends once this many are delivered; 0 runs it all
};

// The counted part of one period of a profile: the ticks from `from` to
// just before `to`, within the run's counted time.
struct CountedPeriod {
    std::size_t index = 0;  // in the profile
    std::int64_t from = 0;
    std::int64_t to = 0;
};
// The periods of the plan's profile that have counted time, in order.
std::vector<CountedPeriod> countedPeriods(const Plan& plan);

// The lines of a batch's runs in one file, in run order whatever the
// threads: each run writes its lines to a temporary file of its own, copied
// into `out` as soon as the runs before it are.
class RunsInOrder {
  public:
    RunsInOrder(std::FILE* out, std::string path) : out(out), path(std::move(path)) {}
    RunsInOrder(const RunsInOrder&) = delete;
    RunsInOrder& operator=(const RunsInOrder&) = delete;
    virtual ~RunsInOrder() = default;
    // A temporary file for a run's lines; null, and why in `error`, when the
    // system has none.
    static files::File linesOfRun(std::string& error);
    // Run `index` wrote its lines to `lines`; none after a run that failed
    // is kept, so that what is kept is the same for any number of threads.
    void finished(int index, files::File lines, bool failed);

  protected:
    // After the last run: whether every run's lines were copied, and why not.
    bool copied(std::string& error);
    const std::string& name() const { return path; }

  private:
    void copy(std::FILE* rows);
    std::FILE* out;
    std::string path;
    std::mutex guard;
    // Runs ended before one of the runs before them, and whether each failed.
    std::map<int, std::pair<files::File, bool>> waiting;
    int next = 0;
    bool closed = false;
    std::string failure;
};

// The passenger logs of the runs, put in place once complete.
class PassengerLogs final : public RunsInOrder {
  public:
    PassengerLogs(files::OutputFile& file, std::string path)
        : RunsInOrder(file.stream(), std::move(path)), file(file) {}
    // After the last run: the file in its place, or false and why.
    bool finish(std::string& error) { return copied(error) && file.finish("", error); }

  private:
    files::OutputFile& file;
};

// The decision traces of the runs, written to the file named as the runs
// end: a batch stopped leaves the lines of the runs that ended before it.
class TraceFiles final : public RunsInOrder {
  public:
    // Nothing, and why in `error`, when the file cannot be made.
    static std::unique_ptr<TraceFiles> open(const std::string& path, std::string& error);
    ~TraceFiles() override;
    bool finish(std::string& error);

  private:
    TraceFiles(std::FILE* file, std::string path)
        : RunsInOrder(file, std::move(path)), file(file) {}
    std::FILE* file;
};

struct Run {
    report::RunFigures figures{};
    std::vector<report::Tally::Period> periods;
    std::vector<report::RunFigures> byPeriod;  // with Plan::byPeriod, one per counted period
    std::string error;  // "FILE:LINE: reason" when the script failed; its figures are not a run's
    std::vector<std::string> printed;  // the script's print() lines, each naming the run's seed
    bool interrupted = false;          // stopped by Ctrl-C before its end
    std::int64_t ticks = 0;            // the simulated time it ran, the warm-up's included
    // With Plan::untilDelivered, the tick at which the last one asked for
    // alighted (the run stops after it); -1 when the run did not get there.
    std::int64_t deliveredAt = -1;
    // The time it took: to that alighting, else all it ran.
    std::int64_t took() const { return deliveredAt >= 0 ? deliveredAt : ticks; }
};
// The first failure of the runs, in run order, or empty.
std::string firstError(const std::vector<Run>& runs);

// Ctrl-C asks the runs to stop where they are: a run ends at its next
// stretch, and no run starts after it. The batch then says so and prints no
// report. A second Ctrl-C, or SIGTERM, ends the process at once, its
// temporary files removed.
void stopOnInterrupt();
bool interruptRequested();
// For a host that goes on after a command (the Python module): the next
// command starts as if no Ctrl-C came.
void forgetInterrupt();

// What the runs have done so far, for a progress bar.
struct Progress {
    std::atomic<std::int64_t> ticks{0};
    std::atomic<int> runs{0};
};

// The ticks at which the options' traffic changes: a profile's periods.
std::vector<std::int64_t> trafficChanges(const Options& options);

Run runOne(const Plan& plan, int index, Progress* progress = nullptr);
std::vector<Run> runAll(const Plan& plan, Progress* progress = nullptr);
// The runs of every plan, one plan's after another's on the first plan's
// threads, so that no thread waits for a plan's last run. Once a run has
// failed, the runs after it in that order may not start. What the scripts
// print goes to stderr as the runs end, in run order whatever the threads,
// up to and with the first run that failed.
std::vector<std::vector<Run>> runPlans(const std::vector<Plan>& plans,
                                       Progress* progress = nullptr);
std::vector<report::RunFigures> figuresOfRuns(const std::vector<Run>& runs);

// A recording played as fast as it goes, counted as a batch run of the
// ticks it ran; `name` is the file's, for the lines the user is told.
struct Replayed {
    Run run;
    std::int64_t steps = 0;         // frame steps played
    std::int64_t ticks = 0;         // simulated time they ran
    bool operatorOn = false;        // at the end
    bool diverged = false;          // and stopped there
    bool scriptFailed = false;      // a script of the session failed, as the session saw
    std::vector<std::string> said;  // what the user is told: a divergence, a cut end, a failure
};
Replayed playThrough(const recording::Recording& recording, const std::string& name);

// The limits a capacity search holds the runs to: the criterion's waiting
// figure (the mean waiting time unless told otherwise), over the runs, at
// most `targetSeconds`, and the share refused at the limit of 20, over the
// arrivals of all the runs, at most `maxRefusedPercent`.
struct Limits {
    double targetSeconds = 25;
    double maxRefusedPercent = 0.5;
    report::Criterion criterion = report::Criterion::mean;  // what the target applies to
};

// How a set of runs fares against the limits; a rate the runs do not keep
// up with (report::keptUp) is no capacity, whatever its waiting figure.
struct Verdict {
    double waiting =
        report::none;  // the criterion's figure over the runs; none with nobody delivered
    double refusedPercent = 0;
    int saturatedRuns = 0;
    int runs = 0;
    bool waitingMet = false;
    bool refusalsMet = false;
    bool keptUp() const { return saturatedRuns == 0; }
    bool met() const { return waitingMet && refusalsMet && keptUp(); }
};
Verdict judge(const std::vector<report::RunFigures>& runs, const Limits& limits);

// The highest arrival rate, in passengers per 5 minutes, that meets the
// limits, with the runs at that rate, and what the lowest failing rate tried
// failed on. Rate 0 when even one passenger per 5 minutes fails; then the
// runs are those at rate 1.
struct Capacity {
    std::string error;  // a script's failure, which ends the search
    int rate = 0;
    std::vector<Run> runs;
    int failedRate = 0;  // 0 when every rate up to the ceiling met them
    Verdict failed;      // at failedRate
};
// The highest rate the search tries.
constexpr int highestRate = 3000;
Capacity capacity(Plan plan, const Limits& limits, int ceiling = highestRate,
                  Progress* progress = nullptr);

// The answer in words and in the report's fields.
report::CapacityAnswer answer(const Capacity& found, const Limits& limits,
                              const std::string& traffic);

}  // namespace batch
