/*
 * Reads a challenge, a text of KEY: VALUE lines, and judges the figures of runs against its goals.
 * The text goes line by line through a Reader, whose helpers return an empty string for success or
 * the reason for refusal; parse puts the path and line number before that reason and stops at the
 * first one. Only a complete text has its passenger list or profile loaded. For the result, the
 * runs are first reduced to one value per figure, which is then held against each goal to give the
 * stars. The other functions find the shipped challenges and operators on disk and give challenges
 * their keys.
 */
#include "challenge/challenge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <tuple>

#include "base/duration.h"
#include "base/nearest.h"
#include "base/number.h"
#include "base/shipped.h"
#include "base/terminal.h"
#include "files/input_file.h"
#include "files/passenger_files.h"
#include "files/profile_file.h"

namespace fs = std::filesystem;

namespace challenge {

namespace {

// A challenge is a few dozen lines; these keep a wrong file from costing anything.
constexpr std::size_t longestFile = std::size_t{64} * 1024;
constexpr std::size_t longestLine = 1000;
constexpr std::size_t mostGoals = 100;

// The order must be that of Baseline's values: readBeat casts a keyword's place here to a
// Baseline, and keywordOf goes back the same way.
constexpr auto baselineKeywords = tableOf<baselineCount, const char*>({"builtin", "nearest"});

// What a goal's checks need to know of a figure. As it stands by default it means that there is no
// such figure; `percent` caps the bounds a goal may ask for, and `better` gives the side on which
// a baseline is beaten.
struct FigureKind {
    bool found = false;
    bool percent = false;
    report::FigureDescription::Better better = report::FigureDescription::Better::neither;
};

// The time figure is answered here, before the search of the report's own table, so that goals can
// name it like the others.
FigureKind kindOf(const std::string& key) {
    if (key == timeFigure) {
        return {true, false, report::FigureDescription::Better::lower};
    }
    const auto& all = report::figureDescriptions();
    const auto* found = std::find_if(
        all.begin(), all.end(), [&](const report::FigureDescription& d) { return key == d.key; });
    return found == all.end() ? FigureKind{} : FigureKind{true, found->percent, found->better};
}

std::string figureList() {
    std::string list;
    for (const report::FigureDescription& d : report::figureDescriptions()) {
        list += std::string(d.key) + ", ";
    }
    return list + timeFigure;
}

std::string trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The whole text must be the number, so "5s" and an empty text are refused. from_chars also
// accepts "inf" and "nan", which the last test turns away, and it reads a decimal point whatever
// the locale.
std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> all;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        // After the last word find_first_of gives npos, which the minimum turns into the end of
        // the text.
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        all.push_back(text.substr(at, end - at));
        at = end;
    }
    return all;
}

// "FIGURE beats builtin|nearest by MARGIN", or why it is none.
std::string readBeat(const std::vector<std::string>& w, const FigureKind& kind, Goal& goal) {
    // The caller has already matched w[1] with "beats". The size is tested first, since w[3] and
    // the words after it exist only then.
    if (w.size() != 5 || w[3] != "by") {
        return "not FIGURE beats builtin|nearest by MARGIN: " + goal.text;
    }
    const auto* found = std::find_if(baselineKeywords.begin(), baselineKeywords.end(),
                                     [&](const char* k) { return w[2] == k; });
    if (found == baselineKeywords.end()) {
        return "no operator " + w[2] + " to beat; builtin or nearest";
    }
    const std::optional<double> margin = number(w[4]);
    // A margin of 0 is allowed and asks only to do as well as the baseline, as judge counts
    // equality as met.
    if (!margin || *margin < 0) {
        return "the margin " + w[4] + " is not a number from 0";
    }
    if (kind.better == report::FigureDescription::Better::neither) {
        return "no operator does better on " + goal.figure + ": the traffic alone decides it";
    }
    goal.compare = Goal::Compare::beats;
    goal.baseline = static_cast<Baseline>(found - baselineKeywords.begin());
    goal.value = *margin;
    return "";
}

