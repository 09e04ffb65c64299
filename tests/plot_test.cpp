// The space-time chart of --plot: what the first run's picture holds, and
// the SVG as a real SVG reader (rsvg-convert) draws it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/sfml.h"
#include "base/ticks.h"
#include "batch/batch.h"
#include "command_run.h"
#include "model/human.h"
#include "model/model.h"
#include "report/space_time.h"
#include "temp_file.h"

namespace {

const std::string plotNearest = std::string(ELEVATOR_SOURCE_DIR) + "/operators/nearest.lua";

// The car's height in floors that the picture's line gives at `tick`.
double pictureCarAt(const std::vector<report::RunPicture::Point>& line, std::int64_t tick) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i].tick >= tick) {
            const report::RunPicture::Point& a = line[i - 1];
            const report::RunPicture::Point& b = line[i];
            return a.floors + (b.floors - a.floors) * static_cast<double>(tick - a.tick) /
                                  static_cast<double>(b.tick - a.tick);
        }
    }
    return line.empty() ? -1 : line.back().floors;
}

// Every passenger's road as the model tells it, apart from the picture.
struct PlotRoads final : PassengerObserver {
    struct Road {
        std::int64_t number, createdAt, boardedAt, alightedAt;
        int floor, destination;
    };
    void created(const human& /*passenger*/, std::int64_t /*now*/) override { ++createdCount; }
    void refused(const human& /*passenger*/, std::int64_t /*now*/) override { ++createdCount; }
    void alighted(const human& p, std::int64_t now) override {
        alightedRoads.push_back({p.journey.number, p.journey.createdAt, p.journey.boardedAt, now,
                                 p.floor, p.destination});
    }
    std::int64_t createdCount = 0;
    std::vector<Road> alightedRoads;
};

TEST(RunPicture, HoldsTheFirstRunsCarAtEveryTickAndEveryPassengersRoad) {
    batch::Plan plan;
    plan.options.traffic = Traffic::Level::busy;
    plan.options.seed = 41;
    plan.options.operatorOn = true;
    plan.durationTicks = 6 * ticksPerMinute;
    const TickStretch drawn{ticksPerMinute, 4 * ticksPerMinute};
    report::RunPicture picture(drawn);
    plan.picture = &picture;
    const batch::Run run = batch::runOne(plan, 0);
    ASSERT_TRUE(run.error.empty()) << run.error;

    // The same run a tick at a time, watched from outside.
    Options options = plan.options;
    options.speed = 1;
    Model model(options);
    PlotRoads roads;
    model.observe(&roads);
    std::vector<float> car{model.carFloor()};
    for (std::int64_t t = 1; t <= plan.durationTicks; ++t) {
        model.idleSteps(1);
        car.push_back(model.carFloor());
    }
    // The line is the car at every tick up to the stretch's end, with a
    // point only where it turns or stops: far fewer than the ticks.
    for (std::int64_t t = 0; t <= drawn.until; ++t) {
        ASSERT_NEAR(pictureCarAt(picture.car(), t), car[static_cast<std::size_t>(t)], 1e-3)
            << "tick " << t;
    }
    EXPECT_LT(picture.car().size(), static_cast<std::size_t>(drawn.until / 10));
    EXPECT_GT(*std::max_element(car.begin(), car.end()), 3.0F);  // the car went places
    EXPECT_LE(picture.car().back().tick, drawn.until + 1);

    // Each passenger that came before the stretch's end, in the order they
    // came, with its creation, boarding and alighting.
    ASSERT_GT(roads.alightedRoads.size(), 50U);
    std::size_t checked = 0;
    for (const PlotRoads::Road& road : roads.alightedRoads) {
        if (road.createdAt >= drawn.until) {
            EXPECT_GE(road.number, static_cast<std::int64_t>(picture.passengers().size()) + 1);
            continue;
        }
        ASSERT_LE(road.number, static_cast<std::int64_t>(picture.passengers().size()));
        const report::RunPicture::Passenger& p =
            picture.passengers()[static_cast<std::size_t>(road.number - 1)];
        EXPECT_EQ(p.floor, road.floor);
        EXPECT_EQ(p.destination, road.destination);
        EXPECT_EQ(p.createdAt, road.createdAt);
        EXPECT_EQ(p.boardedAt, road.boardedAt);
        EXPECT_EQ(p.alightedAt, road.alightedAt);
        ++checked;
    }
    EXPECT_GT(checked, 30U);
    EXPECT_EQ(picture.endedAt(), plan.durationTicks);

    // The runs after the first are not drawn.
    report::RunPicture second(drawn);
    plan.picture = &second;
    batch::runOne(plan, 1);
    EXPECT_TRUE(second.car().empty());
    EXPECT_TRUE(second.passengers().empty());
}

