// The status line, the key guide and the statistics panel: built once, their
// strings rewritten after each frame step while they are shown, drawn after
// the scene and only while shown, so that the picture without them stays as
// it is.

#include "view/overlay.h"

#include "base/duration.h"
#include "base/layout.h"
#include "base/ticks.h"
#include "model/model.h"
#include "view/text_style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

using namespace layout;

const sf::Color guideFill{0, 0, 0, 255};          // opaque: no slab shows through its rows
const sf::Color reasonColor{255, 120, 120, 255};  // on the building's black
const sf::Color barColor{0, 70, 140, 255};
const sf::Color operatorBoxFill{255, 255, 255, 110};  // the panel's blue shows through
const sf::Color floorRowColor{255, 230, 120, 255};    // on the building's black
constexpr float boxMargin = 20;  // between a box's text and its right or bottom edge
constexpr unsigned smallestBoxSize = 11;
constexpr std::size_t operatorBoxLines = 8;  // under its title

// The style handed on is regular, so a bold text gets its style after this call.
void place(sf::Text& text, unsigned size, sf::Color colour, sf::Vector2f position,
           const std::string& string = "") {
    placeText(text, string, {size, sf::Text::Regular, colour}, position);
}

// Seconds with one decimal, or a dash before there is anything to average.
std::string secondsText(double seconds, bool any) {
    if (!any) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

// The level's number is the index, so the words must stand in the order of the enum: off, light,
// busy, morning peak.
std::string Overlay::levelName(Traffic::Level level) const {
    return words.levels[static_cast<std::size_t>(level)];
}

Overlay::Overlay(const sf::Font& font, const Words& words) : font(font), words(words) {}

void Overlay::build(bool loaded) {
    fontLoaded = loaded;
    challengeBodyWanted.clear();  // broken to fit only with the font
    place(statusLine, statusSize, sf::Color::Black, {statusRight, statusY});
    place(reasonLine, reasonSize, reasonColor, reasonPosition);

    guideBox.setPosition(guidePosition);
    guideBox.setSize(guideSize);
    guideBox.setFillColor(guideFill);
    guideBox.setOutlineColor(sf::Color::White);
    guideBox.setOutlineThickness(guideOutline);
    place(guideTitle, guideTitleSize, sf::Color::White, guideTitlePosition, words.guideTitle);
    guideTitle.setStyle(sf::Text::Bold);
    place(guideKeys, guideLineSize, sf::Color::White, guideKeysPosition, words.guideKeys);
    guideKeys.setStyle(sf::Text::Bold);
    place(guideActions, guideLineSize, sf::Color::White, guideActionsPosition, words.guideActions);
    buildPanel();

    for (std::size_t i = 0; i < challengeLines.size(); ++i) {
        place(challengeLines[i], challengeSize, sf::Color::White,
              i == 0 ? challengeNamePosition : challengeFiguresPosition);
    }
    challengeBoxShape.setPosition(guidePosition);
    challengeBoxShape.setSize(guideSize);
    challengeBoxShape.setFillColor(guideFill);
    challengeBoxShape.setOutlineColor(sf::Color::White);
    challengeBoxShape.setOutlineThickness(guideOutline);
    place(challengeTitle, guideTitleSize, sf::Color::White, guideTitlePosition);
    challengeTitle.setStyle(sf::Text::Bold);
    place(challengeBody, challengeBoxSize, sf::Color::White, challengeBodyPosition);
    place(measure, challengeBoxSize, sf::Color::White, challengeBodyPosition);

    place(counts, statisticsSize, sf::Color::Black, countsPosition);
    place(times, statisticsSize, sf::Color::Black, timesPosition);
    place(trafficLine, statisticsSize, sf::Color::Black, trafficPosition);
    place(chartTitle, statisticsSize, sf::Color::Black, chartTitlePosition, words.chartTitle);
    for (std::size_t i = 0; i < chartLabels.size(); ++i) {
        place(chartLabels[i], chartLabelSize, sf::Color::Black,
              {chartLeft + barPitch * static_cast<float>(labelledBars[i]), chartBase});
    }
    chartAxis.setFillColor(sf::Color::Black);
    chartAxis.setSize(chartAxisSize);
    chartAxis.setPosition({chartLeft, chartBase});
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bars[i].setFillColor(barColor);
        bars[i].setPosition({chartLeft + barPitch * static_cast<float>(i), chartBase});
    }
}

