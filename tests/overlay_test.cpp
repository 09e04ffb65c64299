#include <gtest/gtest.h>

#include <cmath>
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