// A goal's line, or why it is none.
std::string readGoal(const std::string& text, Goal& goal) {
    const std::vector<std::string> w = words(text);
    if (w.empty()) {
        return "a goal names a figure: FIGURE <= VALUE, or FIGURE beats builtin|nearest by MARGIN";
    }
    goal.figure = w[0];
    const FigureKind kind = kindOf(goal.figure);
    if (!kind.found) {
        return "no figure " + goal.figure + "; the figures are " + figureList();
    }
    // Set before readBeat is called, whose message quotes it. A goal left half filled by a refusal
    // does no harm to the challenge, as Reader::goal keeps it only when the reason is empty.
    goal.text = text;
    if (w.size() >= 2 && w[1] == "beats") {
        return readBeat(w, kind, goal);
    }
    static const std::pair<const char*, Goal::Compare> compares[] = {{"<=", Goal::Compare::atMost},
                                                                     {"<", Goal::Compare::below},
                                                                     {">=", Goal::Compare::atLeast},
                                                                     {">", Goal::Compare::above}};
    // Whole words are compared, so "<" cannot be taken for "<=" whatever the order of the table,
    // and the sign must stand apart from the number: "<=5" matches none.
    const auto* found = w.size() >= 2 ? std::find_if(std::begin(compares), std::end(compares),
                                                     [&](const auto& c) { return w[1] == c.first; })
                                      : std::end(compares);
    if (found == std::end(compares)) {
        return "not FIGURE <=, <, >= or > VALUE: " + text;
    }
    if (w.size() != 3) {
        return "a goal's bound is one number: " + text;
    }
    const std::optional<double> value = number(w[2]);
    if (!value) {
        return w[2] + " is not a number";
    }
    goal.compare = found->second;
    goal.value = *value;
    // Every figure is at least 0, and a share at most 100 %.
    const double high = kind.percent ? 100 : HUGE_VAL;
    // The edges differ by comparison: "<= 0" stands but "< 0" is refused, and for a share ">= 100"
    // stands but "> 100" is refused. With no upper end the last two tests cannot hold, as number()
    // lets only finite values through.
    const bool never = (goal.compare == Goal::Compare::atMost && goal.value < 0) ||
                       (goal.compare == Goal::Compare::below && goal.value <= 0) ||
                       (goal.compare == Goal::Compare::atLeast && goal.value > high) ||
                       (goal.compare == Goal::Compare::above && goal.value >= high);
    if (never) {
        return "no run can meet " + text + ": " + goal.figure +
               (kind.percent ? " is from 0 to 100" : " is never below 0");
    }
    return "";
}

// The traffic line: a pattern and, if given, its rate.
std::string readTraffic(const std::string& text, Options& options) {
    const std::vector<std::string> w = words(text);
    const std::optional<Traffic::Level> level = w.empty() ? std::nullopt : Traffic::named(w[0]);
    if (!level || w.size() > 2) {
        std::string patterns;
        for (const Traffic::Description& d : Traffic::levels()) {
            patterns += std::string(patterns.empty() ? "" : ", ") + d.keyword;
        }
        return "not PATTERN [RATE], PATTERN one of " + patterns + ": " + text;
    }
    options.traffic = *level;
    // Without a second word the options keep the rate they came with.
    if (w.size() == 2) {
        const std::optional<std::int64_t> rate = wholeNumber(w[1], 1, 100000);
        if (!rate) {
            return "the rate " + w[1] +
                   " is not a whole number of passengers per 5 minutes from 1 "
                   "to 100000";
        }
        options.rate = static_cast<int>(*rate);
    }
    return "";
}

// "builtin 2, nearest 1": the stars each shipped operator was measured to score.
std::string readMeasured(const std::string& text, std::map<std::string, int>& measured) {
    std::size_t at = 0;
    // The test is <= so that a comma at the very end is refused: for "builtin 2," the second turn
    // starts at 10, the text's size, and finds no words. Without that comma, `at` ends one past
    // the size and the loop stops. An operator named twice keeps its last stars.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::vector<std::string> w = words(text.substr(at, end - at));
        const bool known =
            w.size() == 2 && std::any_of(baselineKeywords.begin(), baselineKeywords.end(),
                                         [&](const char* k) { return w[0] == k; });
        const std::optional<std::int64_t> stars = known ? wholeNumber(w[1], 0, 3) : std::nullopt;
        if (!stars) {
            return "not OPERATOR STARS, ... with builtin or nearest and 0 to 3 stars: " + text;
        }
        measured[w[0]] = static_cast<int>(*stars);
        at = end + 1;
    }
    return "";
}

