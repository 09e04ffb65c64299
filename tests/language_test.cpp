// The window in English: every text it shows, written in English, each in
// the box the Polish one has, and not one Polish word left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "challenge/challenge.h"
#include "probe.h"
#include "report/report.h"
#include "screen.h"
#include "scripted_input.h"

namespace {

using KeyCode = sf::Keyboard::Key;

// Each character goes through unsigned char because std::tolower is undefined for a negative
// value, which a plain char holding a non-ASCII byte can be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The words of `text` of three letters or more, in lower case.
std::set<std::string> wordsIn(const std::string& text) {
    std::set<std::string> found;
    std::string word;
    // The space added at the end closes the last word: a word is stored when a character that is
    // no letter follows it, so without the space "traffic: busy" would give "traffic" and lose
    // "busy".
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        // A shorter run such as "kg" or the "x" of "x8" is dropped, but the buffer is cleared
        // either way, so that its letters do not lead the next word.
        if (word.size() >= 3) {
            found.insert(lower(word));
        }
        word.clear();
    }
    return found;
}

// Every word the Polish window writes that the English one does not share.
std::set<std::string> polishWords() {
    // The texts are joined into one string and cut into words once. The space put after each text
    // keeps its last word from running into the first word of the next. A Polish text missing from
    // this list is not looked for, so a new field of Words has to be added here.
    const Words& pl = wordsOf(Language::pl);
    std::string all;
    for (const char* text : {pl.addLabel,
                             pl.sendLabel,
                             pl.paused,
                             pl.trafficItem,
                             pl.operatorOn,
                             pl.operatorFailed,
                             pl.replaying,
                             pl.replayDiverged,
                             pl.failure,
                             pl.guideTitle,
                             pl.guideKeys,
                             pl.guideActions,
                             pl.delivered,
                             pl.waiting,
                             pl.refused,
                             pl.lastFiveMinutes,
                             pl.meanWait,
                             pl.longestWait,
                             pl.meanRide,
                             pl.meanToDestination,
                             pl.trafficLine,
                             pl.seed,
                             pl.chartTitle,
                             pl.panelTitle,
                             pl.builtinName,
                             pl.panelCalls,
                             pl.panelLast,
                             pl.panelWaiting,
                             pl.panelStops,
                             pl.panelPressed,
                             pl.panelNone,
                             pl.panelWake,
                             pl.panelLog,
                             pl.panelOff,
                             pl.panelHere,
                             pl.panelWalking,
                             pl.panelMore,
                             pl.challenge,
                             pl.challengeTime,
                             pl.challengeTimeOf,
                             pl.challengeCap,
                             pl.challengeOver,
                             pl.challengeGoals,
                             pl.challengeHide,
                             pl.challengePassed,
                             pl.challengeFailed,
                             pl.challengeStars,
                             pl.challengeOf,
                             pl.challengeMet,
                             pl.challengeNotMet,
                             pl.challengeMissedBy,
                             pl.challengePlayer,
                             pl.byHand,
                             pl.challengeNewBest,
                             pl.challengeBestSoFar,
                             pl.challengeOneRun,
                             pl.challengeAllRuns,
                             pl.atMost,
                             pl.below,
                             pl.atLeast,
                             pl.above,
                             pl.beats,
                             pl.beatsBy,
                             pl.noWorseThan}) {
        all += std::string(text) + " ";
    }
    for (const char* text : pl.operators) {
        all += std::string(text) + " ";
    }
    // The names of a figure are indexed by the value of Language, so the order of that enum and
    // the order of the names have to agree.
    for (const FigureWords& figure : figureWords()) {
        all += std::string(figure.names[static_cast<std::size_t>(Language::pl)]) + " ";
    }
    for (const char* level : pl.levels) {
        all += std::string(level) + " ";
    }
    // These captions are built by functions, so they need some argument. The numbers themselves do
    // not matter, as digits are no letters and drop out of the words.
    all += pl.startFloor(1) + " " + pl.endFloor(2) + " " + pl.load(70) + " " + pl.riders({3});
    std::set<std::string> polish = wordsIn(all);
    // The words both languages use.
    for (const char* shared : {"operator", "esc", "min", "nearest", "lua"}) {
        // Erasing a word that is not in the set does nothing. A word that comes to be used by both
        // languages has to join this list, or the English tests report it as Polish.
        polish.erase(shared);
    }
    return polish;
}

