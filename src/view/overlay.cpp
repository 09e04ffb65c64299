// The status line, the key guide and the statistics panel: built once, their
// strings rewritten after each frame step while they are shown, drawn after
// the scene and only while shown, so that the picture without them stays as
// it is.

#include "view/overlay.h"

#include "base/layout.h"
#include "base/ticks.h"
#include "model/model.h"
#include "view/text_style.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace layout;

const sf::Color guideFill{0, 0, 0, 255};          // opaque: no slab shows through its rows
const sf::Color reasonColor{255, 120, 120, 255};  // on the building's black
const sf::Color barColor{0, 70, 140, 255};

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

std::string Overlay::levelName(Traffic::Level level) const {
    return words.levels[static_cast<std::size_t>(level)];
}

Overlay::Overlay(const sf::Font& font, const Words& words) : font(font), words(words) {}

void Overlay::build(bool loaded) {
    fontLoaded = loaded;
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
    // The operator's panel stands where the guide does, which hides it.
    panelBox.setPosition(guidePosition);
    panelBox.setSize(boxSize);
    panelBox.setFillColor(guideFill);
    panelBox.setOutlineColor(sf::Color::White);
    panelBox.setOutlineThickness(guideOutline);
    place(panelTitle, guideTitleSize, sf::Color::White, guideTitlePosition);
    panelTitle.setStyle(sf::Text::Bold);
    place(panelLines, guideLineSize, sf::Color::White, guideKeysPosition);

    for (std::size_t i = 0; i < challengeLines.size(); ++i) {
        place(challengeLines[i], challengeSize, sf::Color::White,
              i == 0 ? challengeNamePosition : challengeFiguresPosition);
    }
    challengeBoxShape.setPosition(guidePosition);
    challengeBoxShape.setSize(boxSize);
    challengeBoxShape.setFillColor(guideFill);
    challengeBoxShape.setOutlineColor(sf::Color::White);
    challengeBoxShape.setOutlineThickness(guideOutline);
    place(challengeTitle, guideTitleSize, sf::Color::White, guideTitlePosition);
    challengeTitle.setStyle(sf::Text::Bold);
    place(challengeBody, challengeBoxSize, sf::Color::White, challengeBodyPosition);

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
    if (operatorPanel) {
        refreshPanel(*panel);
    }
    challenge = card != nullptr;
    challengeBox = challenge && card->boxShown && !guide && !operatorPanel;
    if (challenge) {
        refreshChallenge(*card);
    }
}