// Takes the lines of one challenge in turn, then says in complete() whether anything is lacking.
// It keeps references to the path and the challenge, so both must outlive it. `seen` holds the
// keys that may come once; goals are not among them and are counted in the challenge itself.
class Reader {
  public:
    Reader(const std::string& path, Challenge& into) : path(path), c(into) {}

    // Why the line is not one of a challenge, or empty.
    std::string line(int lineNumber, const std::string& raw) {
        // A # starts a comment wherever it stands, inside a value too. Without one, find gives
        // npos and substr takes the whole line.
        const std::string text = trim(raw.substr(0, raw.find('#')));
        if (text.empty()) {
            return "";
        }
        // Only the first colon splits the line, so a value may hold more of them.
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            return "not KEY: VALUE: " + text;
        }
        const std::string key = trim(std::string_view(text).substr(0, colon));
        const std::string value = trim(std::string_view(text).substr(colon + 1));
        if (value.empty()) {
            return key + " has no value";
        }
        // Goal keys are tried before the check for repeats, since a star may have several goals,
        // each on a line of its own.
        for (int stars = 1; stars <= 3; ++stars) {
            if (key == goalKeys[stars - 1]) {
                return goal(lineNumber, stars, value);
            }
        }
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            return key + " is given twice";
        }
        seen.push_back(key);
        return setting(key, value);
    }

    // What a whole file must have, and why it lacks it.
    std::string complete() const {
        const auto has = [this](const char* key) {
            return std::find(seen.begin(), seen.end(), key) != seen.end();
        };
        for (const char* key : {"name", "about", "duration"}) {
            if (!has(key)) {
                return std::string("no ") + key + ": line";
            }
        }
        // The three answers add up as 0 or 1 each, so both none and more than one are refused.
        if (has("traffic") + has("profile") + has("arrivals") != 1) {
            return "one of traffic:, profile: or arrivals: says who comes";
        }
        // Stars may not skip a step: a file with goal: and three stars: lines but none for two
        // stars is refused. judge relies on this, since a star without goals counts there as met
        // and would be given for nothing.
        for (int stars = 1; stars <= 3; ++stars) {
            const bool any = std::any_of(c.goals.begin(), c.goals.end(),
                                         [stars](const Goal& g) { return g.stars == stars; });
            if (!any && std::any_of(c.goals.begin(), c.goals.end(),
                                    [stars](const Goal& g) { return g.stars > stars; })) {
                return std::string("no ") + goalKeys[stars - 1] + ": line below the stars above it";
            }
            if (!any && stars == 1) {
                return "no goal: line";
            }
        }
        return "";
    }

  private:
    static constexpr const char* goalKeys[3] = {"goal", "two stars", "three stars"};

    std::string goal(int lineNumber, int stars, const std::string& value) {
        if (c.goals.size() >= mostGoals) {
            return "more than " + std::to_string(mostGoals) + " goals";
        }
        Goal g;
        g.line = lineNumber;
        g.stars = stars;
        std::string why = readGoal(value, g);
        if (why.empty()) {
            c.goals.push_back(g);
        }
        return why;
    }

    // A relative name is taken from the challenge's own directory, not from the one the program
    // was started in: "day.txt" named in "sets/a.challenge" is "sets/day.txt".
    std::string beside(const std::string& file) const {
        const fs::path named(file);
        return named.is_absolute() ? file : (fs::path(path).parent_path() / named).string();
    }

    // Handles the keys whose values are texts, files or durations and passes the others to count,
    // which also has the answer for a key that nobody knows.
    std::string setting(const std::string& key, const std::string& value) {
        if (key == "name" || key == "about") {
            (key == "name" ? c.name : c.about) = value;
            return "";
        }
        if (key == "traffic") {
            return readTraffic(value, c.options);
        }
        if (key == "profile" || key == "arrivals") {
            (key == "profile" ? c.profileFile : c.arrivalsFile) = beside(value);
            return "";
        }
        if (key == "duration") {
            const std::optional<std::int64_t> ticks = parseDuration(value);
            if (!ticks || *ticks <= 0 || *ticks > 24 * ticksPerHour) {
                return "not a duration from 1 tick to 24h: " + value + " (say 10m, 1h, 90s)";
            }
            c.durationTicks = *ticks;
            return "";
        }
        return count(key, value);
    }

    // The settings that are a number, or near one.
    std::string count(const std::string& key, const std::string& value) {
        if (key == "until") {
            const std::vector<std::string> w = words(value);
            const std::optional<std::int64_t> delivered =
                w.size() == 2 && w[1] == "delivered" ? wholeNumber(w[0], 1, 1000000) : std::nullopt;
            if (!delivered) {
                return "not N delivered, N from 1 to 1000000: " + value;
            }
            c.untilDelivered = *delivered;
            return "";
        }
        if (key == "runs") {
            const std::optional<std::int64_t> runs = wholeNumber(value, 1, 1000);
            if (!runs) {
                return "runs is not a whole number from 1 to 1000: " + value;
            }
            c.runs = static_cast<int>(*runs);
            return "";
        }
        if (key == "seed") {
            // The top leaves room for the seeds of later runs, each one above the last. With the
            // highest seed, 4294966295, and the most runs, 1000, the last run has 4294967294,
            // which still fits 32 bits.
            const std::optional<std::int64_t> seed = wholeNumber(value, 0, 4294967295LL - 1000);
            if (!seed) {
                return "seed is not a whole number from 0 to 4294966295: " + value;
            }
            c.options.seed = static_cast<std::uint32_t>(*seed);
            return "";
        }
        if (key == "level") {
            const std::optional<std::int64_t> level = wholeNumber(value, 1, 5);
            if (!level) {
                return "level is a whole number from 1 (gentle) to 5 (hard): " + value;
            }
            c.level = static_cast<int>(*level);
            return "";
        }
        if (key == "measured") {
            return readMeasured(value, c.measured);
        }
        if (key == "operator") {
            if (value != "on" && value != "off") {
                return "operator is on or off, the automatic operator at the start: " + value;
            }
            c.options.operatorOn = value == "on";
            return "";
        }
        return "no key " + key +
               "; the keys are name, about, traffic, profile, arrivals, duration, until, runs, "
               "seed, operator, level, measured, goal, two stars, three stars";
    }

    const std::string& path;
    Challenge& c;
    std::vector<std::string> seen;
};

