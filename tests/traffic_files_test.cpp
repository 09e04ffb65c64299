// Traffic from files, with no window: the passenger log a run writes, a log
// fed back as the arrivals of another run, a day's profile and its periods,
// and what a bad file is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch.h"
#include "files/passenger_files.h"
#include "files/profile_file.h"
#include "temp_file.h"

namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string written(const std::string& name, const std::string& text) {
    const std::string path = uniqueTempFile(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs `plan` with its passenger log to a file of its own; the log's text.
std::string logOf(batch::Plan plan, std::vector<batch::Run>* runs = nullptr) {
    const std::string path = uniqueTempFile("passengers");
    std::string error;
    std::optional<files::OutputFile> file =
        files::OutputFile::open(path, files::PassengerLog::header(), error);
    EXPECT_TRUE(file) << error;
    batch::PassengerLogs logs(*file, path);
    plan.passengerLogs = &logs;
    std::vector<batch::Run> done = batch::runAll(plan);
    EXPECT_TRUE(logs.finish(error)) << error;
    if (runs) {
        *runs = std::move(done);
    }
    return contentsOf(path);
}

batch::Plan busyHour() {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.operatorOn = true;
    plan.durationTicks = ticksPerHour;
    return plan;
}

std::vector<std::vector<std::string>> rowsOf(const std::string& log) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) {
            fields.push_back(cell);
        }
        if (line.back() == ',') {
            fields.emplace_back();
        }
        rows.push_back(fields);
    }
    return rows;
}

// A busy half hour's log, fed back as its arrivals, gives the same figures
// and the same log: the same passengers, at the same ticks, in the same order.
TEST(PassengerLog, FedBackItGivesTheSameRun) {
    batch::Plan plan = busyHour();
    plan.durationTicks /= 2;
    std::vector<batch::Run> first;
    const std::string log = logOf(plan, &first);
    std::string error;
    std::optional<std::vector<Arrival>> list = files::readArrivals(written("log", log), error);
    ASSERT_TRUE(list) << error;
    batch::Plan again = plan;
    again.options.traffic = Traffic::Level::off;
    again.options.arrivals = std::make_shared<const std::vector<Arrival>>(std::move(*list));
    std::vector<batch::Run> second;
    EXPECT_EQ(logOf(again, &second), log);
    EXPECT_EQ(second[0].figures, first[0].figures);
    EXPECT_GT(first[0].figures[report::delivered], 500);
}

// Every passenger once, as each finished: the refused marked, and those still
// in the building at the end last, without the times they have not reached.
TEST(PassengerLog, EveryPassengerHasARow) {
    batch::Plan plan = busyHour();
    plan.options.operatorOn = false;  // nobody is carried: the queue fills and the rest are refused
    plan.durationTicks = 10 * ticksPerMinute;
    std::vector<batch::Run> runs;
    const auto rows = rowsOf(logOf(plan, &runs));
    ASSERT_EQ(static_cast<double>(rows.size()), runs[0].figures[report::arrived]);
    const auto refused = static_cast<std::size_t>(runs[0].figures[report::refused]);
    ASSERT_GT(refused, 0u);
    EXPECT_EQ(static_cast<double>(rows.size() - refused),
              runs[0].figures[report::waitingAtEnd] + runs[0].figures[report::ridingAtEnd]);
    std::vector<int> numbers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 11u) << i;
        numbers.push_back(std::stoi(r[1]));
        EXPECT_EQ(r[9], i < refused ? "1" : "0") << i;  // those left in the building come last
        EXPECT_EQ(r[6] + r[8], "") << i;                // nobody was carried anywhere
        if (i < refused) {
            EXPECT_EQ(r[5] + r[7], "") << i;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(numbers[i], static_cast<int>(i) + 1);
    }
    EXPECT_EQ(refused, runs[0].figures[report::refused]);
    EXPECT_GT(refused, 0);
}