namespace {

std::string clockOf(std::int64_t tick) {
    const std::int64_t seconds = tick / ticksPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string floorsOf(const std::vector<int>& floors, const char* none) {
    std::string text;
    for (const int floor : floors) {
        text += (text.empty() ? "" : ", ") + std::to_string(floor);
    }
    return text.empty() ? none : text;
}

}  // namespace

// Rewritten only when what it shows changed.
void Overlay::refreshPanel(const OperatorPanel& p) {
    const Words& w = words;
    const std::string title =
        std::string(w.panelTitle) + (p.name.empty() ? std::string(w.builtinName) : p.name);
    std::string lines = w.panelCalls + std::to_string(p.calls);
    if (p.lastTick >= 0) {
        char floor[16];
        std::snprintf(floor, sizeof floor, "%.2f", p.carFloor);
        lines += std::string("\n") + w.panelLast + clockOf(p.lastTick) + " (tick " +
                 std::to_string(p.lastTick) + ")";
        lines += std::string("\n") + w.panelCar + floor + ", " + w.panelWaiting +
                 std::to_string(p.waiting) + ", " + w.panelRiding + std::to_string(p.riding);
        lines += std::string("\n") + w.panelStops + floorsOf(p.stops, w.panelNone);
        lines += std::string("\n") + w.panelPressed + floorsOf(p.pressed, w.panelNone);
        if (p.wakeTick >= 0) {
            lines += std::string("\n") + w.panelWake + clockOf(p.wakeTick);
        }
    }
    if (!p.logged.empty()) {
        lines += std::string("\n") + w.panelLog;
        const std::size_t shown = std::min<std::size_t>(p.logged.size(), 4);
        for (std::size_t i = p.logged.size() - shown; i < p.logged.size(); ++i) {
            std::string line = p.logged[i];
            if (line.size() > 40) {
                line.replace(38, std::string::npos, "..");
            }
            lines += "\n  " + line;
        }
    }
    if (sfml::string(panelTitle.getString()) != title) {
        panelTitle.setString(title);
    }
    if (sfml::string(panelLines.getString()) != lines) {
        panelLines.setString(lines);
    }
}

namespace {

std::string figureText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// `text` in lines of at most `width` characters, broken between words.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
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

}  // namespace

// Cut at the end, with "..", to the width over the building; measured
// only with the font.
void Overlay::fit(sf::Text& text, const std::string& wanted, bool measured) {
    if (sfml::string(text.getString()) == wanted) {
        return;
    }
    text.setString(wanted);
    for (std::size_t kept = wanted.size();
         measured && kept > 0 && sfml::right(text.getLocalBounds()) > reasonWidth;) {
        text.setString(wanted.substr(0, --kept) + "..");
    }
}

void Overlay::refreshChallenge(const ChallengeCard& card) {
    const Words& w = words;
    std::string first = w.challenge + card.name + "   ";
    first += card.over ? w.challengeOver : w.challengeLeft + clockOf(card.ticksLeft);
    std::string figures;
    std::vector<std::string> named;
    for (const ChallengeCard::Goal& g : card.goals) {
        if (std::find(named.begin(), named.end(), g.figure) == named.end()) {
            named.push_back(g.figure);
            figures += (figures.empty() ? "" : "   ") + g.figure + " " +
                       (g.known ? figureText(g.value) : "-");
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
    std::string title = card.name;
    std::string body;
    if (!card.over) {
        body = wrapped(card.about, 52) + "\n\n" + w.challengeGoals;
        for (const ChallengeCard::Goal& g : card.goals) {
            body += "\n" + std::string(static_cast<std::size_t>(g.stars), '*') + "  " + g.text;
        }
    } else {
        title = card.stars > 0 ? w.challengePassed : w.challengeFailed;
        body = card.name + "\n" + w.challengeStars + std::to_string(card.stars) + w.challengeOf +
               std::to_string(card.mostStars) + "   " + w.challengePlayer +
               (card.player.empty() ? std::string(w.byHand) : card.player) + "\n";
        if (card.bestBefore >= 0) {  // the font has no star of its own: '*' as in the goals
            body += (card.stars > card.bestBefore
                         ? std::string(w.challengeNewBest)
                         : w.challengeBestSoFar +
                               std::string(static_cast<std::size_t>(card.bestBefore), '*') +
                               (card.bestBefore == 0 ? "-" : "")) +
                    "\n";
        }
        for (const ChallengeCard::Goal& g : card.goals) {
            body += "\n" + std::string(g.met ? w.challengeMet : w.challengeNotMet) + "  " + g.text +
                    "  (" + (g.known ? figureText(g.value) : "-");
            if (!g.met && g.missedKnown) {
                body += std::string(", ") + w.challengeMissedBy + figureText(g.missedBy);
            }
            body += ")";
        }
    }
    body += std::string("\n\n") + w.challengeHide;
    if (sfml::string(challengeTitle.getString()) != title) {
        challengeTitle.setString(title);
    }
    if (sfml::string(challengeBody.getString()) != body) {
        challengeBody.setString(body);
    }
}

std::string Overlay::challengeText() const {
    return sfml::string(challengeLines[0].getString()) + "\n" +
           sfml::string(challengeLines[1].getString()) + "\n" +
           (challengeBox ? sfml::string(challengeTitle.getString()) + "\n" +
                               sfml::string(challengeBody.getString())
                         : std::string());
}

// Cut at the end, with "..", to the width over the building.
void Overlay::refreshReason(const std::string& text) {
    reason = !text.empty();
    if (text == reasonWanted) {
        return;
    }
    reasonWanted = text;
    reasonLine.setString(text);
    for (std::size_t kept = text.size();
         fontLoaded && kept > 0 && sfml::right(reasonLine.getLocalBounds()) > reasonWidth;) {
        reasonLine.setString(text.substr(0, --kept) + "..");
    }
}

void Overlay::refreshStatistics(const Traffic& traffic, const Statistics& stats,
                                std::size_t waiting, std::int64_t now) {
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
        const float statusLeft = statusRight - sfml::right(statusLine.getLocalBounds());
        const auto meets = [&] {
            return trafficPosition.x + sfml::right(trafficLine.getLocalBounds()) + trafficGap >
                   statusLeft;
        };
        if (meets()) {
            trafficLine.setString(seed);
        }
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
    const std::int64_t fullest =
        std::max<std::int64_t>(1, *std::max_element(bins.begin(), bins.end()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const float height =
            chartHeight * static_cast<float>(bins[i]) / static_cast<float>(fullest);
        bars[i].setSize({barWidth, height});
        bars[i].setOrigin({0, height});
    }
}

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
    }
    if (guide) {
        target.draw(guideBox, states);
        write(guideTitle);
        write(guideKeys);
        write(guideActions);
    }
}
