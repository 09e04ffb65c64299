// The window and the batch run the same rules: the window started with some
// options (a passenger list among them) and left alone for N frame steps at
// x1 shows the statistics that a batch run of N ticks reports.

#include <gtest/gtest.h>

#include "batch/batch.h"
#include "sim.h"

namespace {

// A list with a passenger every 50 ticks, of every trip in turn: more than
// the car carries, so that some are refused.
Arrivals everyTrip() {
    std::vector<Arrival> list;
    for (int i = 0; i < 120; ++i) {
        list.push_back({50 * i, i % 6, (i + 1 + i / 6 % 5) % 6});
    }
    return std::make_shared<const std::vector<Arrival>>(std::move(list));
}

TEST(BatchEqualsWindow, SameOptionsSameStatistics) {
    const struct {
        Traffic::Level level;
        int rate;
        std::uint32_t seed;
        Arrivals arrivals;
    } cases[] = {{Traffic::Level::busy, 0, 20261221, {}},
                 {Traffic::Level::lunch, 160, 5, {}},
                 {Traffic::Level::downPeak, 0, 11, {}},
                 {Traffic::Level::off, 0, 1, everyTrip()}};
    const int steps = 6000;
    for (const auto& c : cases) {
        Options options;
        options.traffic = c.level;
        options.rate = c.rate;
        options.seed = c.seed;
        options.arrivals = c.arrivals;
        options.operatorOn = true;
        options.statistics = true;
        ScriptedInput idle;  // the pointer outside the window throughout
        Elevator window(idle, options);
        ElevatorProbe p{window};
        for (int step = 0; step < steps; ++step) {
            window.pollEvents();
        }

        batch::Plan plan;
        plan.options = options;
        plan.durationTicks = steps;
        const batch::Run run = batch::runOne(plan, 0);
        const char* name = c.arrivals ? "a list" : Traffic::describe(c.level).keyword;
        const Statistics& shown = p.statistics();
        ASSERT_GT(shown.delivered(), 50) << name;
        EXPECT_EQ(run.figures[report::delivered], static_cast<double>(shown.delivered())) << name;
        EXPECT_EQ(run.figures[report::refused], static_cast<double>(shown.refusedCount())) << name;
        EXPECT_DOUBLE_EQ(run.figures[report::waitMean], shown.meanWait()) << name;
        EXPECT_DOUBLE_EQ(run.figures[report::waitMax], shown.longestWait()) << name;
        EXPECT_DOUBLE_EQ(run.figures[report::transitMean], shown.meanTransit()) << name;
        EXPECT_DOUBLE_EQ(run.figures[report::toDestinationMean], shown.meanToDestination()) << name;
        EXPECT_EQ(run.figures[report::waitingAtEnd], static_cast<double>(p.waiting().size()))
            << name;
        // The panel's 10-second bins, which no report gives: the model alone,
        // stepped as a batch steps it, has the window's.
        Model alone(options);
        for (int step = 0; step < steps; ++step) {
            alone.step(FrameInput{});
        }
        EXPECT_EQ(alone.statistics().waitingBins(), shown.waitingBins()) << name;
    }
}

}  // namespace