// The operator's panel: a pale box on the control panel's free corner, which
// lets the panel's blue through, and a row over each floor.
void Overlay::buildPanel() {
    panelBox.setPosition(operatorBoxPosition);
    panelBox.setSize(operatorBoxSize);
    panelBox.setFillColor(operatorBoxFill);
    place(panelTitle, operatorBoxTitleSize, sf::Color::Black,
          operatorBoxPosition + sf::Vector2f{operatorBoxPad, 0});
    panelTitle.setStyle(sf::Text::Bold);
    place(panelLines, operatorBoxLineSize, sf::Color::Black,
          operatorBoxPosition + sf::Vector2f{operatorBoxPad, operatorBoxTitleSize + 4.f});
    for (int floor = 0; floor < floorCount; ++floor) {
        const auto at = static_cast<std::size_t>(floor);
        place(floorRows[at], floorRowSize, floorRowColor,
              {floorRowX, static_cast<float>(floorY(floor)) + floorRowDrop});
        floorRowsWanted[at].clear();
    }
    panelWanted.clear();  // measured again with the font
}

void Overlay::refresh(const Model& model, Notice notice, const std::string& why,
                      const OperatorPanel* panel, const ChallengeCard* card) {
    const Clock& clock = model.clock();
    const Traffic& traffic = model.traffic();
    guide = model.guideShown();
    statistics = model.statisticsShown();
    std::string line;
    const auto add = [&line](const std::string& item) {
        line += (line.empty() ? "" : "   ") + item;
    };
    if (notice != Notice::none) {
        add(notice == Notice::diverged ? words.replayDiverged : words.replaying);
    }
    if (clock.paused()) {
        add(words.paused);
    }
    if (clock.speed() != 1) {
        add("x" + std::to_string(clock.speed()));
    }
    if (traffic.level() != Traffic::Level::off) {
        add(words.trafficItem + levelName(traffic.level()));
    }
    if (model.operatorOn()) {
        const std::string label = model.operatorLabel();
        add(label.empty() ? words.operatorOn : words.operatorOn + (": " + label));
    } else if (model.userOperatorFailed()) {
        add(words.operatorFailed);
    }
    status = !line.empty();
    if (status && sfml::string(statusLine.getString()) != line) {
        statusLine.setString(line);
        // Measured only with the font, which SFML 3 needs to measure at all.
        if (fontLoaded) {
            statusLine.setOrigin({sfml::right(statusLine.getLocalBounds()), 0});
        }
    }
    if (statistics) {
        refreshStatistics(traffic, model.statistics(), model.waiting().size(), model.ticks());
    }
    refreshReason(why.empty() ? "" : words.failure + why);
    operatorPanel = model.operatorPanelShown() && !guide && panel != nullptr;
    challenge = card != nullptr;
    topRowShown = !reason && !challenge;
    if (operatorPanel) {
        refreshPanel(*panel);
    }
    challengeBox = challenge && card->boxShown && !guide && !operatorPanel;
    if (challenge) {
        refreshChallenge(*card);
    }
}

