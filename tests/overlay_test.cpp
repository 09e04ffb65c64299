#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/layout.h"
#include "pixels.h"
#include "window_scenario.h"

namespace {

using KeyCode = sf::Keyboard::Key;

// How many pixels differ between two frames, inside a box and outside it.
struct Difference {
    int inside = 0;
    int outside = 0;
};

Difference compare(const sf::Image& frame, const sf::Image& base, const screen::Box& box) {
    Difference d;
    for (unsigned y = 0; y < frame.getSize().y; ++y) {
        for (unsigned x = 0; x < frame.getSize().x; ++x) {
            if (sfml::pixel(frame, x, y) != sfml::pixel(base, x, y)) {
                const bool in = box.contains({static_cast<int>(x), static_cast<int>(y)});
                ++(in ? d.inside : d.outside);
            }
        }
    }
    return d;
}

// An empty building, whose picture stands still whatever the clock does:
// the frame after its first step, when the arrows have their images.
struct StillBuilding : Scenario {
    sf::Image base;
    int step = 1;
    StillBuilding() {
        runUntil(1);
        base = probe.drawAndCapture();
    }
    sf::Image afterKey(KeyCode code) {
        ++step;
        key(step, code);
        runUntil(step);
        return probe.drawAndCapture();
    }
};

TEST(Overlays, StatusLineStandsOnThePanelsBottomRowWhilePausedOrFast) {
    StillBuilding s;
    const struct {
        KeyCode key;
        bool shown;
    } presses[] = {
        {sf::Keyboard::Key::Space, true},   {sf::Keyboard::Key::Space, false},  // PAUZA
        {sf::Keyboard::Key::Num3, true},    {sf::Keyboard::Key::Num1, false},   // x4
        {sf::Keyboard::Key::Numpad4, true}, {sf::Keyboard::Key::Space, true},   // x8, PAUZA x8
        {sf::Keyboard::Key::Numpad1, true}, {sf::Keyboard::Key::Space, false},  // PAUZA, running
    };
    for (const auto& press : presses) {
        const Difference d = compare(s.afterKey(press.key), s.base, screen::overlay::statusLine);
        EXPECT_EQ(s.probe.overlay().statusShown(), press.shown) << "step " << s.step;
        EXPECT_EQ(d.inside > 100, press.shown) << "step " << s.step << ": " << d.inside;
        EXPECT_EQ(d.outside, 0) << "step " << s.step << ": it covers nothing else";
    }
}

TEST(Overlays, KeyGuideShowsOverTheBuildingAndLeavesThePanelAlone) {
    StillBuilding s;
    const struct {
        KeyCode key;
        bool shown;
    } presses[] = {{sf::Keyboard::Key::H, true},
                   {sf::Keyboard::Key::F1, false},
                   {sf::Keyboard::Key::F1, true},
                   {sf::Keyboard::Key::H, false}};
    for (const auto& press : presses) {
        const sf::Image frame = s.afterKey(press.key);
        const Difference d = compare(frame, s.base, screen::overlay::keyGuide);
        EXPECT_EQ(s.probe.overlay().guideShown(), press.shown) << "step " << s.step;
        EXPECT_EQ(d.inside > 10000, press.shown) << "step " << s.step << ": " << d.inside;
        EXPECT_EQ(d.outside, 0) << "step " << s.step << ": it hides no control";
        EXPECT_EQ(isWhite(sfml::pixel(frame, 48, 270)), press.shown) << "its left edge, in white";
    }
    // With the guide shown the panel still takes clicks.
    s.afterKey(sf::Keyboard::Key::H);
    s.click(s.step + 1, screen::addButton);
    s.runUntil(s.step + 1);
    EXPECT_EQ(s.probe.waiting().size(), 1u);
}

// The guide is opaque: the slabs behind it do not show through its rows.
TEST(Overlays, KeyGuideHidesTheSlabsBehindIt) {
    StillBuilding s;
    const sf::Vector2u slab{60, 195};  // the slab of floor 3, left of the guide's text
    ASSERT_EQ(sfml::pixel(s.base, slab.x, slab.y), sf::Color::Yellow);
    const sf::Image frame = s.afterKey(sf::Keyboard::Key::H);
    EXPECT_EQ(sfml::pixel(frame, slab.x, slab.y), sf::Color::Black);
}

// The statistics' traffic line and the status line share the bottom row:
// with the widest status line (paused, x8, traffic, operator) and the
// widest seed, they never meet, whatever the pattern.
TEST(Overlays, TrafficLineNeverMeetsTheStatusLine) {
    for (const Traffic::Description& d : Traffic::levels()) {
        if (d.level == Traffic::Level::off) {
            continue;
        }
        Options options;
        options.traffic = d.level;
        options.seed = 4294967295U;
        options.operatorOn = true;
        options.statistics = true;
        options.speed = 8;
        ScriptedInput input;
        input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::Space});
        Elevator window(input, options);
        ElevatorProbe p{window};
        window.pollEvents();
        const Overlay& o = p.overlay();
        ASSERT_EQ(o.statusText().rfind("PAUZA   x8   ruch: ", 0), 0u) << o.statusText();
        EXPECT_NE(o.statisticsText().find("ziarno 4294967295"), std::string::npos) << d.keyword;
        EXPECT_LT(sfml::right(o.trafficBounds()), sfml::left(o.statusBounds()))
            << d.keyword << ": " << o.statusText();
        // A diverged replay's notice leads the status line and makes it wider still.
        p.v.update(p.m, Notice::diverged);
        ASSERT_EQ(o.statusText().rfind("powtorka rozbiezna   PAUZA   x8   ruch: ", 0), 0u);
        EXPECT_TRUE(o.statisticsText().find("ziarno") == std::string::npos ||
                    sfml::right(o.trafficBounds()) < sfml::left(o.statusBounds()))
            << d.keyword << ": " << o.statusText();
    }
}