// The challenge's passenger list or profile, read into its options.
bool readFiles(Challenge& c, std::string& error) {
    if (!c.arrivalsFile.empty()) {
        auto arrivals = files::readArrivals(c.arrivalsFile, error);
        if (!arrivals) {
            return false;
        }
        c.options.arrivals = std::make_shared<const std::vector<Arrival>>(std::move(*arrivals));
    }
    if (!c.profileFile.empty()) {
        auto profile = files::readProfile(c.profileFile, error);
        if (!profile) {
            return false;
        }
        c.options.profile = std::make_shared<const std::vector<TrafficPeriod>>(std::move(*profile));
    }
    return true;
}

}  // namespace

const char* keywordOf(Baseline baseline) {
    return baselineKeywords[static_cast<std::size_t>(baseline)];
}

// Gives 0 without goals. judge awards no star above this number, so a challenge with only goal:
// lines is worth one star.
int Challenge::mostStars() const {
    const auto most = std::max_element(
        goals.begin(), goals.end(), [](const Goal& a, const Goal& b) { return a.stars < b.stars; });
    return most == goals.end() ? 0 : most->stars;
}

// True when some goal is set against this baseline, whose figures judge then looks up in `theirs`.
bool Challenge::needs(Baseline baseline) const {
    return std::any_of(goals.begin(), goals.end(), [baseline](const Goal& g) {
        return g.compare == Goal::Compare::beats && g.baseline == baseline;
    });
}

// Looks at the names of the files, not at the lists loaded from them, so the answer is the same
// for a challenge parsed without its files.
bool Challenge::byHandOnly() const {
    return options.traffic == Traffic::Level::off && arrivalsFile.empty() && profileFile.empty();
}

bool isFigure(const std::string& key) {
    return kindOf(key).found;
}