// Each column of the log as its definition says, on a few passengers: the
// list's own times and floors, boarded and alighted in their order, waiting
// and transit the differences (to the millisecond each is written to), the
// standing still between the coming and the boarding.
TEST(PassengerLog, ItsColumnsAreWhatTheyAreSaidToBe) {
    const std::string list = written("few",
                                     "created,start,destination\n0.5,0,3\n1,4,1\n1,2,2\n"
                                     "40,5,0\n");
    std::string error;
    const auto arrivals = files::readArrivals(list, error);
    ASSERT_TRUE(arrivals) << error;
    batch::Plan plan = busyHour();
    plan.options.traffic = Traffic::Level::off;
    plan.options.arrivals = std::make_shared<const std::vector<Arrival>>(*arrivals);
    plan.durationTicks = 10 * ticksPerMinute;
    auto rows = rowsOf(logOf(plan));
    ASSERT_EQ(rows.size(), 4u);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::stoi(a[1]) < std::stoi(b[1]);  // written as they finish
    });
    const double created[] = {0.5, 1, 1, 40};
    const char* floors[][2] = {{"0", "3"}, {"4", "1"}, {"2", "2"}, {"5", "0"}};
    const double ms = 0.0015;  // each figure is rounded to the millisecond by itself
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 11u) << i;
        EXPECT_EQ(r[0], "1") << i;
        EXPECT_EQ(r[1], std::to_string(i + 1)) << i;
        EXPECT_NEAR(std::stod(r[2]), created[i], ms) << i;
        EXPECT_EQ(r[3], floors[i][0]) << i;
        EXPECT_EQ(r[4], floors[i][1]) << i;
        const double boarded = std::stod(r[5]);
        const double alighted = std::stod(r[6]);
        EXPECT_LE(std::stod(r[2]), boarded) << i;
        EXPECT_LE(boarded, alighted) << i;
        EXPECT_NEAR(std::stod(r[7]), boarded - std::stod(r[2]), ms) << "waiting, row " << i;
        EXPECT_NEAR(std::stod(r[8]), alighted - boarded, ms) << "transit, row " << i;
        EXPECT_EQ(r[9], "0") << i;
        const double stood = std::stod(r[10]);
        EXPECT_LE(std::stod(r[2]), stood) << i;
        EXPECT_LE(stood, boarded) << "it stands still before it boards, row " << i;
        for (std::size_t column : {2u, 5u, 6u, 7u, 8u, 10u}) {
            const double ticks = std::stod(r[column]) * ticksPerSecond;
            EXPECT_NEAR(ticks, std::round(ticks), 0.05)
                << "a tick, row " << i << " column " << column;
        }
    }
}

// Several runs on several threads write the same file as on one.
TEST(PassengerLog, RunOrderWhateverTheThreads) {
    batch::Plan plan = busyHour();
    plan.durationTicks = 10 * ticksPerMinute;
    plan.runs = 5;
    plan.jobs = 1;
    const std::string one = logOf(plan);
    plan.jobs = 4;
    EXPECT_EQ(logOf(plan), one);
    const auto rows = rowsOf(one);
    EXPECT_EQ(rows.front()[0], "1");
    EXPECT_EQ(rows.back()[0], "5");
}

// A list's own order: by the passengers' numbers when it has them, with
// other columns ignored and times rounded to the tick.
TEST(Arrivals, AListIsReadInItsPassengersOrder) {
    std::string error;
    const auto list = files::readArrivals(written("list",
                                                  "\xEF\xBB\xBF"
                                                  R"("passenger", created,start,destination,note
2,1.5,0,3,late
1,1.01,5,0,
3,1.5,2,1,x
)"),
                                          error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].tick, 30);
    EXPECT_EQ((*list)[0].start, 5);
    EXPECT_EQ((*list)[1].tick, 45);
    EXPECT_EQ((*list)[2].destination, 1);
}