// A challenge's card as the window shows it, in `language`, drawn over an
// empty building with its font.
struct CardShown {
    ScriptedInput input;
    Elevator window;
    ElevatorProbe p{window};
    explicit CardShown(Language language) : window(input, Options{}, language) {}
    std::string show(const ChallengeCard& card) {
        p.v.update(p.m, Notice::none, "", nullptr, &card);
        return p.overlay().challengeText();
    }
};

ChallengeCard::Goal goalOf(const char* figure, ChallengeCard::Goal::Compare compare, double bound,
                           std::size_t against = 0) {
    ChallengeCard::Goal g;
    g.figure = figure;
    g.compare = compare;
    g.bound = bound;
    g.against = against;
    return g;
}

// Each goal in words in both languages: its figure's name, how it compares,
// its bound in the figure's unit (a time on a clock, a margin in seconds).
TEST(ChallengeCards, SayEachGoalInWords) {
    using C = ChallengeCard::Goal::Compare;
    const struct {
        ChallengeCard::Goal goal;
        const char* polish;
        const char* english;
    } goals[] = {
        {goalOf("wait_max_s", C::atMost, 15), "najdluzsze czekanie najwyzej 15 s",
         "longest wait at most 15 s"},
        {goalOf("wait_p95_s", C::atMost, 8), "95 % czeka najwyzej 8 s", "95 % wait at most 8 s"},
        {goalOf("time_s", C::atMost, 180), "czas najwyzej 3:00", "time at most 3:00"},
        {goalOf("time_s", C::below, 5400), "czas ponizej 1:30:00", "time below 1:30:00"},
        {goalOf("time_s", C::atMost, 90.5), "czas najwyzej 1:30.5", "time at most 1:30.5"},
        {goalOf("time_s", C::beats, 1), "czas: lepiej niz operator wbudowany o 1 s",
         "time: beats the built-in operator by 1 s"},
        {goalOf("wait_mean_s", C::beats, 0.25, 1),
         "srednie czekanie: lepiej niz nearest.lua o 0.25 s",
         "mean wait: beats nearest.lua by 0.25 s"},
        {goalOf("delivered", C::beats, 0), "dowiezieni: nie gorzej niz operator wbudowany",
         "delivered: no worse than the built-in operator"},
        {goalOf("delivered", C::atLeast, 60), "dowiezieni co najmniej 60", "delivered at least 60"},
        {goalOf("refused", C::below, 1), "odrzuceni ponizej 1", "refused below 1"},
        {goalOf("wait_over_60s_pct", C::above, 2.5), "czekajacy ponad 60 s ponad 2.5 %",
         "waiting over 60 s above 2.5 %"},
        {goalOf("delivered_per_5min_mean", C::atLeast, 12.5),
         "dowiezieni na 5 min, srednio co najmniej 12.5",
         "delivered per 5 min, mean at least 12.5"},
    };
    for (const Language language : {Language::pl, Language::en}) {
        CardShown shown(language);
        for (const auto& g : goals) {
            ChallengeCard card;
            card.name = "One goal";
            card.boxShown = true;
            card.goals = {g.goal};
            const std::string text = shown.show(card);
            const std::string wanted =
                std::string("\n*  ") + (language == Language::pl ? g.polish : g.english) + "\n";
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "in\n" << text;
        }
    }
}

