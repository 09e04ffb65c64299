#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/named.h"
#include "input/input.h"
#include "model/model.h"
#include "recording/recording.h"
#include "recording/replay.h"
#include "script/script_operator.h"
#include "view/view.h"
#include "window/challenge_play.h"

// What a window session is asked for: its options, and the files named.
struct Session {
    Options options;
    files::Named files;
    Language language = Language::pl;  // the window's texts
    std::string challenge;             // a challenge to play, by name or file
};

// Opens the window for `session` and runs it; the exit status. A file that
// cannot be read or written is named before the window opens; without a
// display it says so and touches no file.
int runWindow(Session session);

// The program in its window: the input, the model and the view. Each frame
// the loop calls draw() and then pollEvents(), one frame step: the input is
// read once, the model steps, and the view takes over what it shows.
class Elevator {
  public:
    explicit Elevator(Input& input, const Options& options = {}, Language language = Language::pl);
    Elevator(const Elevator&) = delete;
    Elevator& operator=(const Elevator&) = delete;

    // The application's loop: a frame drawn, then a frame step, until the
    // window closes; returns the exit status.
    int run();

    bool running() const;
    void draw();
    void pollEvents();

    // Writes every frame step to `to` from now on.
    void record(recording::Writer& to);
    // Plays `recording` frame for frame instead of the user's pointer and
    // keys (the close button still ends it); when it ends, the user's input
    // takes over. `name` is the file's, for messages.
    void play(const recording::Recording& recording, std::string name);
    // Writes the end line of a recording.
    void finish();
    // The operator is the script in `path` from now on, reloaded from it on
    // R. One that fails to load or to run switches the operator off, says
    // why on stderr and on the status line, and the session runs on.
    void useScript(std::string path);
    // Plays `played` from the first frame step on: it must come before it.
    // A replayed session's challenge keeps no stars.
    void playChallenge(challenge::Challenge played);
    const ChallengePlay* challengePlayed() const { return challenge.get(); }
    // Every call of the operator's script from now on is written to `sink`,
    // which outlives the window.
    void traceTo(script::TraceSink* sink) { trace = sink; }
    // 0, or 3 once a replay diverged from its recording.
    int exitStatus() const { return status; }
    // The simulation, for those that read it when the session ends.
    const Model& simulation() const { return model; }
    // Hands every passenger's road to `observer` too; it outlives the window.
    void observe(PassengerObserver* observer) { model.observe(observer); }

  private:
    friend struct ElevatorProbe;  // the tests' window into the state

    Input& input;
    Model model;
    View view;
    std::int64_t steps = 0;  // frame steps run
    recording::Writer* writer = nullptr;
    std::optional<recording::Replay> replaying;
    int status = 0;
    std::string scriptPath;
    std::string replayName;
    std::unique_ptr<script::Operator> script;
    script::TraceSink* trace = nullptr;
    bool scriptFailureSaid = false;
    std::string reason;  // why the operator's script failed, on the screen
    std::unique_ptr<ChallengePlay> challenge;
    // The wall time a step's ticks may take with a script of the user's: a
    // step of eight ticks whose calls take long ends early, so that Escape
    // and the close button are read a few times a second.
    struct Pace final : TickGate {
        static constexpr std::chrono::milliseconds longest{100};
        std::chrono::steady_clock::time_point started;
        bool more() override;
    };
    Pace pace;
    void stepModel(FrameInput& frame, bool played);
    void loadScript();
    void afterReplayedStep(bool userQuits);
    void afterScriptsStep();
    void tellPrinted(const std::vector<std::string>& lines) const;
    OperatorPanel operatorPanel() const;
    static std::string screenReason(const std::string& error, const std::string& name);
};
