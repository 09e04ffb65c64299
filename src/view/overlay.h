#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/layout.h"
#include "base/sfml.h"
#include "model/statistics.h"
#include "model/traffic.h"

#include "view/words.h"

class Model;

// The program's own word that leads the status line, if any.
enum class Notice : std::uint8_t { none, replaying, diverged };

// What the operator's panel (D) shows of the operator: its name (empty for
// the built-in one), whether it is on, its calls, and the last: when, what
// it was handed (each waiting passenger's floor, age and walk left, each
// rider's destination, the stop list), what it pressed, when it asked to be
// called again; and the last lines the script logged.
struct OperatorPanel {
    std::string name;
    bool on = true;
    std::int64_t calls = 0;
    std::int64_t lastTick = -1;
    std::vector<int> stops;
    struct Waiter {
        int floor = 0;
        double age = 0;   // seconds since it appeared
        double walk = 0;  // seconds of walk left to the shaft
    };
    std::vector<Waiter> waiters;  // oldest first
    std::vector<int> destinations;
    std::vector<int> pressed;
    std::int64_t wakeTick = -1;
    std::vector<std::string> logged;
};

// A challenge as the window shows it: its name, its clock and the figures
// its goals count over the building, as they go; a box of its text and
// goals while the game waits for the user's first click or key, and of its
// result once it is over, until the next.
struct ChallengeCard {
    std::string name;
    std::string about;
    std::int64_t ticksRun = 0;  // its clock
    std::int64_t capTicks = 0;  // its duration
    bool endsEarly = false;     // at a number delivered, the duration only its cap
    std::uint32_t seed = 0;     // the window's one run's
    int runs = 0;               // a batch's
    std::string batchName;      // what --batch --challenge takes for it
    bool over = false;
    bool boxShown = false;
    struct Goal {
        int stars = 1;
        std::string figure;  // the report's key, or "time_s"
        enum class Compare : std::uint8_t { atMost, below, atLeast, above, beats };
        Compare compare = Compare::atMost;
        double bound = 0;         // or a beat's margin
        std::size_t against = 0;  // for a beat: 0 the built-in operator, 1 nearest.lua
        double value = 0;
        bool known = false;  // a value to show yet
        bool met = false;
        double missedBy = 0;
        bool missedKnown = false;
    };
    std::vector<Goal> goals;
    int stars = 0;  // once over
    int mostStars = 0;
    std::string player;   // "" for a hand's
    int bestBefore = -1;  // once over, the player's best before it; -1 when no stars are kept
};

// What the program shows beyond its panel, each only while it is wanted: a
// status line at the bottom of the panel (paused, speed, traffic, operator),
// the key guide over the building, and the statistics in the panel's free
// strip below the riders' caption. Hidden, it draws nothing at all.
class Overlay : public sf::Drawable {
  public:
    // Its texts are written in `font`, which the program may still be
    // loading, in the words of `words`.
    Overlay(const sf::Font& font, const Words& words);

    // Builds every drawable once; without the font, its texts stay blank.
    void build(bool fontLoaded);

    // Rewrites what is shown from the state after a frame step; `notice`
    // leads the status line (a replay, or one that diverged); `why`, when not
    // empty, is why the operator's script failed, shown over the building.
    void refresh(const Model& model, Notice notice = Notice::none, const std::string& why = "",
                 const OperatorPanel* panel = nullptr, const ChallengeCard* card = nullptr);

    bool statusShown() const { return status; }
    std::string statusText() const { return sfml::string(statusLine.getString()); }
    bool reasonShown() const { return reason; }
    std::string reasonText() const { return sfml::string(reasonLine.getString()); }
    // What the statistics panel says, its lines in reading order.
    std::string statisticsText() const;
    bool guideShown() const { return guide; }
    bool panelShown() const { return operatorPanel; }
    std::string panelText() const { return sfml::string(panelLines.getString()); }
    // The operator's panel's row over `floor` ("" while it shows none), and
    // where its box and that row stand.
    std::string floorRowText(int floor) const;
    sf::FloatRect floorRowBounds(int floor) const;
    sf::FloatRect panelBounds() const { return panelBox.getGlobalBounds(); }
    sf::FloatRect panelLinesBounds() const { return panelLines.getGlobalBounds(); }
    bool challengeShown() const { return challenge; }
    bool challengeBoxShown() const { return challengeBox; }
    // The lines over the building, then the box's title and lines.
    std::string challengeText() const;
    bool statisticsShown() const { return statistics; }
    // Where the status line and the statistics' traffic line stand, on the same row.
    sf::FloatRect statusBounds() const { return statusLine.getGlobalBounds(); }
    sf::FloatRect trafficBounds() const { return trafficLine.getGlobalBounds(); }