// A shipped challenge is known by its bare name, so its key does not depend on where the program
// is installed; another is known by its full path. weakly_canonical folds "..", follows links and
// accepts a path that does not exist, so different spellings of one file share a key. If it fails,
// the path stands as given.
std::string keyOf(const std::string& path) {
    std::error_code failed;
    const fs::path whole = fs::weakly_canonical(path, failed);
    if (failed) {
        return path;
    }
    const std::string directory = shippedDirectory();
    std::error_code elsewhere;
    // The shipped directory's name ends in a slash, which parent_path takes off; otherwise it
    // would not equal the parent of a file in it.
    const fs::path shippedHere =
        directory.empty() ? fs::path()
                          : fs::weakly_canonical(fs::path(directory).parent_path(), elsewhere);
    if (!directory.empty() && !elsewhere && whole.extension() == ".challenge" &&
        whole.parent_path() == shippedHere) {
        return whole.stem().string();
    }
    return whole.string();
}

namespace {

// The text of a regular file of at most a challenge's size, or nothing.
std::optional<std::string> smallText(const fs::path& path) {
    std::error_code failed;
    // Tested before opening, as fopen on a pipe could wait for a writer.
    if (!fs::is_regular_file(path, failed)) {
        return std::nullopt;
    }
    const files::File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    // Room for one byte more than the limit: a file of exactly the limit fills all but the last
    // place, while a longer one fills it and is refused.
    std::string text(longestFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    return std::ferror(file.get()) != 0 || text.size() > longestFile ? std::nullopt
                                                                     : std::make_optional(text);
}

}  // namespace

// Turns a kept key that is a full path into the bare name, when a challenge of that file name is
// shipped here and the kept path is either gone or holds the same text. This covers a key made
// from a copy in another place. A bare name is no absolute path and comes back unchanged, as does
// a path to a file whose text differs.
std::string keyNow(const std::string& kept) {
    const fs::path path(kept);
    const std::string directory = shippedDirectory();
    if (directory.empty() || !path.is_absolute() || path.extension() != ".challenge" ||
        path.parent_path().filename() != "challenges") {
        return kept;
    }
    const fs::path ours = fs::path(directory) / path.filename();
    const std::optional<std::string> shippedText = smallText(ours);
    if (!shippedText) {
        return kept;
    }
    std::error_code failed;
    // A failed look, say for lack of permission, does not count as gone.
    const bool gone = !fs::exists(path, failed) && !failed;
    // The shipped text is known to be there, so a file that cannot be read, or is too long,
    // compares as different and the key stays as kept.
    return gone || smallText(path) == shippedText ? path.stem().string() : kept;
}

std::optional<Challenge> parse(const std::string& text, const std::string& path, std::string& error,
                               bool withFiles) {
    Challenge c;
    c.file = path;
    c.key = keyOf(path);
    c.text = text;
    // The operator is on unless an operator: line turns it off.
    c.options.operatorOn = true;
    Reader reader(path, c);
    int number = 0;
    // A last line without a line end is read too, and a line end at the very end adds no empty
    // line: "a\nb\n" has two lines.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // a CRLF line end's, as an editor elsewhere writes it
        }
        // Blank and comment lines are counted as well, so the number is the one an editor shows.
        const std::string where = path + ":" + std::to_string(++number) + ": ";
        if (line.size() > longestLine) {
            error = where + "a line longer than " + std::to_string(longestLine) + " characters";
            return std::nullopt;
        }
        if (std::any_of(line.begin(), line.end(), [](char ch) {
                const auto byte = static_cast<unsigned char>(ch);
                // The byte is made unsigned first, since char may be signed and bytes from 0x80 up
                // would then be below 0x20. Those bytes pass, so names and descriptions may be in
                // UTF-8.
                return (byte < 0x20 && ch != '\t' && ch != '\r') || byte == 0x7f;
            })) {
            error = where + "not text: a control character";
            return std::nullopt;
        }
        const std::string why = reader.line(number, line);
        if (!why.empty()) {
            error = where + why;
            return std::nullopt;
        }
    }
    const std::string missing = reader.complete();
    if (!missing.empty()) {
        error = path + ":" + std::to_string(std::max(number, 1)) + ": " + missing;
        return std::nullopt;
    }
    // The files come last, so a mistake in the text is told before any of them is opened. Without
    // them the challenge has only their names.
    if (withFiles && !readFiles(c, error)) {
        return std::nullopt;
    }
    return c;
}

