#pragma once

#include <SFML/Graphics.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "statistics.h"
#include "traffic.h"

class Model;

// What the program shows beyond its panel, each only while it is wanted: a
// status line at the bottom of the panel (paused, speed, traffic, operator),
// the key guide over the building, and the statistics in the panel's free
// strip below the riders' caption. Hidden, it draws nothing at all.
class Overlay {
  public:
    // Builds every drawable once, in the program's font.
    void build(const sf::Font& font);

    // Rewrites what is shown from the state after a frame step.
    void refresh(const Model& model);

    void draw(sf::RenderTarget& target) const;

    bool statusShown() const { return status; }
    std::string statusText() const { return statusLine.getString(); }
    // What the statistics panel says, its lines in reading order.
    std::string statisticsText() const;
    bool guideShown() const { return guide; }
    bool statisticsShown() const { return statistics; }

  private:
    void refreshStatistics(const Traffic& traffic, const Statistics& stats, std::size_t waiting,
                           std::int64_t now);

    bool status = false;
    bool guide = false;
    bool statistics = false;

    sf::Text statusLine;

    sf::RectangleShape guideBox;
    sf::Text guideTitle;
    sf::Text guideKeys;
    sf::Text guideActions;

    sf::Text counts;
    sf::Text times;
    sf::Text trafficLine;
    sf::Text chartTitle;
    std::array<sf::Text, 3> chartLabels;  // under the first, the middle and the last bar
    int labelledWidth = 0;                // the chart width the labels name
    sf::RectangleShape chartAxis;
    std::array<sf::RectangleShape, Statistics::binCount> bars;
};