TEST(Arrivals, ABadListIsNamedWithItsLine) {
    const struct {
        const char* text;
        const char* said;  // after "FILE:"
    } cases[] = {
        {"", "1: empty, not a passenger list"},
        {"created,start,destination\n", "1: no passengers under the header"},
        {"# a list\ncreated,start,destination\n\n", "2: no passengers under the header"},
        {"created,start\n1,2\n",
         "1: no column destination in the header; a passenger list names created, start and "
         "destination"},
        {"created,start,start,destination\n", "1: the column start twice in the header"},
        {"created,start,destination\n1,0,6\n", "2: destination: 6 is not a floor 0-5"},
        {"created,start,destination\n1,-1,2\n", "2: start: -1 is not a floor 0-5"},
        {"created,start,destination\n1,2.5,2\n", "2: start: 2.5 is not a floor 0-5"},
        {"created,start,destination\n1,0,2\nsoon,0,2\n",
         "3: created: soon is not a time from 0 to a year, in seconds"},
        {"created,start,destination\n1,0,2\nnan,0,2\n",
         "3: created: nan is not a time from 0 to a year, in seconds"},
        {"created,start,destination\n1,0,2\n,0,2\n",
         "3: created: an empty field is not a time from 0 to a year, in seconds"},
        {"created,start,destination\n5,0,2\n\n4,1,2\n",
         "4: created 4 s is before 5 s on line 2; the rows must be in the order of their times"},
        {"passenger,created,start,destination\n1,5,0,2\n2,4,1,2\n",
         "3: created 4 s is before 5 s on line 2; the times must rise with the passengers' "
         "numbers"},
        {"passenger,created,start,destination\n1,5,0,2\n1,6,1,2\n",
         "3: passenger 1 again, first on line 2"},
        {"run,created,start,destination\n1,5,0,2\n2,0,1,2\n",
         "3: run 2 after run 1; a passenger list holds one run's passengers"},
        {"created,start,destination\n1,0\n", "2: 2 fields where the header has 3"},
    };
    for (const auto& c : cases) {
        const std::string path = written("bad", c.text);
        std::string error;
        EXPECT_FALSE(files::readArrivals(path, error)) << c.text;
        EXPECT_EQ(error, path + ":" + c.said) << c.text;
    }
    using namespace std::string_literals;
    std::string error;
    const std::string binary = written("binary", "created,start,destination\n1,0,\0\x7f\n"s);
    EXPECT_FALSE(files::readArrivals(binary, error));
    EXPECT_EQ(error, binary + ":2: not text, not a passenger list");
    EXPECT_FALSE(files::readArrivals(testing::TempDir(), error));
    EXPECT_EQ(error, testing::TempDir() + ": a directory, not a passenger list");
    EXPECT_FALSE(files::readArrivals("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero: not a regular file, not a passenger list");
    // Regular, as the system says, but it cannot be read: not an empty list.
    EXPECT_FALSE(files::readArrivals("/proc/self/mem", error));
    EXPECT_EQ(error, "/proc/self/mem: cannot be read: Input/output error");
    // A line of 4096 characters is read, one of 4097 is not.
    const std::string edge =
        written("edge", "created,start,destination\n1,0,2" + std::string(4091, ' ') + "\n");
    EXPECT_TRUE(files::readArrivals(edge, error)) << error;
    const std::string longLine =
        written("long", "created,start,destination\n1,0,2" + std::string(4092, ' ') + "\n");
    EXPECT_FALSE(files::readArrivals(longLine, error));
    EXPECT_EQ(error, longLine + ":2: a line longer than 4096 characters, not a passenger list");
}

// A profile's periods: times of day and of the run, comments, a pattern's
// own rate when the field is empty.
// The add button with both arrows at one floor makes a passenger who rides
// nowhere; the window's log of one is read back, and rides as it did.
TEST(Arrivals, APassengerWhoStaysIsReadAndRidesAsTheWindowsDid) {
    std::string error;
    const auto list =
        files::readArrivals(written("stays", "created,start,destination\n1,0,0\n2,3,3\n"), error);
    ASSERT_TRUE(list) << error;
    batch::Plan plan = busyHour();
    plan.options.traffic = Traffic::Level::off;
    plan.options.arrivals = std::make_shared<const std::vector<Arrival>>(*list);
    plan.durationTicks = 5 * ticksPerMinute;
    std::vector<batch::Run> runs;
    const std::string log = logOf(plan, &runs);
    EXPECT_EQ(runs[0].figures[report::arrived], 2);
    EXPECT_EQ(runs[0].figures[report::delivered], 2);
    const auto fedBack = files::readArrivals(written("stays-log", log), error);
    ASSERT_TRUE(fedBack) << error;
    plan.options.arrivals = std::make_shared<const std::vector<Arrival>>(*fedBack);
    EXPECT_EQ(logOf(plan), log);
}

TEST(Profile, ItsPeriodsAreReadInOrder) {
    // An editor's byte order mark before a comment, as one save may leave it.
    for (const char* start : {"", "\xEF\xBB\xBF"}) {
        std::string error;
        const auto periods =
            files::readProfile(written("profile", start + std::string(R"(# a comment
from,pattern,rate,note
00:00,off,,night
2h,busy,250,
02:30:30,up-peak,,
3.5h,lunch,37.5,x
)")),
                               error);
        ASSERT_TRUE(periods) << error;
        ASSERT_EQ(periods->size(), 4u);
        const struct {
            std::int64_t tick;
            Traffic::Level level;
            double rate;
        } expected[] = {
            {0, Traffic::Level::off, 0},
            {2 * ticksPerHour, Traffic::Level::busy, 250},
            {(2 * 3600 + 30 * 60 + 30) * ticksPerSecond, Traffic::Level::morningPeak, 0},
            {7 * ticksPerHour / 2, Traffic::Level::lunch, 37.5}};
        for (std::size_t i = 0; i < periods->size(); ++i) {
            EXPECT_EQ((*periods)[i].tick, expected[i].tick) << i;
            EXPECT_EQ((*periods)[i].level, expected[i].level) << i;
            EXPECT_EQ((*periods)[i].rate, expected[i].rate) << i;
        }
    }
    EXPECT_EQ(files::periodStart((2 * 3600 + 30 * 60 + 30) * ticksPerSecond), "02:30");
    EXPECT_EQ(files::periodStart(30 * ticksPerHour), "30h 00m");
}

// A profile of 10000 periods is read, one of 10001 is not.
TEST(Profile, ItHoldsAtMostTenThousandPeriods) {
    std::string rows = "from,pattern\n";
    for (int i = 0; i < 10000; ++i) {
        rows += std::to_string(i) + "s,busy\n";
    }
    std::string error;
    const auto most = files::readProfile(written("most", rows), error);
    ASSERT_TRUE(most) << error;
    EXPECT_EQ(most->size(), 10000u);
    const std::string past = written("past", rows + "10000s,busy\n");
    EXPECT_FALSE(files::readProfile(past, error));
    EXPECT_EQ(error, past + ":10002: more than 10000 periods");
}

TEST(Profile, ABadProfileIsNamedWithItsLine) {
    const struct {
        const char* text;
        const char* said;  // after "FILE:"
    } cases[] = {
        {"", "1: empty, not a profile"},
        {"# only a comment\n", "2: empty, not a profile"},
        {"from,pattern\n", "1: no periods under the header"},
        {"from,rate\n", "1: no column pattern in the header; a profile names from and pattern"},
        {"from,pattern\n8:00,busy\n",
         "2: from: 8:00 is not a time of day (08:00) or of the run (2h, 90m, 3600s)"},
        {"from,pattern\n25:00,busy\n",
         "2: from: 25:00 is not a time of day (08:00) or of the run (2h, 90m, 3600s)"},
        {"from,pattern\n120,busy\n",
         "2: from: 120 is not a time of day (08:00) or of the run (2h, 90m, 3600s)"},
        {"from,pattern\n9000h,busy\n",
         "2: from: 9000h is not a time of day (08:00) or of the run (2h, 90m, 3600s)"},
        {"from,pattern\n08:00,busy\n07:00,light\n",
         "3: from 07:00 does not come after the period above; the rows must be in the order "
         "they start"},
        {"from,pattern\n08:00,busy\n8h,light\n",
         "3: from 8h does not come after the period above; the rows must be in the order they "
         "start"},
        {"from,pattern\n08:00,rush\n",
         "2: pattern: rush is not one of off, light, busy, up-peak, down-peak, lunch, "
         "interfloor"},
        {"from,pattern,rate\n08:00,busy,0\n",
         "2: rate: 0 is not a number of passengers per 5 minutes, above 0 and at most 100000"},
        {"from,pattern,rate\n08:00,busy,lots\n",
         "2: rate: lots is not a number of passengers per 5 minutes, above 0 and at most 100000"},
        {"from,pattern\n08:00\n", "2: 1 fields where the header has 2"},
    };
    for (const auto& c : cases) {
        const std::string path = written("bad", c.text);
        std::string error;
        EXPECT_FALSE(files::readProfile(path, error)) << c.text;
        EXPECT_EQ(error, path + ":" + c.said) << c.text;
    }
    std::string error;
    EXPECT_FALSE(files::readProfile(testing::TempDir(), error));
    EXPECT_EQ(error, testing::TempDir() + ": a directory, not a profile");
}

// Each period's traffic comes and goes at its start; the periods' figures
// count their own passengers, which add up to the whole run's.
TEST(Profile, EachPeriodHasItsTrafficAndItsFigures) {
    batch::Plan plan;
    plan.options.operatorOn = true;
    plan.options.profile = std::make_shared<const std::vector<TrafficPeriod>>(
        std::vector<TrafficPeriod>{{0, Traffic::Level::off, 0},
                                   {5 * ticksPerMinute, Traffic::Level::busy, 300},
                                   {15 * ticksPerMinute, Traffic::Level::light, 0}});
    plan.durationTicks = 20 * ticksPerMinute;
    plan.warmupTicks = 2 * ticksPerMinute;
    plan.byPeriod = true;
    const std::vector<batch::CountedPeriod> counted = batch::countedPeriods(plan);
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_EQ(counted[0].from, plan.warmupTicks);  // the warm-up is not counted
    EXPECT_EQ(counted[2].to, 22 * ticksPerMinute);
    const batch::Run run = batch::runOne(plan, 0);
    ASSERT_EQ(run.byPeriod.size(), 3u);
    EXPECT_EQ(run.byPeriod[0][report::arrived], 0);
    const double busy = run.byPeriod[1][report::arrived];
    const double light = run.byPeriod[2][report::arrived];
    EXPECT_NEAR(busy, 10 * 60, 100);  // 300 per 5 minutes for 10 minutes
    EXPECT_NEAR(light, 7 * 37.5 / 5, 20);
    EXPECT_EQ(busy + light, run.figures[report::arrived]);
    EXPECT_LE(run.byPeriod[1][report::delivered] + run.byPeriod[2][report::delivered],
              run.figures[report::delivered]);
    EXPECT_GT(run.byPeriod[1][report::waitMean], run.byPeriod[2][report::waitMean]);
}

}  // namespace