// The chart's measures, as a person reads them off the picture: the plot
// starts 56 pixels from the left and is 880 wide; floor 5 is 44 pixels
// below a chart's top, each storey 50 pixels; a chart is 334 pixels high.
constexpr double plotLeft = 56;
constexpr double plotWidth = 880;
constexpr double plotTop = 44;
constexpr double plotStorey = 50;
constexpr double plotChart = 334;
const sf::Color plotWaiting{0xd6, 0x27, 0x28};

struct PlotPlace {
    std::int64_t from, until;
    int chart;
    unsigned x(double seconds) const {
        return static_cast<unsigned>(plotLeft +
                                     (seconds * ticksPerSecond - static_cast<double>(from)) *
                                         plotWidth / static_cast<double>(until - from));
    }
    unsigned y(int floor) const {
        return static_cast<unsigned>(plotChart * chart + plotTop + (5 - floor) * plotStorey);
    }
};

// `svg` as rsvg-convert draws it; fails the test when it cannot.
sf::Image plotRendered(const std::string& svg) {
    const std::string png = uniqueTempFile("plot.png");
    const std::string command = "rsvg-convert -o '" + png + "' '" + svg + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0)
        << command
        << " (rsvg-convert is in Debian's librsvg2-bin, which scripts/setup.sh installs)";
    sf::Image image;
    EXPECT_TRUE(image.loadFromFile(png)) << png;
    return image;
}

bool plotDark(sf::Color c) {
    return c.r + c.g + c.b < 200;
}