namespace {

// The part of a second left over is dropped, and hours do not wrap at 24: 3725 seconds give
// 01:02:05, and 90000 give 25:00:00.
std::string clockOf(std::int64_t tick) {
    const std::int64_t seconds = tick / ticksPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// Floors 2, 5 and 9 give "2, 5, 9"; an empty list gives the word passed for none.
std::string floorsOf(const std::vector<int>& floors, const char* none) {
    std::string text;
    for (const int floor : floors) {
        text += (text.empty() ? "" : ", ") + std::to_string(floor);
    }
    return text.empty() ? none : text;
}

std::string printed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// A floor's row: who waits there, oldest first, with their ages and the walk
// left of those still walking in; and how many riders are bound for it. As
// many of the waiting as fit, then how many more: `listed` of them, or all.
std::string Overlay::floorRow(const OperatorPanel& p, int floor, std::size_t listed) const {
    const Words& w = words;
    std::vector<std::string> items;
    for (const OperatorPanel::Waiter& waiter : p.waiters) {
        if (waiter.floor == floor) {
            std::string item = printed(waiter.age, "%.0fs");
            if (waiter.walk > 0) {
                item += std::string(" ") + w.panelWalking + printed(waiter.walk, "%.1fs");
            }
            items.push_back(std::move(item));
        }
    }
    const auto bound = std::count(p.destinations.begin(), p.destinations.end(), floor);
    std::string riders = bound == 0 ? "" : w.panelHere + std::to_string(bound);
    if (items.empty()) {
        return riders;
    }
    listed = std::min(listed, items.size());
    std::string text = w.panelWaiting + std::to_string(items.size()) + ": ";
    for (std::size_t i = 0; i < listed; ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    if (listed < items.size()) {
        text += (listed == 0 ? "+" : ", +") + std::to_string(items.size() - listed) + w.panelMore;
    }
    return text + (riders.empty() ? "" : "\n" + riders);
}

// The box's lines: off, if so; the calls; the last call; and the last log
// lines that it has room for.
std::vector<std::string> Overlay::panelLinesOf(const OperatorPanel& p) const {
    const Words& w = words;
    std::vector<std::string> lines;
    if (!p.on) {
        lines.emplace_back(w.panelOff);
    }
    lines.push_back(w.panelCalls + std::to_string(p.calls));
    if (p.lastTick >= 0) {
        lines.push_back(w.panelLast + clockOf(p.lastTick));
        lines.push_back("(tick " + std::to_string(p.lastTick) + ")");
        lines.push_back(w.panelStops + floorsOf(p.stops, w.panelNone));
        lines.push_back(w.panelPressed + floorsOf(p.pressed, w.panelNone));
        if (p.wakeTick >= 0) {
            lines.push_back(w.panelWake + clockOf(p.wakeTick));
        }
    }
    if (!p.logged.empty() && lines.size() + 1 < operatorBoxLines) {
        lines.emplace_back(w.panelLog);
        const std::size_t shown = std::min(p.logged.size(), operatorBoxLines - lines.size());
        for (std::size_t i = p.logged.size() - shown; i < p.logged.size(); ++i) {
            lines.push_back(" " + p.logged[i]);
        }
    }
    return lines;
}

// Rewritten, and measured, only when what it shows changed.
void Overlay::refreshPanel(const OperatorPanel& p) {
    const float right = operatorBoxPosition.x + operatorBoxSize.x - operatorBoxPad;
    const std::string title =
        std::string(words.panelTitle) + (p.name.empty() ? std::string(words.builtinName) : p.name);
    const std::vector<std::string> lines = panelLinesOf(p);
    std::string wanted = title;
    for (const std::string& line : lines) {
        wanted += "\n" + line;
    }
    if (wanted != panelWanted) {
        panelWanted = wanted;
        fitTo(panelTitle, title, right, fontLoaded);
        // Each line cut to the box's width, measured where it stands.
        std::string text;
        for (const std::string& line : lines) {
            const std::string before = text.empty() ? "" : text + "\n";
            std::string kept = line;
            panelLines.setString(before + kept);
            while (fontLoaded && !kept.empty() &&
                   sfml::right(panelLines.getGlobalBounds()) > right) {
                kept.pop_back();
                panelLines.setString(before + kept + "..");
            }
            text = sfml::string(panelLines.getString());
        }
    }
    refreshRows(p);
}

// Each floor's row, as many of its waiting as fit left of the shaft.
void Overlay::refreshRows(const OperatorPanel& p) {
    for (int floor = 0; floor < floorCount; ++floor) {
        const auto at = static_cast<std::size_t>(floor);
        std::string all = floorRow(p, floor, p.waiters.size());
        if (all == floorRowsWanted[at]) {
            continue;
        }
        sf::Text& row = floorRows[at];
        row.setString(all);
        for (std::size_t listed = p.waiters.size();
             fontLoaded && listed > 0 && sfml::right(row.getGlobalBounds()) > floorRowRight;) {
            row.setString(floorRow(p, floor, --listed));
        }
        floorRowsWanted[at] = std::move(all);
    }
}

std::string Overlay::floorRowText(int floor) const {
    return operatorPanel ? sfml::string(floorRows.at(static_cast<std::size_t>(floor)).getString())
                         : "";
}

sf::FloatRect Overlay::floorRowBounds(int floor) const {
    return floorRows.at(static_cast<std::size_t>(floor)).getGlobalBounds();
}

namespace {

// `text` in lines of at most `width` characters, broken between words.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // After the last word no space is found; the minimum turns that result into the end of the
        // text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word. At width 10, "one two three" breaks after "two": 3 +
        // 1 + 3 fits, but 7 + 1 + 5 does not. A word longer than the width is not split and runs
        // over on a line of its own.
        if (lineLength > 0 && lineLength + 1 + word.size() > width) {
            out += "\n";
            lineLength = 0;
        } else if (lineLength > 0) {
            out += " ";
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        at = end + 1;
    }
    return out;
}

// A bound as a person writes it: at most two decimals, none that are zeros.
std::string plainNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number = text;
    while (number.back() == '0') {
        number.pop_back();
    }
    if (number.back() == '.') {
        number.pop_back();
    }
    return number;
}

// A time on a clock: m:ss, or h:mm:ss from an hour on; with its tenths of a
// second where asked, else the whole seconds begun.
std::string clockText(double seconds, bool tenths) {
    const long long inTenths =
        tenths ? std::llround(seconds * 10) : 10 * static_cast<long long>(std::floor(seconds));
    std::string clock = clockOfSeconds(inTenths / 10);
    if (tenths) {
        clock += "." + std::to_string(inTenths % 10);
    }
    return clock;
}

// A figure's value beside its goal, rounded as the statistics panel rounds.
std::string valueText(FigureUnit unit, double value) {
    char text[32];
    switch (unit) {
        case FigureUnit::count:
            std::snprintf(text, sizeof text, "%.0f", value);
            return text;
        case FigureUnit::percent:
            std::snprintf(text, sizeof text, "%.1f %%", value);
            return text;
        case FigureUnit::number:
            std::snprintf(text, sizeof text, "%.1f", value);
            return text;
        case FigureUnit::clock:
            return clockText(value, true);
        case FigureUnit::seconds:
            break;
    }
    return secondsText(value, true);
}

// A goal's bound, or a beat's margin, which is a difference: never on a clock.
std::string boundText(FigureUnit unit, double bound, bool margin) {
    switch (unit) {
        case FigureUnit::count:
        case FigureUnit::number:
            return plainNumber(bound);
        case FigureUnit::percent:
            return plainNumber(bound) + " %";
        case FigureUnit::clock:
            if (!margin) {
                return clockText(bound, bound != std::floor(bound));
            }
            break;
        case FigureUnit::seconds:
            break;
    }
    return plainNumber(bound) + " s";
}

// How far a goal was missed: a difference, as its figure is rounded.
std::string missedText(FigureUnit unit, double by) {
    return valueText(unit == FigureUnit::clock ? FigureUnit::seconds : unit, by);
}

std::string starsOf(int stars) {
    return std::string(static_cast<std::size_t>(std::max(stars, 0)), '*');
}

}  // namespace

// Cut at the end, with "..", to the width over the building; measured
// only with the font.
void Overlay::fit(sf::Text& text, const std::string& wanted, bool measured) {
    // A text that was cut never equals what was wanted, so calling this again would repeat the
    // whole cut. The caller therefore remembers the uncut strings and calls only when they change.
    if (sfml::string(text.getString()) == wanted) {
        return;
    }
    text.setString(wanted);
    // One more character goes at each round: "abcdef" becomes "abcde..", then "abcd..". It ends
    // when the text fits or only the dots are left. Without measuring, the text stays whole.
    for (std::size_t kept = wanted.size();
         measured && kept > 0 && sfml::right(text.getLocalBounds()) > reasonWidth;) {
        text.setString(wanted.substr(0, --kept) + "..");
    }
}

// As fit(), to a right edge in the window.
void Overlay::fitTo(sf::Text& text, const std::string& wanted, float right, bool measured) {
    text.setString(wanted);
    for (std::size_t kept = wanted.size();
         measured && kept > 0 && sfml::right(text.getGlobalBounds()) > right;) {
        text.setString(wanted.substr(0, --kept) + "..");
    }
}

const FigureWords* Overlay::figureOf(const ChallengeCard::Goal& g) {
    return figureWordsOf(g.figure);
}

std::string Overlay::figureName(const ChallengeCard::Goal& g) const {
    const FigureWords* f = figureOf(g);
    return f != nullptr ? f->names[static_cast<std::size_t>(words.language)] : g.figure;
}

std::string Overlay::goalText(const ChallengeCard::Goal& g) const {
    const Words& w = words;
    const FigureWords* f = figureOf(g);
    const FigureUnit unit = f != nullptr ? f->unit : FigureUnit::number;
    const std::string name = figureName(g);
    using C = ChallengeCard::Goal::Compare;
    if (g.compare == C::beats) {
        const std::string other = w.operators[std::min(g.against, w.operators.size() - 1)];
        if (g.bound == 0) {
            return name + ": " + w.noWorseThan + " " + other;
        }
        return name + ": " + w.beats + " " + other + " " + w.beatsBy + " " +
               boundText(unit, g.bound, true);
    }
    const char* relation = g.compare == C::atMost    ? w.atMost
                           : g.compare == C::below   ? w.below
                           : g.compare == C::atLeast ? w.atLeast
                                                     : w.above;
    return name + " " + relation + " " + boundText(unit, g.bound, false);
}

std::string Overlay::valueOf(const ChallengeCard::Goal& g) {
    if (!g.known) {
        return "-";
    }
    const FigureWords* f = figureOf(g);
    return valueText(f != nullptr ? f->unit : FigureUnit::number, g.value);
}

// The time it has run, against the tightest time a goal still allows, and
// its duration as the cap where it may end before it. Over, the time it took.
std::string Overlay::challengeClock(const ChallengeCard& card) const {
    const Words& w = words;
    const double ran = secondsOf(card.ticksRun);
    const std::string used = std::string(w.challengeTime) + clockText(ran, false);
    if (card.over) {
        return std::string(w.challengeOver) + "   " + used;
    }
    const ChallengeCard::Goal* next = nullptr;
    int timeBounds = 0;
    using C = ChallengeCard::Goal::Compare;
    for (const ChallengeCard::Goal& g : card.goals) {
        if (g.figure != timeFigureKey || (g.compare != C::atMost && g.compare != C::below)) {
            continue;
        }
        ++timeBounds;
        const bool missed = g.compare == C::atMost ? ran > g.bound : ran >= g.bound;
        if (!missed && (next == nullptr || g.bound < next->bound)) {
            next = &g;
        }
    }
    const std::string cap = clockText(secondsOf(card.capTicks), false);
    if (!card.endsEarly) {
        return used + w.challengeTimeOf + cap;
    }
    std::string clock = used;
    if (next != nullptr) {
        clock += w.challengeTimeOf + clockText(next->bound, next->bound != std::floor(next->bound));
        if (timeBounds > 1) {
            clock += " (" + starsOf(next->stars) + ")";
        }
    }
    return clock + "   " + w.challengeCap + cap;
}

void Overlay::refreshChallenge(const ChallengeCard& card) {
    const Words& w = words;
    const std::string first = w.challenge + card.name + "   " + challengeClock(card);
    // The time is the first line's; the others, each once.
    std::string figures;
    std::vector<std::string> named{timeFigureKey};
    for (const ChallengeCard::Goal& g : card.goals) {
        if (std::find(named.begin(), named.end(), g.figure) == named.end()) {
            named.push_back(g.figure);
            figures += (figures.empty() ? "" : "   ") + figureName(g) + " " + valueOf(g);
        }
    }
    // Cut lines are rewritten only when what they are cut from changed.
    if (first + "\n" + figures != challengeWanted) {
        challengeWanted = first + "\n" + figures;
        challengeLines[0].setString("");
        challengeLines[1].setString("");
        fit(challengeLines[0], first, fontLoaded);
        fit(challengeLines[1], figures, fontLoaded);
    }
    if (!challengeBox) {
        return;
    }
    std::vector<std::string> lines = card.over ? resultLines(card) : goalLines(card);
    const std::string title = !card.over       ? card.name
                              : card.stars > 0 ? w.challengePassed
                                               : w.challengeFailed;
    lines.emplace_back();
    lines.emplace_back(w.challengeHide);
    if (sfml::string(challengeTitle.getString()) != title) {
        challengeTitle.setString(title);
    }
    std::string wanted;
    for (const std::string& line : lines) {
        wanted += line + "\n";
    }
    if (wanted != challengeBodyWanted) {
        challengeBodyWanted = wanted;
        writeBody(lines);
    }
}

// The goals' box: what to do, and the goals by stars.
std::vector<std::string> Overlay::goalLines(const ChallengeCard& card) const {
    std::vector<std::string> lines{wrapped(card.about, 52), "", words.challengeGoals};
    std::transform(
        card.goals.begin(), card.goals.end(), std::back_inserter(lines),
        [this](const ChallengeCard::Goal& g) { return starsOf(g.stars) + "  " + goalText(g); });
    return lines;
}

// The result's box: the stars, who played, the one run the window played
// and the command that judges them all, and each goal met or missed by how much.
std::vector<std::string> Overlay::resultLines(const ChallengeCard& card) const {
    const Words& w = words;
    std::vector<std::string> lines{card.name,
                                   w.challengeStars + std::to_string(card.stars) + w.challengeOf +
                                       std::to_string(card.mostStars) + "   " + w.challengePlayer +
                                       (card.player.empty() ? std::string(w.byHand) : card.player)};
    if (card.bestBefore >= 0) {  // the font has no star of its own: '*' as in the goals
        lines.push_back(card.stars > card.bestBefore
                            ? std::string(w.challengeNewBest)
                            : w.challengeBestSoFar +
                                  std::string(static_cast<std::size_t>(card.bestBefore), '*') +
                                  (card.bestBefore == 0 ? "-" : ""));
    }
    lines.push_back(w.challengeOneRun + std::to_string(card.seed));
    lines.push_back(w.challengeAllRuns +
                    ("(" + std::to_string(card.runs) + "): --batch --challenge ") + card.batchName);
    lines.emplace_back();
    for (const ChallengeCard::Goal& g : card.goals) {
        std::string line = std::string(g.met ? w.challengeMet : w.challengeNotMet) + "  " +
                           goalText(g) + "  (" + valueOf(g);
        if (!g.met && g.missedKnown) {
            const FigureWords* f = figureOf(g);
            line += std::string(", ") + w.challengeMissedBy +
                    missedText(f != nullptr ? f->unit : FigureUnit::number, g.missedBy);
        }
        lines.push_back(line + ")");
    }
    return lines;
}

// The box's lines, each broken to its width; in smaller letters while
// they would run past its bottom (a file may have many goals).
void Overlay::writeBody(const std::vector<std::string>& lines) {
    const float bottom = guidePosition.y + guideSize.y - boxMargin;
    for (unsigned size = challengeBoxSize;; --size) {
        measure.setCharacterSize(size);
        challengeBody.setCharacterSize(size);
        std::string body;
        for (const std::string& line : lines) {
            body += (body.empty() ? "" : "\n") + fitted(line);
        }
        challengeBody.setString(body);
        const sfml::Box shown = sfml::box(challengeBody.getGlobalBounds());
        if (!fontLoaded || size <= smallestBoxSize || shown.top + shown.height <= bottom) {
            return;
        }
    }
}

// A line of the box broken where it would pass the box's right edge, the
// rest indented under it: between its parts (two spaces) where one fits,
// else between words; measured only with the font.
std::string Overlay::fitted(const std::string& line) {
    if (!fontLoaded || line.find('\n') != std::string::npos) {
        return line;
    }
    const float width = guidePosition.x + guideSize.x - challengeBodyPosition.x - boxMargin;
    const auto fits = [this, width](const std::string& text) {
        measure.setString(text);
        return sfml::right(measure.getLocalBounds()) <= width;
    };
    const std::string indent = "     ";
    // Where `rest` is cut at the last `gap` that leaves a head that fits.
    const auto cutAt = [&fits, &indent](const std::string& rest, const char* gap) {
        for (std::size_t cut = rest.rfind(gap); cut != std::string::npos && cut > indent.size();
             cut = rest.rfind(gap, cut - 1)) {
            if (fits(rest.substr(0, cut))) {
                return cut;
            }
        }
        return std::string::npos;
    };
    std::string out;
    std::string rest = line;
    while (!fits(rest)) {
        std::size_t cut = cutAt(rest, "  ");
        cut = cut != std::string::npos ? cut : cutAt(rest, " ");
        const std::size_t next = cut == std::string::npos ? cut : rest.find_first_not_of(' ', cut);
        if (next == std::string::npos) {
            break;  // no break that fits: it stays whole
        }
        out += rest.substr(0, cut);
        out += "\n";
        rest.replace(0, next, indent);
    }
    return out + rest;
}

// Gives the lines as they stand on the screen, cuts included, and the box's text only while the
// box may show. Without a card the two lines keep what was last written.
std::string Overlay::challengeText() const {
    return sfml::string(challengeLines[0].getString()) + "\n" +
           sfml::string(challengeLines[1].getString()) + "\n" +
           (challengeBox ? sfml::string(challengeTitle.getString()) + "\n" +
                               sfml::string(challengeBody.getString())
                         : std::string());
}

// Cut at the end, with "..", to the width over the building.
void Overlay::refreshReason(const std::string& text) {
    // Set before the early return, so that the flag is right even when the text has not changed.
    reason = !text.empty();
    if (text == reasonWanted) {
        return;
    }
    // The uncut text is kept for the comparison, because the line itself may hold a shortened one
    // and would then seem changed at each refresh.
    reasonWanted = text;
    reasonLine.setString(text);
    for (std::size_t kept = text.size();
         fontLoaded && kept > 0 && sfml::right(reasonLine.getLocalBounds()) > reasonWidth;) {
        reasonLine.setString(text.substr(0, --kept) + "..");
    }
}

void Overlay::refreshStatistics(const Traffic& traffic, const Statistics& stats,
                                std::size_t waiting, std::int64_t now) {
    // Before the first delivery there is nothing to average, and all four times show a dash
    // instead of a zero.
    const bool any = stats.delivered() > 0;
    const Words& w = words;
    counts.setString(w.delivered + std::to_string(stats.delivered()) + "\n" + w.waiting +
                     std::to_string(waiting) + "\n" + w.refused +
                     std::to_string(stats.refusedCount()) + "\n" + w.lastFiveMinutes +
                     std::to_string(stats.deliveredLately(now)));
    times.setString(w.meanWait + secondsText(stats.meanWait(), any) + "\n" + w.longestWait +
                    secondsText(stats.longestWait(), any) + "\n" + w.meanRide +
                    secondsText(stats.meanTransit(), any) + "\n" + w.meanToDestination +
                    secondsText(stats.meanToDestination(), any));
    const std::string seed = w.seed + std::to_string(traffic.seed());
    trafficLine.setString(traffic.level() == Traffic::Level::off
                              ? ""
                              : w.trafficLine + levelName(traffic.level()) + ", " + seed);
    // The status line on the same row names the traffic too; where a long
    // seed would run into it, the seed alone is enough, and where even that
    // would (a replay's notice leads the status line), the status line has it.
    if (fontLoaded && status && traffic.level() != Traffic::Level::off) {
        // The status line ends at its fixed right edge, so its left end is that edge less its
        // measured width. This needs the origin refresh() has already set for the current string.
        const float statusLeft = statusRight - sfml::right(statusLine.getLocalBounds());
        const auto meets = [&] {
            return trafficPosition.x + sfml::right(trafficLine.getLocalBounds()) + trafficGap >
                   statusLeft;
        };
        if (meets()) {
            trafficLine.setString(seed);
        }
        // Measured again, because the text may just have been shortened to the seed.
        if (meets()) {
            trafficLine.setString("");
        }
    }

    // The edges in seconds under the first, the middle and the last bar.
    if (stats.chartWidth() != labelledWidth) {
        labelledWidth = stats.chartWidth();
        for (std::size_t i = 0; i < chartLabels.size(); ++i) {
            const int edge = labelledWidth * labelledBars[i];
            chartLabels[i].setString(std::to_string(edge) +
                                     (i + 1 == chartLabels.size() ? "+" : ""));
        }
    }
    // Bars in proportion to the fullest bin.
    const auto bins = stats.chartBars();
    // At least 1, so that a chart with only empty bins gives bars of no height and not a division
    // by zero.
    const std::int64_t fullest =
        std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The fullest bin takes the whole height; with 12 in it, a bin of 3 gets a quarter.
        const float height =
            chartHeight * static_cast<float>(bins[i]) / static_cast<float>(fullest);
        bars[i].setSize({barWidth, height});
        // The origin is the bar's lower edge, which therefore stays on the base line while the bar
        // grows upwards.
        bars[i].setOrigin({0, height});
    }
}