// Checks the drawn bounds of a text against a box. The edges count as inside, so a text that ends
// exactly at box.right passes.
void expectInside(const sf::Text& text, const screen::Box& box, const std::string& what) {
    const sfml::Box b = sfml::box(text.getGlobalBounds());
    // An empty text has no width and would pass the test of the edges while showing nothing, so it
    // fails here. Callers skip the texts that may rightly be empty.
    EXPECT_GT(b.width, 0) << what;
    EXPECT_TRUE(b.left >= box.left && b.top >= box.top && b.left + b.width <= box.right &&
                b.top + b.height <= box.bottom)
        << what << " \"" << sfml::string(text.getString()) << "\" reaches (" << b.left << ", "
        << b.top << ") to (" << b.left + b.width << ", " << b.top + b.height << "), outside "
        << box.name;
}

// A busy building with the operator and the statistics, then paused with the
// guide shown, a replay's notice and a script's failure: every text at once.
struct Window {
    static Options busy() {
        Options options;
        options.traffic = Traffic::Level::busy;
        options.operatorOn = true;
        options.statistics = true;
        options.speed = 8;
        return options;
    }
    // The order of these three members matters: they are built in the order declared, and sim is
    // given input while probe is given sim.
    ScriptedInput input;
    Elevator sim;
    ElevatorProbe probe{sim};
    // The loop runs 900 steps, then goes on until the car has a rider, but stops at 1999 steps, so
    // a building where nobody boards cannot hold the test for ever.
    explicit Window(Language language = Language::en) : sim(input, busy(), language) {
        // At x8, over two hours: waits and a chart; then a moment when the car
        // carries someone, so that its captions have numbers to show.
        while (++step <= 900 || (probe.m.captions().riders.empty() && step < 2000)) {
            sim.pollEvents();
        }
        // The last ++step in the loop's condition counted a step that was never polled. With a
        // rider aboard after 900 steps the loop ends at 901; set back to 900, the first key is
        // given to step 901, the one polled next.
        --step;
        // Each key gets a frame step of its own. H opens the guide here, and a second H closes it
        // again later.
        for (const KeyCode key : {KeyCode::Space, KeyCode::D, KeyCode::H}) {
            press(key);
        }
        // Comes after the keys, so that the view is drawn from the model as they leave it.
        failed();
    }
    // A key taken in the next frame step.
    void press(KeyCode key) {
        // step has to stay equal to the number of polls made, since the event is filed under the
        // number of the step about to run. A poll made without counting it would leave later keys
        // filed under steps already past.
        input.eventAt(++step, {WindowEvent::keyPressed, key});
        sim.pollEvents();
    }
    int step = 0;
    // A script's failure over the building, and a replay's notice leading the status line.
    void failed(Notice notice = Notice::none) {
        // The view is handed the message directly, and no script runs. Its words "nearest" and
        // "lua" are among those polishWords leaves out.
        probe.v.update(probe.m, notice, "nearest.lua:3: attempt to index a nil value");
    }
};

