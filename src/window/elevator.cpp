#include "window/elevator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/terminal.h"
#include "base/version.h"
#include "files/output_file.h"
#include "files/passenger_files.h"
#include "files/traffic_files.h"
#include "script/trace.h"
#include "script/watchdog.h"
#include "view/display.h"

bool Elevator::Pace::more() {
    return std::chrono::steady_clock::now() - started < longest;
}

namespace {

// Set by SIGINT or SIGTERM: the window closes as if its close button was
// pressed, so that the session's files are complete when it ends.
volatile std::sig_atomic_t closeSignalled = 0;

extern "C" void askToClose(int /*signal*/) {
    closeSignalled = 1;
}

}  // namespace

Elevator::Elevator(Input& input, const Options& options, Language language)
    : input(input), model(options), view(model, language) {
    input.attach(view.window());
    view.update(model);  // what the options switched on shows from the first frame
}

int Elevator::run() {
    while (running()) {
        draw();
        pollEvents();
    }
    finish();
    return exitStatus();
}

bool Elevator::running() const {
    return view.window().isOpen();
}

void Elevator::draw() {
    view.drawScene(model);
    // Waits as needed to hold the frame-rate limit, which paces the whole loop.
    view.window().display();
}

// The model does not stop short when asked to quit: the rest of the step
// runs, and the loop ends at its next test, before anything more is drawn.
void Elevator::pollEvents() {
    FrameInput live = readFrame(input);
    if (closeSignalled != 0) {
        live.event = FrameInput::Event::closed;  // recorded as the close it acts as
    }
    FrameInput frame = live;
    const bool played = replaying && !replaying->done();
    // The user ends a replay as a session: the close button, or Escape held.
    const bool userQuits = live.event == FrameInput::Event::closed || (live.focus && live.escape);
    if (played) {
        frame = replaying->next();
        if (userQuits) {
            frame.event = FrameInput::Event::closed;
        }
    }
    // R is the script operator's key; without a script it is any other key,
    // and a recording keeps it so.
    if (!script && frame.key == Key::r) {
        frame.key = Key::other;
    }
    if (challenge) {
        frame = challenge->before(frame, model.clock().paused());
    }
    stepModel(frame, played);
    ++steps;
    if (played) {
        afterReplayedStep(userQuits);
    }
    if (writer) {
        writer->step(steps, frame, model);
    }
    if (script && frame.event == FrameInput::Event::key && frame.key == Key::r) {
        loadScript();
    }
    afterScriptsStep();
    if (challenge) {
        std::string operating;  // the script at work, if one is
        if (played && replaying) {
            operating = replaying->scriptName();
        } else if (script && model.operatorOn()) {
            operating = scriptPath;
        }
        if (const auto said = challenge->after(model, operating)) {
            tell(*said);
        }
    }
    if (model.quitRequested() && view.window().isOpen()) {
        view.window().close();
    }
    const Notice notice = status == diverged                ? Notice::diverged
                          : replaying && !replaying->done() ? Notice::replaying
                                                            : Notice::none;
    const ChallengeCard* card = challenge ? &challenge->card() : nullptr;
    if (model.operatorPanelShown()) {
        const OperatorPanel panel = operatorPanel();
        view.update(model, notice, reason, &panel, card);
    } else {
        view.update(model, notice, reason, nullptr, card);
    }
}

// A step of the user's script is cut short once its ticks have taken long,
// so that the window reads its user's keys often enough; the recording
// keeps the ticks it ran. A replay runs what it recorded.
void Elevator::stepModel(FrameInput& frame, bool played) {
    if (!script || played) {
        model.step(frame);
        return;
    }
    pace.started = std::chrono::steady_clock::now();
    const int ran = model.step(frame, &pace);
    if (model.lastStepCutShort()) {
        frame.tickLimit = ran;
    }
}

void Elevator::playChallenge(challenge::Challenge played) {
    challenge = std::make_unique<ChallengePlay>(std::move(played), replaying.has_value());
    model.observe(&challenge->observer());
    view.update(model, Notice::none, reason, nullptr, &challenge->card());
}

// On a divergence the replay stops where it is: the status line says so,
// the user's input takes over, and the program ends with status 3. A step
// the user ended is the user's, not the recording's.
void Elevator::afterReplayedStep(bool userQuits) {
    if (!replaying) {
        return;
    }
    if (const auto said = userQuits ? std::nullopt : replaying->check(model)) {
        tell(*said);
    }
    if (const auto said = replaying->operate(model)) {
        tell(*said);  // the session's script failed there, as it did then
        reason = screenReason(*said, replaying->scriptName());
    }
    tellPrinted(replaying->takePrinted());
    status = replaying->diverged() ? diverged : status;
    // The recorded session's own close or Escape ends the recording, not
    // the window: the user looks at where it ended, and takes over.
    if (model.quitRequested() && !userQuits) {
        model.cancelQuit();
    }
}