// The figures beside the goals are rounded as the statistics panel rounds
// its times (a tenth of a second), a count whole, a time on the clock to a
// tenth; what was missed by, a difference, in seconds.
TEST(ChallengeCards, RoundTheirFiguresAsTheStatisticsPanel) {
    using C = ChallengeCard::Goal::Compare;
    ChallengeCard card;
    card.name = "Rounded";
    card.over = true;
    card.boxShown = true;
    const auto with = [](ChallengeCard::Goal g, double value, bool met, double missedBy) {
        g.known = true;
        g.value = value;
        g.met = met;
        g.missedKnown = !met;
        g.missedBy = missedBy;
        return g;
    };
    card.goals = {with(goalOf("wait_max_s", C::atMost, 15), 8.97, true, 0),
                  with(goalOf("delivered", C::atLeast, 60), 60, true, 0),
                  with(goalOf("time_s", C::atMost, 120), 121.37, false, 1.37),
                  with(goalOf("wait_over_30s_pct", C::atMost, 2), 2.345, false, 0.345),
                  with(goalOf("refused", C::atMost, 0), 3, false, 3)};
    CardShown shown(Language::pl);
    const std::string text = shown.show(card);
    for (const char* line : {"tak  najdluzsze czekanie najwyzej 15 s  (9.0 s)\n",
                             "tak  dowiezieni co najmniej 60  (60)\n",
                             "nie  czas najwyzej 2:00  (2:01.4, brakuje 1.4 s)\n",
                             "nie  czekajacy ponad 30 s najwyzej 2 %  (2.3 %, brakuje 0.3 %)\n",
                             "nie  odrzuceni najwyzej 0  (3, brakuje 3)\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

// The clock over the building counts the time used up to the tightest time a
// goal still allows (its stars named where there are several), with the
// duration as the cap where it may end before it; without a goal on the time,
// up to the duration; over, the time it took.
TEST(ChallengeCards, ClockCountsToWhatTheGoalsAsk) {
    using C = ChallengeCard::Goal::Compare;
    auto timeGoal = [](int stars, C compare, double bound) {
        ChallengeCard::Goal g = goalOf("time_s", compare, bound);
        g.stars = stars;
        return g;
    };
    const std::vector<ChallengeCard::Goal> twoBounds = {
        goalOf("delivered", C::atLeast, 3), timeGoal(2, C::atMost, 60), timeGoal(3, C::atMost, 30)};
    const std::vector<ChallengeCard::Goal> oneBound = {
        goalOf("delivered", C::atLeast, 60), timeGoal(1, C::atMost, 180), timeGoal(3, C::beats, 1)};
    const std::vector<ChallengeCard::Goal> below = {timeGoal(1, C::below, 30)};
    const std::vector<ChallengeCard::Goal> noTime = {goalOf("wait_mean_s", C::atMost, 6)};
    const struct {
        const std::vector<ChallengeCard::Goal>& goals;
        double ran;
        double cap;
        bool endsEarly;
        bool over;
        Language language;
        const char* wanted;
    } clocks[] = {
        {twoBounds, 12, 120, true, false, Language::pl, "czas 0:12 z 0:30 (***)   limit 2:00"},
        {twoBounds, 30, 120, true, false, Language::pl, "czas 0:30 z 0:30 (***)   limit 2:00"},
        {twoBounds, 45, 120, true, false, Language::pl, "czas 0:45 z 1:00 (**)   limit 2:00"},
        {twoBounds, 61, 120, true, false, Language::pl, "czas 1:01   limit 2:00"},
        {twoBounds, 45, 120, true, false, Language::en, "time 0:45 of 1:00 (**)   cap 2:00"},
        {oneBound, 15, 300, true, false, Language::pl, "czas 0:15 z 3:00   limit 5:00"},
        {below, 29.9, 60, true, false, Language::en, "time 0:29 of 0:30   cap 1:00"},
        {below, 30, 60, true, false, Language::en, "time 0:30   cap 1:00"},
        {noTime, 754, 1800, false, false, Language::pl, "czas 12:34 z 30:00"},
        {noTime, 3 * 3600 + 5, 20 * 3600, false, false, Language::en, "time 3:00:05 of 20:00:00"},
        {oneBound, 121.4, 300, true, true, Language::pl, "koniec   czas 2:01"},
    };
    for (const auto& c : clocks) {
        CardShown shown(c.language);
        ChallengeCard card;
        card.name = "Timed";
        card.goals = c.goals;
        card.ticksRun = std::llround(c.ran * ticksPerSecond);
        card.capTicks = std::llround(c.cap * ticksPerSecond);
        card.endsEarly = c.endsEarly;
        card.over = c.over;
        const std::string text = shown.show(card);
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_EQ(first.substr(first.find("   ") + 3), c.wanted) << first;
    }
}

// A result fits its box in each language: a shipped challenge's in its
// letters with room for a line more, and one of many long goals in smaller
// ones; the lines over the building fit the building.
TEST(ChallengeCards, TheResultFitsItsBox) {
    using C = ChallengeCard::Goal::Compare;
    const auto result = [](int goals, const std::vector<std::pair<const char*, C>>& each) {
        ChallengeCard card;
        card.name = "Sixty in three";
        card.over = true;
        card.boxShown = true;
        card.seed = 4294967295U;
        card.runs = 1000;
        card.batchName = "evening-crush";
        card.player = "home-ground.lua";
        card.mostStars = 3;
        for (int i = 0; i < goals; ++i) {
            const auto& [figure, compare] = each[static_cast<std::size_t>(i) % each.size()];
            ChallengeCard::Goal g = goalOf(figure, compare, 123.45, 1);
            g.known = true;
            g.value = 4567.89;
            g.missedKnown = true;
            g.missedBy = 1234.56;
            card.goals.push_back(g);
        }
        return card;
    };
    // sixty-in-three's, every one missed.
    const ChallengeCard shipped = result(5, {{"delivered", C::atLeast},
                                             {"time_s", C::atMost},
                                             {"wait_max_s", C::atMost},
                                             {"wait_p95_s", C::atMost},
                                             {"time_s", C::beats}});
    const ChallengeCard many = result(12, {{"worst_5min_wait_mean_s", C::beats},
                                           {"waiting_at_end_longest_s", C::beats},
                                           {"delivered_per_5min_mean", C::atLeast},
                                           {"time_s", C::beats}});
    const float right = layout::guidePosition.x + layout::guideSize.x;
    const float bottom = layout::guidePosition.y + layout::guideSize.y;
    for (const Language language : {Language::pl, Language::en}) {
        for (const ChallengeCard* card : {&shipped, &many}) {
            CardShown shown(language);
            const std::string text = shown.show(*card);
            const auto texts = shown.p.challengeTexts();
            const sf::Text& body = *texts[3];
            const sfml::Box b = sfml::box(body.getGlobalBounds());
            EXPECT_LE(b.left + b.width, right - 10) << text;
            if (card == &shipped) {
                EXPECT_EQ(body.getCharacterSize(), layout::challengeBoxSize);
                const float line = shown.p.font().getLineSpacing(layout::challengeBoxSize);
                EXPECT_LE(b.top + b.height + line, bottom - 10) << "room for a line more\n" << text;
            } else {
                EXPECT_LT(body.getCharacterSize(), layout::challengeBoxSize);
                EXPECT_LE(b.top + b.height, bottom - 10) << text;
            }
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_LE(sfml::right(texts[i]->getGlobalBounds()), 500) << text;
            }
        }
    }
}

}  // namespace

namespace {

// The operator's panel drawn from `panel` over the scene as it stands.
sf::Image withPanel(ElevatorProbe& p, const OperatorPanel& panel, const std::string& why = "") {
    p.v.update(p.m, Notice::none, why, &panel);
    p.v.drawScene(p.m);
    const sf::Image frame = sfml::capture(p.window());
    p.window().display();
    return frame;
}

bool inAny(sf::Vector2i at, const std::vector<const screen::Box*>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [at](const screen::Box* b) { return b->contains(at); });
}

// A panel as a script's last call would leave it: `waiting` of the model's
// passengers as the call saw them, aged `age` seconds each.
OperatorPanel panelOf(const std::vector<human>& waiting, double age) {
    OperatorPanel panel;
    panel.name = "mine.lua";
    panel.calls = 7;
    panel.lastTick = 120;
    for (const human& h : waiting) {
        panel.waiters.push_back({h.floor, age, 0});
    }
    panel.destinations = {0, 4};
    panel.stops = {2, 4};
    panel.pressed = {4};
    panel.wakeTick = 300;
    panel.logged = {"going up", "4 first"};
    return panel;
}

}  // namespace