TEST(English, EveryTextTheWindowShowsIsEnglish) {
    Window s;
    // Updates the view again, now with a notice, so the status line below starts with "replay
    // diverged".
    s.failed(Notice::diverged);
    ElevatorProbe& p = s.probe;
    const Model::Captions& shown = p.m.captions();
    // The expected caption is rebuilt from the model's own list, as who rides depends on the run.
    // Each floor is followed by a comma and a space, the last one too: riders to 3 and 5 give
    // "Riders to: 3, 5, ".
    std::ostringstream riders;
    riders << "Riders to: ";
    for (const int destination : shown.riders) {
        riders << destination << ", ";
    }
    const struct {
        const char* what;
        std::string text;
        std::string expected;  // whole, or the start of it where it says "start"
        bool start;
    } cases[] = {
        {"add label", sfml::string(p.addLabel().getString()), "Add passenger", false},
        {"send label", sfml::string(p.sendLabel().getString()), "Send the car to floor: ", false},
        {"start floor", sfml::string(p.startFloorCaptionText().getString()), "Start floor: 0",
         false},
        {"destination", sfml::string(p.endFloorCaption().getString()), "Destination: 0", false},
        {"load", sfml::string(p.loadCaptionText().getString()),
         "Load of the car: " + std::to_string(shown.load) + " kg", false},
        {"riders", sfml::string(p.ridersCaptionText().getString()), riders.str(), false},
        {"status line", p.overlay().statusText(),
         "replay diverged   PAUSED   x8   traffic: busy   operator", false},
        {"reason", p.overlay().reasonText(), "failed: nearest.lua:3: attempt to index", true},
        {"statistics", p.overlay().statisticsText(), "Delivered: ", true},
    };
    for (const auto& c : cases) {
        if (c.start) {
            // rfind with position 0 looks at the start of the text alone, so this is a test for a
            // prefix. The reason is compared this way because it is cut to a width, and the
            // statistics because numbers from the run follow.
            EXPECT_EQ(c.text.rfind(c.expected, 0), 0u) << c.what << ": " << c.text;
        } else {
            EXPECT_EQ(c.text, c.expected) << c.what;
        }
    }
    const std::string statistics = p.overlay().statisticsText();
    // Looks for the labels alone, wherever they stand, as the figures after them come from the
    // run.
    for (const char* line : {"Waiting: ", "Refused: ", "In the last 5 min: ", "Mean wait: ",
                             "Longest wait: ", "Mean ride: ", "Mean to destination: "}) {
        EXPECT_NE(statistics.find(line), std::string::npos) << line << " in " << statistics;
    }
    // The constructor's loop may give up with an empty car. The captions would still match then,
    // but without a number from a real load, so that case is made to fail.
    EXPECT_GT(shown.load, 0) << "the car carries someone, so its caption has a number";

    // The operator's panel, shown once the guide that hides it is gone.
    s.press(KeyCode::H);
    // An assertion that ends the test, so the panel's text is not judged when the panel is not
    // there.
    ASSERT_TRUE(p.overlay().panelShown());
    EXPECT_EQ(p.overlay().panelText().rfind("calls: ", 0), 0u) << p.overlay().panelText();

    // Not one Polish word in anything the window writes.
    std::vector<std::pair<std::string, std::string>> written = {
        {"add label", sfml::string(p.addLabel().getString())},
        {"send label", sfml::string(p.sendLabel().getString())},
        {"start floor", sfml::string(p.startFloorCaptionText().getString())},
        {"destination", sfml::string(p.endFloorCaption().getString())},
        {"load", sfml::string(p.loadCaptionText().getString())},
        {"riders", sfml::string(p.ridersCaptionText().getString())}};
    // Taken after the second H, so these are the strings with the panel open and the guide closed.
    for (const auto& [what, text] : p.overlayTexts()) {
        written.emplace_back(what, sfml::string(text->getString()));
    }
    const std::set<std::string> polish = polishWords();
    // A word list that came out empty, or nearly so, would let any text pass the search below.
    ASSERT_GT(polish.size(), 30u) << "the Polish words to look for";
    for (const auto& [what, text] : written) {
        // Whole words are compared, not parts of them, so a Polish word that happens to stand
        // inside a longer English one is no fault.
        for (const std::string& word : wordsIn(text)) {
            EXPECT_EQ(polish.count(word), 0u) << what << " says \"" << word << "\": " << text;
        }
    }
}