  private:
    friend struct ElevatorProbe;  // the tests' window into what it writes

    void draw(sf::RenderTarget& target, sf::RenderStates states) const override;
    void refreshStatistics(const Traffic& traffic, const Statistics& stats, std::size_t waiting,
                           std::int64_t now);
    void refreshReason(const std::string& text);
    void buildPanel();
    void refreshPanel(const OperatorPanel& panel);
    std::vector<std::string> panelLinesOf(const OperatorPanel& panel) const;
    void refreshRows(const OperatorPanel& panel);
    void refreshChallenge(const ChallengeCard& card);
    static const FigureWords* figureOf(const ChallengeCard::Goal& g);
    std::string figureName(const ChallengeCard::Goal& g) const;
    std::string goalText(const ChallengeCard::Goal& g) const;
    static std::string valueOf(const ChallengeCard::Goal& g);
    std::string challengeClock(const ChallengeCard& card) const;
    std::string fitted(const std::string& line);
    void writeBody(const std::vector<std::string>& lines);
    std::vector<std::string> goalLines(const ChallengeCard& card) const;
    std::vector<std::string> resultLines(const ChallengeCard& card) const;
    static void fit(sf::Text& text, const std::string& wanted, bool measured);
    static void fitTo(sf::Text& text, const std::string& wanted, float right, bool measured);
    std::string floorRow(const OperatorPanel& panel, int floor, std::size_t listed) const;
    std::string levelName(Traffic::Level level) const;

    const sf::Font& font;
    const Words& words;
    bool fontLoaded = false;
    bool status = false;
    bool guide = false;
    bool statistics = false;
    bool reason = false;
    bool operatorPanel = false;
    bool challenge = false;
    bool challengeBox = false;

    sf::Text statusLine = sfml::text(font);
    sf::Text reasonLine = sfml::text(font);
    std::string reasonWanted;  // as asked, before it was cut to fit

    sf::RectangleShape guideBox;
    sf::Text guideTitle = sfml::text(font);
    sf::Text guideKeys = sfml::text(font);
    sf::Text guideActions = sfml::text(font);

    sf::RectangleShape panelBox;
    sf::Text panelTitle = sfml::text(font);
    sf::Text panelLines = sfml::text(font);
    std::array<sf::Text, layout::floorCount> floorRows = sfml::texts<layout::floorCount>(font);
    std::array<std::string, layout::floorCount> floorRowsWanted;  // before they were cut to fit
    std::string panelWanted;  // its title and lines before they were cut to fit
    bool topRowShown = true;  // the top floor's, where a challenge or a failure write otherwise

    std::array<sf::Text, 2> challengeLines = sfml::texts<2>(font);
    std::string challengeWanted;  // the lines as asked, before they were cut to fit
    sf::RectangleShape challengeBoxShape;
    sf::Text challengeTitle = sfml::text(font);
    sf::Text challengeBody = sfml::text(font);
    std::string challengeBodyWanted;      // its lines as asked, before they were broken to fit
    sf::Text measure = sfml::text(font);  // a line of the box, measured before it is written

    sf::Text counts = sfml::text(font);
    sf::Text times = sfml::text(font);
    sf::Text trafficLine = sfml::text(font);
    sf::Text chartTitle = sfml::text(font);
    std::array<sf::Text, 3> chartLabels =
        sfml::texts<3>(font);  // under the first, the middle and the last bar
    int labelledWidth = 0;     // the chart width the labels name
    sf::RectangleShape chartAxis;
    std::array<sf::RectangleShape, Statistics::binCount> bars;
};