TEST(Plot, OnePassengersMarkIsAtItsFloorFromItsCreationToItsBoardingInBothCharts) {
    const std::string arrivals = uniqueTempFile("one.csv");
    std::ofstream(arrivals) << "created,start,destination\n40,2,4\n";
    const std::string svg = uniqueTempFile("one.svg");
    const std::string log = uniqueTempFile("one-log.csv");
    const CommandRun ran =
        runCommand({"--batch", "--arrivals", arrivals, "--duration", "3m", "--plot", svg,
                    "--plot-between", "30s:2m", "--passengers", log, "--compare", "none"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<std::string> rows = linesOf(textOf(log));
    ASSERT_EQ(rows.size(), 2U) << textOf(log);
    const std::vector<std::string> row = csvFields(rows[1]);  // the built-in operator's run
    const double created = std::stod(row[2]);
    const double boarded = std::stod(row[5]);
    const double alighted = std::stod(row[6]);
    ASSERT_EQ(created, 40);
    ASSERT_GT(boarded, created + 0.5);

    const sf::Image image = plotRendered(svg);
    ASSERT_EQ(image.getSize().x, 960U);
    ASSERT_EQ(image.getSize().y, 668U);
    const PlotPlace ours{30 * ticksPerSecond, 2 * ticksPerMinute, 0};
    const unsigned waitingX = ours.x((created + boarded) / 2);
    EXPECT_EQ(sfml::pixel(image, waitingX, ours.y(2)), plotWaiting) << "x " << waitingX;
    // Not before it came nor once it rode, nor at another floor.
    EXPECT_NE(sfml::pixel(image, ours.x(boarded + 1), ours.y(2)), plotWaiting);
    EXPECT_NE(sfml::pixel(image, ours.x(created) - 8, ours.y(2)), plotWaiting);
    EXPECT_NE(sfml::pixel(image, waitingX, ours.y(3)), plotWaiting);
    EXPECT_NE(sfml::pixel(image, waitingX, ours.y(1)), plotWaiting);
    // The car stood at floor 0 before the call, and was at floor 4 when it alighted.
    EXPECT_TRUE(plotDark(sfml::pixel(image, ours.x(35), ours.y(0))));
    EXPECT_TRUE(plotDark(sfml::pixel(image, ours.x(alighted) + 1, ours.y(4))));
    EXPECT_FALSE(plotDark(sfml::pixel(image, ours.x(35), ours.y(4))));

    // Nobody presses in the chart below: it waits to the stretch's end.
    const PlotPlace theirs{ours.from, ours.until, 1};
    for (const double seconds : {created + 2, 80.0, 119.5}) {
        EXPECT_EQ(sfml::pixel(image, theirs.x(seconds), theirs.y(2)), plotWaiting) << seconds;
    }
    EXPECT_NE(sfml::pixel(image, theirs.x(created) - 8, theirs.y(2)), plotWaiting);
    EXPECT_TRUE(plotDark(sfml::pixel(image, theirs.x(80), theirs.y(0))));
}

TEST(Plot, ItsChartsAreNamedByTheirOperatorsAndItsFiguresAreTheRunsWithoutIt) {
    const std::string svg = uniqueTempFile("named.svg");
    const std::vector<std::string> asked{"--batch",   "--duration", "5m",       "--runs", "2",
                                         "--compare", plotNearest,  "--format", "csv"};
    std::vector<std::string> drawn = asked;
    drawn.insert(drawn.end(), {"--plot", svg, "--plot-between", "1m:3m"});
    const CommandRun without = runCommand(asked);
    const CommandRun with = runCommand(drawn);
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, without.out);
    const std::string text = textOf(svg);
    EXPECT_EQ(text.rfind("<?xml", 0), 0U);
    EXPECT_NE(text.find(">builtin - busy, seed 20261221, first run</text>"), std::string::npos);
    EXPECT_NE(text.find(">" + plotNearest + " - busy, seed 20261221, first run</text>"),
              std::string::npos);
    // The time's labels are the stretch's: 1:00 to 3:00.
    EXPECT_NE(text.find(">1:00</text>"), std::string::npos);
    EXPECT_NE(text.find(">3:00</text>"), std::string::npos);
    EXPECT_EQ(text.find(">0:45</text>"), std::string::npos);
}

// A script's file may be named with any bytes; its chart's title is still
// XML that a reader draws, with what XML cannot hold as '?'.
TEST(Plot, ATitleOfAnyBytesIsXml) {
    const std::string folder = uniqueTempFile("names");
    const std::string script = folder + "-a&<\"\x01\xff\xed\xa0\x80é.lua";
    std::ofstream(script) << textOf(plotNearest);
    const std::string svg = uniqueTempFile("names.svg");
    const CommandRun ran =
        runCommand({"--batch", "--duration", "1m", "--operator", script, "--plot", svg});
    std::remove(script.c_str());
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(textOf(svg).find("-a&amp;&lt;&quot;?????é.lua - busy"), std::string::npos)
        << textOf(svg);
    plotRendered(svg);
}

TEST(Plot, WhatItCannotDrawIsRefusedInOneLineBeforeAnyRun) {
    const std::string svg = uniqueTempFile("refused.svg");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--plot", svg}, "elevator: --plot works only with --batch\n"},
        {{"--batch", "--plot-between", "0:1m"}, "elevator: --plot-between requires --plot\n"},
        {{"--batch", "--plot", svg, "--plot-between", "2m:1m"},
         "elevator: --plot-between: TO must come after FROM: 2m:1m\n"},
        {{"--batch", "--plot", svg, "--plot-between", "1h:9h30m"},
         "elevator: --plot-between: not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each "
         "at most a year: 1h:9h30m\n"},
        {{"--batch", "--plot", svg, "--plot-between", "1h:541m"},
         "elevator: --plot-between: at most 8h of simulated time is drawn: 1h:541m\n"},
        {{"--batch", "--plot", svg, "--sweep", "1:2:1"}, "elevator: --sweep excludes --plot\n"},
        {{"--batch", "--plot", svg, "--capacity"}, "elevator: --capacity excludes --plot\n"},
        {{"--batch", "--plot"}, "elevator: --plot needs a picture's file\n"},
        {{"--batch", "--plot", "/no/such/folder/day.svg"},
         "elevator: /no/such/folder/day.svg: No such file or directory\n"},
        {{"--batch", "--duration", "8760h", "--plot", "/dev/full"},
         "elevator: /dev/full: No space left on device\n"},
        {{"--batch", "--operator", plotNearest, "--plot", plotNearest},
         "elevator: --plot " + plotNearest +
             " is the file --operator reads; writing it would destroy it\n"},
    };
    for (const auto& c : cases) {
        const CommandRun ran = runCommand(c.args);
        EXPECT_EQ(ran.status, 2) << c.said;
        EXPECT_EQ(ran.err, c.said);
        EXPECT_EQ(ran.out, "");
    }
    EXPECT_EQ(textOf(svg), "");  // no case wrote the picture
    // 8h exactly is drawn.
    const Parsed eight = parsedAlone({"--batch", "--plot", "x.svg", "--plot-between", "1h:9h"});
    EXPECT_EQ(eight.status, std::nullopt) << eight.said;
}

}  // namespace