// Each English text in the box the Polish one has: the panel's captions at
// their widest, the overlays in the areas they may draw in.
TEST(English, EveryTextFitsTheBoxOfThePolishOne) {
    Window s;
    ElevatorProbe& p = s.probe;
    const Words& en = wordsOf(Language::en);
    // Works on a copy, which keeps the font, size and position of the window's text while the
    // string changes; the window itself stays as it was. The strings used are the full cases:
    // eight riders at 70 kg make the 560 kg below.
    const auto widest = [](const sf::Text& text, const std::string& string) {
        sf::Text copy = text;
        copy.setString(string);
        return copy;
    };
    const struct {
        // Held by value, because widest returns a temporary copy that a pointer would outlive.
        sf::Text text;
        const char* box;
    } panel[] = {
        {p.addLabel(), "addLabel"},
        {widest(p.startFloorCaptionText(), en.startFloor(5)), "startFloorText"},
        {widest(p.endFloorCaption(), en.endFloor(5)), "endFloorText"},
        {p.sendLabel(), "sendLabel"},
        {widest(p.loadCaptionText(), en.load(560)), "loadText"},
        {widest(p.ridersCaptionText(), en.riders({5, 5, 5, 5, 5, 5, 5, 5})), "passengersText"},
    };
    for (const auto& c : panel) {
        // The name is made a std::string before comparing, since == between two const char
        // pointers would compare addresses and not letters.
        const auto box =
            std::find_if(std::begin(screen::texts), std::end(screen::texts),
                         [&](const screen::Box& b) { return c.box == std::string(b.name); });
        // Has to stop the test, as the next line reads through the iterator, and a name that is
        // not found leaves it at the end.
        ASSERT_NE(box, std::end(screen::texts)) << c.box;
        expectInside(c.text, *box, c.box);
    }
    // The reason stands over the building, cut to its width.
    const screen::Box building{"the building", 0, 0, 499, 599};
    // The name of a text decides the box it is held to. The constructor of Window passed
    // Notice::none, so the status line measured here carries no notice and is expected to fit.
    for (const auto& [what, text] : p.overlayTexts()) {
        const std::string name = what;
        if (name.rfind("floor row ", 0) == 0) {
            // Each in its storey's top, where it has one.
            if (!text->getString().isEmpty()) {
                // The last character of the name is the floor's digit: "floor row 3" gives '3' -
                // '0' = 3. This works while floors have one digit.
                expectInside(*text, *screen::floorRows[name.back() - '0'], what);
            }
            continue;
        }
        // The last branch takes whatever the others did not match, so an overlay text with a new
        // kind of name is measured against the statistics box until it gets a branch here.
        const screen::Box& box = name == "status line"         ? screen::overlay::statusLine
                                 : name == "reason"            ? building
                                 : name.rfind("guide", 0) == 0 ? screen::overlay::keyGuide
                                 : name.rfind("panel", 0) == 0 ? screen::overlay::operatorBox
                                                               : screen::overlay::statistics;
        expectInside(*text, box, what);
    }
    // A replay's notice makes the status line wider than its box, in either
    // language: the English one no wider than the Polish one.
    Window polish(Language::pl);
    for (const Notice notice : {Notice::replaying, Notice::diverged}) {
        // Both windows ran the same options and keys, so they differ in language alone and their
        // widths can be compared.
        s.failed(notice);
        polish.failed(notice);
        const auto width = [](const Window& w) {
            return sfml::box(w.probe.overlay().statusBounds()).width;
        };
        EXPECT_LE(width(s), width(polish)) << s.probe.overlay().statusText();
    }
}

}  // namespace

