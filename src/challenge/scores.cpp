/*
 * Keeps the best stars of each player on each challenge in a text file of tab-separated lines,
 * with a map in memory as the working copy. Loading fills the map and brings older challenge keys
 * up to date; lookups read the map alone, and a better score changes it and then writes the whole
 * file again. An empty path means that nothing is saved: loading clears the path when the file can
 * be neither read nor moved aside, and recording then does nothing and reports success.
 */
#include "challenge/scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "challenge/challenge.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace fs = std::filesystem;

namespace challenge {

namespace {

// The first line must match this exactly, and record writes it back. With a changed text, files
// already saved would be taken for damaged ones.
constexpr const char* header = "# elevator challenge scores, version 1";
// Bounds what a wrong file can make the reader hold: a line of 600 characters is read, one of 601
// refuses the file.
constexpr std::size_t longestScoreLine = 600;
constexpr int mostLines = 100000;

// A field may hold anything but the tab and the line end that part them.
std::string field(const std::string& text) {
    // Saving and looking up both go through here, so a name with a tab in it still finds its
    // score. Names that differ only in these characters share one.
    std::string clean = text;
    std::replace_if(
        clean.begin(), clean.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; },
        ' ');
    return clean;
}

// Reads "CHALLENGE\tPLAYER\tSTARS" lines under the header; nothing, and the
// line that is not one in `bad`, for a file that is not one of scores.
std::optional<std::map<std::pair<std::string, std::string>, int>> parse(std::FILE* file, int& bad) {
    std::map<std::pair<std::string, std::string>, int> all;
    std::string line;
    int number = 0;
    int ch = 0;
    while (ch != EOF) {
        line.clear();
        while ((ch = std::fgetc(file)) != EOF && ch != '\n' && line.size() <= longestScoreLine) {
            line.push_back(static_cast<char>(ch));
        }
        // A line end at the end of the file starts no further line, while a last line without one
        // is still read below.
        if (ch == EOF && line.empty()) {
            break;
        }
        // Set before the checks, so that each refusal leaves its own line's number behind; success
        // puts it back to 0.
        bad = ++number;
        if (line.size() > longestScoreLine || number > mostLines) {
            return std::nullopt;
        }
        if (number == 1) {
            if (line != header) {
                return std::nullopt;
            }
            continue;
        }
        const std::size_t first = line.find('\t');
        // Without a first tab the search must not go on, as npos + 1 wraps to 0 and would search
        // from the start.
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // Exactly one digit may follow the second tab. In "lunch", "builtin" and "2" the tabs are
        // at 5 and 13, and the size must be 15. Zero is refused, as record keeps only what beats a
        // best of at least 0.
        if (second == std::string::npos || line.size() != second + 2 || line[second + 1] < '1' ||
            line[second + 1] > '3') {
            return std::nullopt;
        }
        all[{line.substr(0, first), line.substr(first + 1, second - first - 1)}] =
            line[second + 1] - '0';
    }
    bad = 0;
    // A file of no lines lacks even the heading and is refused; the heading alone is a good file
    // without scores.
    return number == 0 ? std::nullopt : std::make_optional(all);
}

}  // namespace

std::string scoresPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute path counts; an empty or relative one falls through to the home directory.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/elevator/scores";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/elevator/scores";
    }
    return "";
}

Scores Scores::load(const std::string& path, std::string& told) {
    Scores scores;
    scores.path = path;
    std::error_code missing;
    // A missing file is no error: the path stays set, so that the first score recorded creates it.
    if (path.empty() || !fs::exists(path, missing)) {
        return scores;
    }
    std::string error;
    const files::File file(files::openRegularFile(path, "a scores file", error));
    int bad = 0;
    const auto fromFile = file ? parse(file.get(), bad) : std::nullopt;
    if (fromFile) {
        // Kept under a shipped one's path before: under its name now, the
        // best of the two where both are.
        for (const auto& [key, most] : *fromFile) {
            // A new entry starts at 0, so the larger always wins: 2 under the old path and 3 under
            // the name leave 3.
            int& kept = scores.stars[{keyNow(key.first), key.second}];
            kept = std::max(kept, most);
        }
        return scores;
    }
    if (!file) {
        told = error + "; the scores are not kept this time";
        // Without a path record writes nothing, which leaves the unreadable file as it is.
        scores.path.clear();
        return scores;
    }
    // Kept aside, not lost: the user may want what it held.
    // A name of its own, so that one damaged before is not written over.
    std::string aside = path + ".damaged";
    std::error_code taken;
    for (int n = 1; fs::exists(aside, taken) && n <= 1000; ++n) {
        aside = path + ".damaged." + std::to_string(n);
    }
    std::error_code moved;
    fs::rename(path, aside, moved);
    const std::string where = path + ":" + std::to_string(std::max(bad, 1)) + ": ";
    if (moved) {
        told = where + "not a scores file, and it cannot be moved aside (" + moved.message() +
               "); the scores are not kept this time";
        // The file is still in its place, so saving is turned off to keep record from replacing
        // it.
        scores.path.clear();
    } else {
        told = where + "not a scores file; kept aside as " + aside + ", and a new one begun";
    }
    return scores;
}

int Scores::best(const std::string& challenge, const std::string& player) const {
    const auto found = stars.find({field(challenge), field(player)});
    return found == stars.end() ? 0 : found->second;
}

std::map<std::string, int> Scores::of(const std::string& challenge) const {
    std::map<std::string, int> players;
    for (const auto& [key, most] : stars) {
        if (key.first == field(challenge)) {
            players[key.second] = most;
        }
    }
    return players;
}

bool Scores::record(const std::string& challenge, const std::string& player, int won,
                    std::string& error) {
    // True also when there was nothing to save or no place for it; false is kept for a failed
    // write.
    if (path.empty() || won <= best(challenge, player)) {
        return true;
    }
    // The map changes before the disk does, so best gives the new score even when the write fails.
    stars[{field(challenge), field(player)}] = won;
    std::error_code made;
    fs::create_directories(fs::path(path).parent_path(), made);
    if (made) {
        error = fs::path(path).parent_path().string() + ": " + made.message();
        return false;
    }
    std::string text;
    for (const auto& [key, most] : stars) {
        text += key.first + "\t" + key.second + "\t" + std::to_string(most) + "\n";
    }
    std::optional<files::OutputFile> file =
        files::OutputFile::open(path, std::string(header) + "\n", error);
    return file && file->finish(text, error);
}

}  // namespace challenge