// With D the operator's panel stands beside the building: it changes pixels
// only in its box on the panel's free corner and in the rows over the
// floors, and there it leaves every waiting passenger and every slab as it
// was; its box touches no control and no caption.
TEST(OperatorPanel, StandsBesideTheBuildingAndHidesNothing) {
    Scenario s;
    s.add(1, 2, 4);
    s.add(2, 2, 0);
    s.add(3, 4, 1);
    s.add(4, 1, 3);
    s.key(5, sf::Keyboard::Key::D);
    s.runUntil(70);  // all four at the shaft, no call pressed: the picture stands still
    ASSERT_EQ(s.probe.waiting().size(), 4u);
    const sf::Image base = s.probe.drawAndCapture();
    const sf::Image frame = withPanel(s.probe, panelOf(s.probe.waiting(), 2.0));
    ASSERT_TRUE(s.probe.overlay().panelShown());

    std::vector<const screen::Box*> allowed = {&screen::overlay::operatorBox};
    allowed.insert(allowed.end(), std::begin(screen::floorRows), std::end(screen::floorRows));
    int changedInBox = 0;
    std::array<int, layout::floorCount> changedInRow{};
    int outside = 0;
    int passengerOrSlabChanged = 0;
    for (unsigned y = 0; y < frame.getSize().y; ++y) {
        for (unsigned x = 0; x < frame.getSize().x; ++x) {
            const sf::Color was = sfml::pixel(base, x, y);
            if (sfml::pixel(frame, x, y) == was) {
                continue;
            }
            const sf::Vector2i at{static_cast<int>(x), static_cast<int>(y)};
            if (was == sf::Color::Red || was == sf::Color::Yellow) {
                ++passengerOrSlabChanged;
            }
            if (!inAny(at, allowed)) {
                ++outside;
            } else if (screen::overlay::operatorBox.contains(at)) {
                ++changedInBox;
            }
            for (int floor = 0; floor < layout::floorCount; ++floor) {
                changedInRow[static_cast<std::size_t>(floor)] +=
                    screen::floorRows[floor]->contains(at) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(outside, 0) << "it draws only in its box and its rows";
    EXPECT_EQ(passengerOrSlabChanged, 0) << "no waiting passenger, no slab under it";
    EXPECT_GT(changedInBox, 5000) << "the box, pale over the whole corner";
    // A row over each floor where somebody waited (1, 2, 4) or a rider was bound (0, 4),
    // none elsewhere.
    const std::array<bool, layout::floorCount> written = {true, true, true, false, true, false};
    for (int floor = 0; floor < layout::floorCount; ++floor) {
        const auto at = static_cast<std::size_t>(floor);
        EXPECT_EQ(changedInRow[at] > 50, written[at])
            << "floor " << floor << ": " << changedInRow[at];
    }
    // The box lets the panel's blue through: neither the blue nor white.
    const sf::Color pale = sfml::pixel(frame, 1190, 262);
    const sf::Color blue = sfml::pixel(base, 1190, 262);
    EXPECT_NE(pale, blue);
    EXPECT_NE(pale, sf::Color::White);
    EXPECT_GT(pale.r, blue.r);
    for (const screen::Box& box : screen::controls) {
        EXPECT_FALSE(box.overlaps(screen::overlay::operatorBox)) << box.name;
    }
    for (const screen::Box& box : screen::texts) {
        EXPECT_FALSE(box.overlaps(screen::overlay::operatorBox)) << box.name;
    }
}

// What the panel writes, in both languages: each floor's row (who waited,
// oldest first, aged and with the walk left, as many as fit and then how
// many more; the riders bound there), and the box (off once the operator is
// off, long log lines cut, only the last that fit), every line inside.
TEST(OperatorPanel, WritesTheLastCallFloorByFloorAndFits) {
    OperatorPanel two;  // two on floor 2, the younger still walking; riders to 2, 2 and 4
    two.name = "mine.lua";
    two.calls = 3;
    two.lastTick = 4410;
    two.waiters = {{2, 12.4, 0}, {0, 1.0, 0.2}, {2, 3.0, 0.84}};
    two.destinations = {2, 4, 2};
    two.stops = {2, 4};
    two.pressed = {4};
    two.wakeTick = 4500;
    two.logged = {"up to 4"};
    OperatorPanel crowd = two;  // twenty on floor 0, off, no wake, and a long log
    crowd.on = false;
    crowd.wakeTick = -1;
    crowd.waiters.clear();
    for (int i = 0; i < 20; ++i) {
        crowd.waiters.push_back({0, 100.0 - i, i % 2 == 0 ? 0 : 1.25});
    }
    crowd.destinations.clear();
    crowd.logged.clear();
    for (int i = 0; i < 10; ++i) {
        crowd.logged.push_back("line " + std::to_string(i) + std::string(80, 'x'));
    }
    const struct {
        const char* what;
        Language language;
        const OperatorPanel* panel;
        std::array<const char*, layout::floorCount> rows;  // whole, or its start before "..."
        const char* box;                                   // its start
    } cases[] = {
        {"two waiting, Polish",
         Language::pl,
         &two,
         {"czeka 1: 1s idzie 0.2s", "", "czeka 2: 12s, 3s idzie 0.8s\njedzie tu: 2", "",
          "jedzie tu: 1", ""},
         "wywolania: 3\nostatnie: 00:02:27\n(tick 4410)\nwezwania: 2, 4\nnacisnal: 4\n"
         "pobudka: 00:02:30\nzapiski:\n up to 4"},
        {"two waiting, English",
         Language::en,
         &two,
         {"waiting 1: 1s walking 0.2s", "", "waiting 2: 12s, 3s walking 0.8s\nriding here: 2", "",
          "riding here: 1", ""},
         "calls: 3\nlast call: 00:02:27\n(tick 4410)\nstop list: 2, 4\npressed: 4\n"
         "wakes at: 00:02:30\nlog:\n up to 4"},
        {"twenty waiting, off",
         Language::pl,
         &crowd,
         {"czeka 20: 100s, 99s idzie 1.2s, 98s...", "", "", "", "", ""},
         "wylaczony\nwywolania: 3\nostatnie: 00:02:27\n(tick 4410)\nwezwania: 2, 4\n"
         "nacisnal: 4\nzapiski:\n line 9xxx"},  // the last line, the only one with room
    };
    for (const auto& c : cases) {
        ScriptedInput input;
        input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::D});
        Elevator window(input, Options{}, c.language);
        ElevatorProbe p{window};
        window.pollEvents();
        withPanel(p, *c.panel);
        const Overlay& o = p.overlay();
        ASSERT_TRUE(o.panelShown()) << c.what;
        for (int floor = 0; floor < layout::floorCount; ++floor) {
            const std::string row = o.floorRowText(floor);
            const std::string wanted = c.rows[static_cast<std::size_t>(floor)];
            const std::size_t dots = wanted.find("...");
            if (dots == std::string::npos) {
                EXPECT_EQ(row, wanted) << c.what << ", floor " << floor;
            } else {
                EXPECT_EQ(row.rfind(wanted.substr(0, dots), 0), 0u) << c.what << ": " << row;
            }
            if (!row.empty()) {
                const sfml::Box b = sfml::box(o.floorRowBounds(floor));
                EXPECT_TRUE(
                    screen::floorRows[floor]->contains(
                        {static_cast<int>(b.left), static_cast<int>(b.top)}) &&
                    screen::floorRows[floor]->contains(
                        {static_cast<int>(b.left + b.width), static_cast<int>(b.top + b.height)}))
                    << c.what << ": floor " << floor << "'s row \"" << row
                    << "\" outside: " << b.left << ", " << b.top << ", " << b.width << ", "
                    << b.height;
            }
        }
        EXPECT_EQ(o.panelText().rfind(c.box, 0), 0u) << c.what << ": " << o.panelText();
        const sfml::Box b = sfml::box(o.panelLinesBounds());
        EXPECT_TRUE(screen::overlay::operatorBox.contains(
                        {static_cast<int>(b.left), static_cast<int>(b.top)}) &&
                    screen::overlay::operatorBox.contains(
                        {static_cast<int>(b.left + b.width), static_cast<int>(b.top + b.height)}))
            << c.what << ": the box's lines outside it: " << o.panelText();
    }
}

// With a script's failure over the building the top floor's row gives way
// to it: the two never write over each other.
TEST(OperatorPanel, TheTopRowGivesWayToAFailure) {
    ScriptedInput input;
    input.eventAt(1, {WindowEvent::keyPressed, sf::Keyboard::Key::D});
    Elevator window(input, Options{});
    ElevatorProbe p{window};
    window.pollEvents();
    OperatorPanel panel;
    panel.waiters = {{layout::topFloor, 5, 0}};
    const sf::Image alone = withPanel(p, panel);
    const sf::Image failed = withPanel(p, panel, "mine.lua:3: attempt to index a nil value");
    const sf::Image reasonOnly = [&p] {
        p.v.update(p.m, Notice::none, "mine.lua:3: attempt to index a nil value");
        p.v.drawScene(p.m);
        const sf::Image frame = sfml::capture(p.window());
        p.window().display();
        return frame;
    }();
    int rowPixels = 0;
    int differ = 0;
    for (unsigned y = 0; y < 40; ++y) {
        for (unsigned x = 60; x < 495; ++x) {
            rowPixels += sfml::pixel(alone, x, y) != sf::Color::Black ? 1 : 0;
            differ += sfml::pixel(failed, x, y) != sfml::pixel(reasonOnly, x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(rowPixels, 50) << "alone, the top row is written";
    EXPECT_EQ(differ, 0) << "with the failure, only the failure is";
}