// What the user's script printed, and its failure, once on stderr; the
// reason on the screen until R reloads it or A switches it on again.
void Elevator::afterScriptsStep() {
    if (script) {
        tellPrinted(script->takePrinted());
        if (model.userOperatorFailed() && !scriptFailureSaid) {
            tell(script->error());
            scriptFailureSaid = true;
        }
    }
    if (!model.userOperatorFailed()) {
        reason.clear();
    } else if (reason.empty() && script) {
        reason = screenReason(script->error(), scriptPath);
    }
}

// What a script printed, each line naming the script.
void Elevator::tellPrinted(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) {
        tellAsIs(script::scriptLabel(scriptPath.empty() ? replayName : scriptPath) + ": " + line);
    }
}

// A script's failure as the screen has room for it, after the window's word
// for it: "FILE:LINE: reason", the file without its directory, and without
// the run's seed and time, which stderr has.
std::string Elevator::screenReason(const std::string& error, const std::string& name) {
    std::string text = error;
    const std::size_t seed = text.rfind(" (run seed ");
    if (seed != std::string::npos) {
        text.erase(seed);
    }
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos && text.rfind(name, 0) == 0) {
        text.erase(0, slash + 1);
    }
    const std::size_t said = text.find(": decide(state) ");
    if (said != std::string::npos) {
        text.erase(said + 2, std::string("decide(state) ").size());
    }
    return printable(text);
}

// What the operator's panel shows: the script's last call and log, or the
// built-in operator's decisions.
OperatorPanel Elevator::operatorPanel() const {
    OperatorPanel panel;
    panel.on = model.operatorOn();
    const script::Operator* shown = script.get();
    if (replaying && !replaying->scriptName().empty()) {
        shown = nullptr;  // a replay's script is the replay's own
        panel.name = script::scriptLabel(replaying->scriptName());
    }
    if (shown == nullptr) {
        panel.calls = model.decisionsMade();
        return panel;
    }
    panel.name = shown->label();
    panel.calls = shown->calls();
    const script::Operator::Decision& d = shown->lastDecision();
    panel.lastTick = d.tick;
    panel.stops = d.calls;
    for (const auto& w : d.waiters) {
        panel.waiters.push_back({w.floor, w.age, w.walk});
    }
    panel.destinations = d.destinations;
    panel.pressed = d.presses;
    panel.wakeTick = d.wakeTick;
    panel.logged.assign(shown->logged().begin(), shown->logged().end());
    return panel;
}

void Elevator::record(recording::Writer& to) {
    writer = &to;
}

void Elevator::play(const recording::Recording& recording, std::string name) {
    replayName = name;
    replaying.emplace(recording, std::move(name));
    if (const auto said = replaying->operate(model)) {  // a script loaded before the first step
        tell(*said);
        reason = screenReason(*said, replaying->scriptName());
    }
    view.update(model, Notice::replaying, reason);
}

void Elevator::useScript(std::string path) {
    scriptPath = std::move(path);
    loadScript();
    view.update(model);
}

void Elevator::loadScript() {
    std::string error;
    const std::optional<std::string> text = script::readScript(scriptPath, error);
    auto loaded =
        std::make_unique<script::Operator>(scriptPath, text.value_or(""), model.traffic().seed());
    loaded->traceTo(trace);  // the trace goes on across reloads
    scriptFailureSaid = false;
    if (writer) {
        writer->script(steps, {scriptPath, text.value_or("")});
    }
    if (!text || !loaded->loaded()) {
        model.useOperator(loaded.get());
        model.failUserOperator();
        const std::string said = text ? loaded->error() : error;
        tell(said);
        reason = screenReason(said, scriptPath);
        scriptFailureSaid = true;
    } else {
        model.useOperator(loaded.get());  // on again if the last one failed
    }
    script = std::move(loaded);
}

void Elevator::finish() {
    if (writer) {
        writer->finish(steps, model);
    }
}