std::optional<Challenge> read(const std::string& path, std::string& error) {
    const files::File file(files::openRegularFile(path, "a challenge", error));
    if (!file) {
        std::error_code ignored;
        const std::string shippedHere = shippedDirectory();
        // Only a path that begins with the shipped directory and does not exist gets this message;
        // for the others the one from opening the file stands.
        if (!fs::exists(path, ignored) && !shippedHere.empty() && path.rfind(shippedHere, 0) == 0) {
            // A name given for a shipped one: the nearest of theirs, for a typo.
            std::vector<std::string> names;
            for (fs::directory_iterator it(shippedHere, ignored), end; !ignored && it != end;
                 it.increment(ignored)) {
                if (it->path().extension() == ".challenge") {
                    names.push_back(it->path().stem().string());
                }
            }
            // The order of a directory's entries is not specified; sorted, the names reach
            // nearestWord in the same order on every system.
            std::sort(names.begin(), names.end());
            const std::string name = fs::path(path).stem().string();
            const std::string near = nearestWord(name, names);
            error = name + ": no shipped challenge of that name; " +
                    (near.empty() ? "" : "did you mean " + near + "? ") +
                    "--challenge list shows them";
        }
        return std::nullopt;
    }
    std::string text(longestFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    if (std::ferror(file.get()) != 0) {
        error = path + ": cannot read the challenge";
        return std::nullopt;
    }
    if (text.size() > longestFile) {
        // The line in which the limit is passed: the line ends among the bytes read, and one more.
        const auto lines = std::count(text.begin(), text.end(), '\n');
        error = path + ":" + std::to_string(lines + 1) + ": longer than " +
                std::to_string(longestFile / 1024) + " KiB";
        return std::nullopt;
    }
    return parse(text, path, error, true);
}

namespace {

bool holdsChallenges(const fs::path& directory) {  // and the operators beside them
    std::error_code ignored;
    return fs::is_directory(directory / "challenges", ignored);
}

}  // namespace

// Empty when no place holds the challenges. Otherwise the name ends in a slash, and resolve adds a
// file's name straight to it.
std::string shippedDirectory() {
    const std::string place = shippedPlace(holdsChallenges);
    return place.empty() ? "" : place + "challenges/";
}

std::vector<Shipped> shipped() {
    std::vector<Shipped> all;
    const std::string directory = shippedDirectory();
    std::error_code failed;
    // The iterator needs some path to be built, so "." stands in for a missing directory; the
    // loop's first test keeps it from being listed.
    for (fs::directory_iterator it(directory.empty() ? "." : directory, failed), end;
         !directory.empty() && !failed && it != end; it.increment(failed)) {
        const fs::path p = it->path();
        if (p.extension() == ".challenge") {
            all.push_back({p.stem().string(), p.string(), ""});
        }
    }
    for (Shipped& s : all) {
        std::string error;
        // Each one is read in full, its files included. One that fails stays in the list with the
        // reason in place of its description, and its level of 0, below the 1 to 5 a file can
        // give, sorts it to the front.
        const std::optional<Challenge> c = read(s.path, error);
        s.about = c ? c->about : error;
        s.level = c ? c->level : 0;
    }
    std::sort(all.begin(), all.end(), [](const Shipped& a, const Shipped& b) {
        return std::tie(a.level, a.name) < std::tie(b.level, b.name);
    });
    return all;
}

std::string shippedScript(const std::string& name) {
    const std::string directory = shippedDirectory();
    if (directory.empty()) {
        return "";
    }
    // The operators' directory lies beside that of the challenges; lexically_normal folds
    // "challenges/../operators" into "operators" without a look at the disk.
    const fs::path script =
        (fs::path(directory) / ".." / "operators" / (name + ".lua")).lexically_normal();
    std::error_code ignored;
    return fs::is_regular_file(script, ignored) ? script.string() : "";
}

// A script's file name wins over the switch, so "builtin" and "none" are told apart only when no
// script is given.
std::string playerOf(bool operatorOn, const std::string& script) {
    if (!script.empty()) {
        return fs::path(script).filename().string();
    }
    return operatorOn ? "builtin" : "none";
}

std::string standing(int won, int bestBefore) {
    // Equalling the best is no new best: 2 stars after 2 gives "best so far: **".
    if (won > bestBefore) {
        return "new best";
    }
    return "best so far: " +
           (bestBefore > 0 ? std::string(static_cast<std::size_t>(bestBefore), '*') : "none");
}

std::string resolve(const std::string& nameOrFile) {
    // A slash or a dot marks a file, so "a.challenge" is looked for where it is named and "a"
    // among the shipped ones.
    if (nameOrFile.find_first_of("/.") != std::string::npos) {
        return nameOrFile;
    }
    const std::string directory = shippedDirectory();
    return (directory.empty() ? "challenges/" : directory) + nameOrFile + ".challenge";
}

// Brings the runs down to one value per figure. The spread has its entries in the order of the
// descriptions, so one index serves both.
Figures figuresOf(const std::vector<report::RunFigures>& runs, const std::vector<double>& seconds) {
    Figures figures;
    const auto spread = report::summarise(runs);
    for (std::size_t i = 0; i < report::figureCount; ++i) {
        const report::FigureDescription& d = report::figureDescriptions()[i];
        using Across = report::FigureDescription::Across;
        // Some figures stand for the extreme over the runs: with maxima of 40, 55 and 90, a
        // `largest` figure is 90, not their mean.
        figures[d.key] = d.across == Across::largest    ? spread[i].max
                         : d.across == Across::smallest ? spread[i].min
                                                        : spread[i].mean;
    }
    // Without times there is no mean, and the division by a size of 0 is avoided.
    figures[timeFigure] = seconds.empty() ? report::none
                                          : std::accumulate(seconds.begin(), seconds.end(), 0.0) /
                                                static_cast<double>(seconds.size());
    return figures;
}

Result judge(const Challenge& challenge, const Figures& ours,
             const std::map<Baseline, Figures>& theirs) {
    Result result;
    // Indexed by stars, with place 0 unused. Each starts as met and is lost for good with the
    // first unmet goal of that star.
    std::array<bool, 4> allMet{true, true, true, true};
    for (const Goal& g : challenge.goals) {
        GoalResult r;
        // Points into the challenge, which must therefore outlive the result and keep its goals
        // unchanged.
        r.goal = &g;
        const auto value = ours.find(g.figure);
        r.value = value == ours.end() ? report::none : value->second;
        if (g.compare == Goal::Compare::beats) {
            const auto base = theirs.find(g.baseline);
            const double their = base == theirs.end() || base->second.count(g.figure) == 0
                                     ? report::none
                                     : base->second.at(g.figure);
            const bool higher =
                kindOf(g.figure).better == report::FigureDescription::Better::higher;
            // The margin moves the target to the better side. Against a baseline of 30 with a
            // margin of 5, a figure where lower is better must reach 25 or less, and one where
            // higher is better 35 or more.
            r.target = higher ? their + g.value : their - g.value;
            r.met = report::known(r.value) && report::known(r.target) &&
                    (higher ? r.value >= r.target : r.value <= r.target);
        } else {
            r.target = g.value;
            switch (g.compare) {
                case Goal::Compare::atMost:
                    r.met = r.value <= r.target;
                    break;
                case Goal::Compare::below:
                    r.met = r.value < r.target;
                    break;
                case Goal::Compare::atLeast:
                    r.met = r.value >= r.target;
                    break;
                // This is `above`; `beats` has been dealt with before the switch.
                default:
                    r.met = r.value > r.target;
                    break;
            }
        }
        if (r.met) {
            r.missedBy = 0;
        } else if (report::known(r.value) && report::known(r.target)) {
            // The distance is in the figure's own unit and may be 0 for an unmet goal: a value of
            // 25 misses "< 25" by 0. `met` alone says whether the goal was reached.
            r.missedBy = std::fabs(r.value - r.target);
        } else {
            r.missedBy = report::none;
        }
        allMet[static_cast<std::size_t>(g.stars)] =
            allMet[static_cast<std::size_t>(g.stars)] && r.met;
        result.goals.push_back(r);
    }
    // Stars are won in order and the count stops at the first one not met: with the goals of one
    // and three stars met but not those of two, the result is 1.
    for (int stars = 1; stars <= challenge.mostStars() && allMet[static_cast<std::size_t>(stars)];
         ++stars) {
        result.stars = stars;
    }
    return result;
}

}  // namespace challenge