// A challenge played in English: its lines, its goals and its result, with
// no Polish word in any of them.
TEST(English, AChallengeIsPlayedInEnglish) {
    std::string error;
    // The goals are chosen to show both outcomes in one run: the second delivery ends it and meets
    // the first goal, while one second is too short for the ride, so the second star is missed.
    auto c = challenge::parse(
        "name: Two by hand\nabout: Carry two passengers up.\ntraffic: off\noperator: off\n"
        "duration: 1m\nuntil: 2 delivered\ngoal: delivered >= 2\ntwo stars: time_s <= 1\n",
        "two.challenge", error, false);
    ASSERT_TRUE(c) << error;
    ScriptedInput input;
    Elevator sim(input, Options{}, Language::en);
    ElevatorProbe p(sim);
    // A state of its own, empty, so that its stars are a new best every run.
    const std::string state = testing::TempDir() + "english-state";
    std::filesystem::remove_all(state);
    // The last argument lets the call replace a value already in the environment. The variable is
    // set before the challenge starts and stays set until its last step is done.
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    sim.playChallenge(std::move(*c));
    sim.pollEvents();
    // Kept as a copy, since the overlay shows other text by the end, and both texts are searched
    // for Polish words there.
    const std::string before = p.overlay().challengeText();
    EXPECT_EQ(before.rfind("Challenge: Two by hand   time 0:00 of 0:01   cap 1:00\n", 0), 0u)
        << before;
    EXPECT_NE(before.find("Goals:\n*  delivered at least 2\n**  time at most 0:01\n\n"
                          "click or a key: hide"),
              std::string::npos)
        << before;
    EXPECT_EQ(p.overlay().statusText(), "PAUSED") << "while the goals are read";
    // Puts the pointer on the centre of the box and lets the button read as down at that step.
    const auto click = [&input](int step, const screen::Box& box) {
        input.from(step, {box.centre(), false, false});
        input.buttonReads(step, {true});
    };
    // The goals are still shown, and by their own text a click or a key hides them, so Space goes
    // first and the clicks that follow reach the panel.
    input.eventAt(2, {WindowEvent::keyPressed, sf::Keyboard::Key::Space});
    // The destination is raised before anyone is added, as it starts at floor 0 like the start
    // floor. With traffic off, the two clicks on addButton supply the two passengers the goal
    // counts.
    click(3, screen::endUp);
    click(4, screen::addButton);
    click(5, screen::addButton);
    click(6, screen::call1);
    // Keeps what the program writes to stderr out of the test's output. The capture has to be
    // ended by the matching call after the loop, though its text is not used.
    testing::internal::CaptureStderr();
    // Starts at 2 because step 1 was polled above to show the goals. The bound of 600 turns a
    // challenge that never ends into failed checks below instead of a hang.
    for (int step = 2; step < 600 && !sim.challengePlayed()->over(); ++step) {
        sim.pollEvents();
    }
    testing::internal::GetCapturedStderr();
    unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(state);
    const std::string after = p.overlay().challengeText();
    EXPECT_NE(after.find("Challenge: Two by hand   over   time 0:"), std::string::npos) << after;
    EXPECT_NE(after.find("PASSED\nTwo by hand\nstars: 1 of 2   player: by hand\nnew best\n"
                         "one run: seed 20261221\n"
                         "all runs (10): --batch --challenge two.challenge\n"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("yes  delivered at least 2  (2)"), std::string::npos) << after;
    // The expected text breaks off inside the time, as the exact seconds depend on how long the
    // ride took.
    EXPECT_NE(after.find("no  time at most 0:01  (0:"), std::string::npos) << after;
    EXPECT_NE(after.find(", missed by "), std::string::npos) << after;
    // Each in its place: the lines over the building, the box where the guide's is.
    const screen::Box building{"the building", 0, 0, 499, 599};
    // The order of these texts matters: the first two are the lines over the building, and the
    // rest belong to the box.
    const auto texts = p.challengeTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        expectInside(*texts[i], i < 2 ? building : screen::overlay::keyGuide,
                     "challenge text " + std::to_string(i));
    }
    const std::set<std::string> polish = polishWords();
    for (const std::string& word : wordsIn(before + "\n" + after)) {
        EXPECT_EQ(polish.count(word), 0u) << "\"" << word << "\" in " << before << after;
    }
}

namespace {

// The README's table of keys, each key as the guide writes it.
std::vector<std::string> readmeKeys() {
    // The path is built from the source directory, so the test does not depend on where it is run.
    // If the file cannot be opened the loop ends at once, and the empty list fails the caller's
    // check of the count.
    std::ifstream readme(std::string(ELEVATOR_SOURCE_DIR) + "/README.md");
    std::vector<std::string> keys;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "| key | action |") {
            inTable = true;
            continue;
        }
        // Passes over whatever comes before the header and the rule of dashes below it.
        if (!inTable || line.rfind("|---", 0) == 0) {
            continue;
        }
        // The first line that is no row ends the table, so later tables in the file are not read.
        if (line.rfind("| ", 0) != 0) {
            break;
        }
        // Takes the first cell, between the opening "| " and the next " |". In a row starting "| H
        // or F1 |" that mark is found at index 9, so 9 - 2 = 7 characters are taken: "H or F1".
        std::string key = line.substr(2, line.find(" |", 2) - 2);
        key = key.substr(0, key.find(" ("));  // "1, 2, 3, 4 (main row and keypad)"
        // Keys that the guide spells in another way are translated, and the others pass as they
        // are. A key needs an entry here when its README spelling differs from the guide's.
        const std::map<std::string, std::string> written{
            {"1, 2, 3, 4", "1 2 3 4"}, {"H or F1", "H, F1"}, {"Escape, held", "Esc"}};
        const auto as = written.find(key);
        keys.push_back(as == written.end() ? key : as->second);
    }
    return keys;
}

}  // namespace