namespace {

// The files the session reads: a recording to replay, whose options it
// takes, a passenger list and a profile; false, having said why, for a bad one.
// The challenge asked for, or the one a recording keeps, with its traffic,
// seed and operator in the session's options; false, having said why, for a
// bad one.
bool readChallenge(Session& session, const std::optional<recording::Recording>& played,
                   std::optional<challenge::Challenge>& out) {
    std::string error;
    if (played && !played->header.challengeText.empty()) {
        out = challenge::parse(played->header.challengeText, played->header.challengeName, error,
                               false);
    } else if (!session.challenge.empty()) {
        out = challenge::read(challenge::resolve(session.challenge), error);
        if (out) {
            const Options& asked = session.options;
            Options options = out->options;
            options.operatorOn = options.operatorOn || asked.operatorOn;
            options.statistics = asked.statistics;
            options.speed = asked.speed;
            session.options = options;
        }
    } else {
        return true;
    }
    if (!out) {
        tell(error);
    }
    return out.has_value();
}

bool readInputs(Session& session, std::optional<recording::Recording>& played,
                std::optional<challenge::Challenge>& chosen) {
    if (!session.files.replay.empty()) {
        std::string error;
        played = recording::read(session.files.replay, error);
        if (!played) {
            tell(error);
            return false;
        }
        session.options = played->header.options;
    }
    if (!readChallenge(session, played, chosen)) {
        return false;
    }
    if (!files::readTrafficFiles(session.files.arrivals, session.files.profile, session.options)) {
        return false;
    }
    // A script that cannot be read, or does not load, is told as a batch tells it.
    if (!session.files.operatorScript.empty()) {
        std::string error;
        const std::optional<std::string> text =
            script::readScript(session.files.operatorScript, error);
        const std::optional<script::Operator> tried =
            text ? std::make_optional<script::Operator>(session.files.operatorScript, *text,
                                                        session.options.seed)
                 : std::nullopt;
        if (!tried || !tried->loaded()) {
            tell(tried ? tried->error() : error);
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// The files the session writes, each opened before the window.
struct SessionFiles {
    std::optional<recording::Writer> writer;
    std::optional<files::OutputFile> logFile;
    std::optional<files::PassengerLog> log;
    std::unique_ptr<script::FileTrace> trace;

    bool open(const Session& session, const challenge::Challenge* chosen, std::string& error) {
        if (!session.files.record.empty()) {
            recording::Header header{version, session.options,
                                     !session.files.operatorScript.empty()};
            if (chosen != nullptr) {
                header.challengeName = chosen->file;
                header.challengeText = chosen->text;
            }
            writer = recording::Writer::create(session.files.record, header, error);
            if (!writer) {
                return false;
            }
        }
        if (!session.files.passengers.empty()) {
            logFile = files::OutputFile::open(session.files.passengers,
                                              files::PassengerLog::header(), error);
            if (!logFile) {
                return false;
            }
            log.emplace(logFile->stream(), 1);
        }
        if (!session.files.trace.empty()) {
            trace = script::FileTrace::open(session.files.trace, error);
            if (!trace) {
                return false;
            }
            trace->keepBetween(session.files.traceBetween);
        }
        return true;
    }

    void attach(Elevator& elevator) {
        if (writer) {
            elevator.record(*writer);
        }
        if (log) {
            elevator.observe(&*log);
        }
        if (trace) {
            elevator.traceTo(trace.get());
        }
    }

    bool finish(const Elevator& elevator, std::string& error) {
        if (trace && !trace->flush(error)) {
            return false;
        }
        if (log && logFile) {
            log->close(elevator.simulation());
            return logFile->finish("", error);
        }
        return true;
    }
};

}  // namespace

namespace {

// What the session writes, for the watchdog's thread to make complete when
// a script's call is stuck for good: the window's own thread is in that
// call, and waits until the program has ended.
struct StuckEnd {
    Elevator* elevator = nullptr;
    SessionFiles* files = nullptr;
};
StuckEnd stuckEnd;

[[noreturn]] void endForAStuckCall(const std::string& line) {
    if (stuckEnd.elevator != nullptr) {
        stuckEnd.elevator->finish();
        std::string error;
        if (!stuckEnd.files->finish(*stuckEnd.elevator, error)) {
            tell(error);
        }
    }
    tell(line);
    std::_Exit(failed);
}

}  // namespace

int runWindow(Session session) {
    std::optional<recording::Recording> played;
    std::optional<challenge::Challenge> chosen;
    if (!readInputs(session, played, chosen)) {
        return refused;
    }
    std::string error;
    // Without a display nothing is written: an earlier file of that name stays.
    const std::unique_ptr<DisplayConnection> display = DisplayConnection::open();
    if (!display) {
        return endWith(failed, "no display to open the window on; --batch runs without one");
    }
    SessionFiles files;
    if (!files.open(session, chosen ? &*chosen : nullptr, error)) {
        return endWith(refused, error);
    }
    std::signal(SIGINT, askToClose);
    std::signal(SIGTERM, askToClose);
    SfmlInput input;
    Elevator elevator(input, session.options, session.language);
    if (played) {
        elevator.play(*played, session.files.replay);
    }
    if (chosen) {
        elevator.playChallenge(std::move(*chosen));
    }
    files.attach(elevator);
    if (!session.files.operatorScript.empty()) {
        elevator.useScript(session.files.operatorScript);
    }
    stuckEnd = {&elevator, &files};
    script::watchdog::setLastResort(endForAStuckCall);
    const int status = elevator.run();
    script::watchdog::setLastResort(nullptr);
    stuckEnd = {};
    if (!files.finish(elevator, error)) {
        return endWith(failed, error);
    }
    return status;
}
