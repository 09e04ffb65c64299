#pragma once

#include <map>
#include <string>
#include <utility>

// The best stars each player has had on each challenge, kept in the user's
// state directory between sessions. Never needed to run: a file that cannot
// be read or written is told and the challenge goes on.
namespace challenge {

// $XDG_STATE_HOME/elevator/scores, or ~/.local/state/elevator/scores; ""
// when neither is set.
std::string scoresPath();

class Scores {
  public:
    // The scores at `path`; none for a missing file. A file that is not one
    // of scores is moved aside to PATH.damaged (or .damaged.N), never written over, and
    // `told` says so.
    static Scores load(const std::string& path, std::string& told);

    // Whether stars won are kept: false without a place for the file, or
    // with one that cannot be read.
    bool keeps() const { return !path.empty(); }
    int best(const std::string& challenge, const std::string& player) const;
    // Every player's best on `challenge`, by player.
    std::map<std::string, int> of(const std::string& challenge) const;
    // Keeps `stars` when better than the best so far, writing the file
    // whole beside its place and renaming it over it; false and why when
    // it cannot be written.
    bool record(const std::string& challenge, const std::string& player, int won,
                std::string& error);

  private:
    std::string path;
    std::map<std::pair<std::string, std::string>, int> stars;
};

}  // namespace challenge