// The key guide lists every key the README's table does, in its order, in
// both languages, as the window shows it.
TEST(KeyGuide, ListsEveryKeyOfTheReadme) {
    const std::vector<std::string> keys = readmeKeys();
    // Guards against a README whose table was not found, or was cut short by a change of its
    // layout.
    ASSERT_GE(keys.size(), 11u);
    for (const Language language : {Language::pl, Language::en}) {
        ScriptedInput input;
        Elevator sim(input, Options{}, language);
        const ElevatorProbe probe{sim};
        std::map<std::string, std::string> texts;
        for (const auto& [what, text] : probe.overlayTexts()) {
            // No step is polled and no key pressed: the guide's strings are read straight after
            // the window is built, without opening it.
            texts[what] = sfml::string(text->getString());
        }
        std::istringstream guide(texts["guide's keys"]);
        std::vector<std::string> shown;
        for (std::string line; std::getline(guide, line);) {
            // The name of the space bar is the one key that Polish writes differently, so it is
            // turned back before the lists are compared.
            shown.push_back(language == Language::pl && line == "Spacja" ? "Space" : line);
        }
        // Comparing whole vectors checks the order and any repeated key as well as the names.
        EXPECT_EQ(shown, keys);
        const std::string& actions = texts["guide's actions"];
        // The last line has no newline after it, hence the one added: 11 actions are parted by 10
        // newlines.
        EXPECT_EQ(static_cast<std::size_t>(std::count(actions.begin(), actions.end(), '\n')) + 1,
                  keys.size())
            << actions;
    }
}

// Every figure a goal may name, the report's and the time, has its name in
// both languages, in plain ASCII, and no two figures share one.
TEST(FigureNames, EveryFigureHasItsNameInBothLanguages) {
    // The time is no figure of the report, so it is put in by hand before the report's keys are
    // added.
    std::vector<std::string> keys{challenge::timeFigure};
    for (const report::FigureDescription& d : report::figureDescriptions()) {
        keys.emplace_back(d.key);
    }
    EXPECT_EQ(std::string(timeFigureKey), challenge::timeFigure);
    // Works together with the lookup below: when the counts agree and each key finds its row, no
    // row is left over.
    EXPECT_EQ(figureWords().size(), keys.size()) << "a row of no figure, or one twice";
    for (const std::string& key : keys) {
        EXPECT_TRUE(challenge::isFigure(key)) << key;
        const FigureWords* row = figureWordsOf(key);
        ASSERT_NE(row, nullptr) << key << " has no row";
        for (const char* name : row->names) {
            // Has to come before the string is made, as building a std::string from a null pointer
            // is undefined.
            ASSERT_NE(name, nullptr) << key;
            const std::string text = name;
            // Checked apart, because all_of holds for an empty range and would let an empty name
            // through.
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                    [](unsigned char c) { return c >= 0x20 && c < 0x7f; }))
                << key << ": " << text;
        }
    }
    for (const Language language : {Language::pl, Language::en}) {
        std::set<std::string> names;
        for (const FigureWords& row : figureWords()) {
            // insert reports false in second when the name is already there. The set is new for
            // each language, so a name may be the same in Polish and in English, but not on two
            // rows of one language.
            EXPECT_TRUE(names.insert(row.names[static_cast<std::size_t>(language)]).second)
                << row.names[static_cast<std::size_t>(language)];
        }
    }
}