// Returns what refreshStatistics() last wrote, also while the statistics are hidden, when the
// figures may be out of date.
std::string Overlay::statisticsText() const {
    return sfml::string(counts.getString()) + "\n" + sfml::string(times.getString()) + "\n" +
           sfml::string(trafficLine.getString());
}

void Overlay::draw(sf::RenderTarget& target, sf::RenderStates states) const {
    const auto write = [this, &target, &states](const sf::Text& text) {
        if (fontLoaded) {
            target.draw(text, states);
        }
    };
    if (statistics) {
        write(counts);
        write(times);
        write(trafficLine);
        write(chartTitle);
        for (const sf::Text& label : chartLabels) {
            write(label);
        }
        target.draw(chartAxis, states);
        for (const sf::RectangleShape& bar : bars) {
            target.draw(bar, states);
        }
    }
    if (status) {
        write(statusLine);
    }
    if (reason) {
        write(reasonLine);
    }
    if (challenge) {
        if (!reason) {
            write(challengeLines[0]);
        }
        write(challengeLines[1]);
    }
    if (challengeBox) {
        target.draw(challengeBoxShape, states);
        write(challengeTitle);
        write(challengeBody);
    }
    if (operatorPanel) {
        target.draw(panelBox, states);
        write(panelTitle);
        write(panelLines);
        for (int floor = 0; floor < floorCount; ++floor) {
            if (floor != topFloor || topRowShown) {
                write(floorRows[static_cast<std::size_t>(floor)]);
            }
        }
    }
    if (guide) {
        target.draw(guideBox, states);
        write(guideTitle);
        write(guideKeys);
        write(guideActions);
    }
}
