// A challenge's result in the report's three forms.

#include <algorithm>
#include <cstdio>

#include "base/csv.h"
#include "base/json_writer.h"
#include "base/terminal.h"
#include "challenge/challenge.h"

namespace challenge {

namespace {

// A figure with two decimals, so 2.5 reads "2.50", and a dash for one that report::known turns
// down.
std::string fixed(double value) {
    if (!report::known(value)) {
        return "-";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// One asterisk a star, with a dash for zero so that the column is not left blank. The count must
// not be negative, as the cast would turn it into a huge length.
std::string starsText(int stars) {
    return stars == 0 ? "-" : std::string(static_cast<std::size_t>(stars), '*');
}

// "yes", or "no, by 2.50" (or "no" when there is nothing to measure it by).
std::string metText(const GoalResult& r) {
    if (r.met) {
        return "yes";
    }
    return report::known(r.missedBy) ? "no, by " + fixed(r.missedBy) : "no";
}

// With a number of deliveries to reach, the duration is only the upper limit: 50 deliveries within
// 8 hours read "until 50 delivered, at most 480.0 min". The cast is there because %lld takes a
// long long, which std::int64_t need not be.
std::string playingText(const Challenge& c) {
    char text[160];
    const double minutes = secondsOf(c.durationTicks) / 60;
    if (c.untilDelivered > 0) {
        std::snprintf(text, sizeof text, "until %lld delivered, at most %.1f min",
                      static_cast<long long>(c.untilDelivered), minutes);
    } else {
        std::snprintf(text, sizeof text, "%.1f min", minutes);
    }
    return text;
}

std::string table(const Challenge& c, const std::string& player, const Result& result) {
    // The file's and the script's names as the terminal may take them; the
    // file's own texts hold no control character.
    std::string out = "Challenge: " + c.name + " (" + printable(c.file) + ")\n";
    out += "  " + c.about + "\n";
    out += "Played by " + printable(player) + ": " + std::to_string(c.runs) + " run" +
           (c.runs == 1 ? "" : "s") + " from seed " + std::to_string(c.options.seed) + ", " +
           playingText(c) + " each\n\n";
    // The widths 5, 40, 10 and 10 of this heading come again in the rows below, the 40 as the
    // padding of the goal, so they have to change together.
    char line[512];
    std::snprintf(line, sizeof line, "  %-5s %-40s %10s %10s  %s\n", "stars", "goal", "figure",
                  "target", "met");
    out += line;
    for (const GoalResult& r : result.goals) {
        // A goal's text may be as long as its line: it is written whole.
        std::string goal = r.goal->text;
        // This only ever pads: a goal of 12 characters gets 28 spaces, while one of 60 stays whole
        // and pushes the rest of its row to the right.
        goal.resize(std::max<std::size_t>(goal.size(), 40), ' ');
        // The row is made in two pieces with the goal added between them, since a long goal
        // formatted into `line` would be cut at its 512 bytes.
        std::snprintf(line, sizeof line, "  %-5s ", starsText(r.goal->stars).c_str());
        out += line + goal;
        std::snprintf(line, sizeof line, " %10s %10s  %s\n", fixed(r.value).c_str(),
                      fixed(r.target).c_str(), metText(r).c_str());
        out += line;
    }
    out += "\n";
    // One star is enough to pass, so "Passed: 1 of 3 stars" is a usual ending.
    out += result.passed() ? "Passed: " : "Failed: ";
    out += std::to_string(result.stars) + " of " + std::to_string(c.mostStars()) + " stars\n";
    return out;
}

// One row a goal, with the columns of the whole result repeated on each so that a row can be read
// alone. A result without goals gives the heading only.
std::string csv(const Challenge& c, const std::string& player, const Result& result) {
    std::string out =
        "challenge,player,runs,seed,stars,most_stars,passed,goal_stars,goal,figure,value,"
        "target,met,missed_by\n";
    for (const GoalResult& r : result.goals) {
        // The order here must follow the heading's fourteen columns. An unknown figure leaves its
        // field empty, not the dash of the table, so that the column holds nothing but numbers.
        out += csvField(c.name) + "," + csvField(player) + "," + std::to_string(c.runs) + "," +
               std::to_string(c.options.seed) + "," + std::to_string(result.stars) + "," +
               std::to_string(c.mostStars()) + "," + (result.passed() ? "1" : "0") + "," +
               std::to_string(r.goal->stars) + "," + csvField(r.goal->text) + "," + r.goal->figure +
               "," + (report::known(r.value) ? fixed(r.value) : "") + "," +
               (report::known(r.target) ? fixed(r.target) : "") + "," + (r.met ? "1" : "0") + "," +
               (report::known(r.missedBy) ? fixed(r.missedBy) : "") + "\n";
    }
    return out;
}

std::string json(const Challenge& c, const std::string& player, const Result& result) {
    // The writer is driven in document order: a key comes before its value, and each open needs
    // its close with the matching bracket.
    Json j;
    j.open('{');
    j.key("challenge").open('{');
    j.key("name").string(c.name);
    j.key("file").string(c.file);
    j.key("about").string(c.about);
    j.close('}');
    j.key("player").string(player);
    j.key("runs").integer(c.runs);
    j.key("seed").integer(c.options.seed);
    j.key("stars").integer(result.stars);
    j.key("most_stars").integer(c.mostStars());
    j.key("passed").boolean(result.passed());
    j.key("goals").open('[');
    for (const GoalResult& r : result.goals) {
        j.open('{');
        j.key("line").integer(r.goal->line);
        j.key("stars").integer(r.goal->stars);
        j.key("goal").string(r.goal->text);
        j.key("figure").string(r.goal->figure);
        // The value, the target and the distance missed go to the writer unrounded, so they can
        // show more digits than the two decimals of the other forms.
        j.key("value").number(r.value);
        j.key("target").number(r.target);
        j.key("met").boolean(r.met);
        j.key("missed_by").number(r.missedBy);
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return j.take() + "\n";
}

}  // namespace

std::string format(report::Format form, const Challenge& challenge, const std::string& player,
                   const Result& result) {
    // There is no default label, so a compiler that warns about switches can point out a form
    // added to the enum. The table leaves the switch for the return below, which also gives every
    // path a value.
    switch (form) {
        case report::Format::csv:
            return csv(challenge, player, result);
        case report::Format::json:
            return json(challenge, player, result);
        case report::Format::table:
            break;
    }
    return table(challenge, player, result);
}

}  // namespace challenge
