#include "elevator.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "display.h"
#include "output_file.h"
#include "passenger_files.h"
#include "traffic_files.h"
#include "version.h"

namespace {

// Set by SIGINT or SIGTERM: the window closes as if its close button was
// pressed, so that the session's files are complete when it ends.
volatile std::sig_atomic_t closeSignalled = 0;

extern "C" void askToClose(int /*signal*/) {
    closeSignalled = 1;
}

}  // namespace

Elevator::Elevator(Input& input, const Options& options)
    : input(input), model(options), view(model) {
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
    if (played) {
        frame = replaying->next();
        if (live.event == FrameInput::Event::closed) {
            frame.event = FrameInput::Event::closed;
        }
    }
    // R is the script operator's key; without a script it is any other key,
    // and a recording keeps it so.
    if (!script && frame.key == Key::r) {
        frame.key = Key::other;
    }
    model.step(frame);
    ++steps;
    if (played) {
        // On a divergence the replay stops where it is: the status line says
        // so, the user's input takes over, and the program ends with status 3.
        if (const auto said = replaying->check(model)) {
            std::fprintf(stderr, "elevator: %s\n", said->c_str());
        }
        if (const auto said = replaying->operate(model)) {
            std::fprintf(stderr, "%s\n", said->c_str());
        }
        status = replaying->diverged() ? 3 : status;
        // The recorded session's own close or Escape ends the recording, not
        // the window: the user looks at where it ended, and takes over.
        if (model.quitRequested() && live.event != FrameInput::Event::closed) {
            model.cancelQuit();
        }
    }
    if (writer) {
        writer->step(steps, frame, model);
    }
    if (script && frame.event == FrameInput::Event::key && frame.key == Key::r) {
        loadScript();
    }
    if (script && model.dispatcherFailed() && !scriptFailureSaid) {
        std::fprintf(stderr, "%s\n", script->error().c_str());
        scriptFailureSaid = true;
    }
    if (model.quitRequested() && view.window().isOpen()) {
        view.window().close();
    }
    view.update(model, status == 3 ? "powtorka rozbiezna" : "");
}

void Elevator::record(recording::Writer& to) {
    writer = &to;
}

void Elevator::replay(const recording::Recording& recording, std::string name) {
    replaying.emplace(recording, std::move(name));
    if (const auto said = replaying->operate(model)) {  // a script loaded before the first step
        std::fprintf(stderr, "%s\n", said->c_str());
    }
    view.update(model);
}

void Elevator::useScript(std::string path) {
    scriptPath = std::move(path);
    loadScript();
    view.update(model);
}

void Elevator::loadScript() {
    std::string error;
    const std::optional<std::string> text = readScript(scriptPath, error);
    auto loaded =
        std::make_unique<ScriptOperator>(scriptPath, text.value_or(""), model.traffic().seed());
    scriptFailureSaid = false;
    if (writer) {
        writer->script(steps, {scriptPath, text.value_or("")});
    }
    if (!text || !loaded->loaded()) {
        model.useDispatcher(loaded.get());
        model.failDispatcher();
        std::fprintf(stderr, "%s\n", text ? loaded->error().c_str() : error.c_str());
        scriptFailureSaid = true;
    } else {
        model.useDispatcher(loaded.get());  // on again if the last one failed
    }
    script = std::move(loaded);
}

void Elevator::finish() {
    if (writer) {
        writer->finish(steps, model);
    }
}

namespace {

int stopWith(const std::string& error, int status) {
    std::fprintf(stderr, "elevator: %s\n", error.c_str());
    return status;
}

// The files the session reads: a recording to replay, whose options it
// takes, a passenger list and a profile; false, having said why, for a bad one.
bool readInputs(Session& session, std::optional<recording::Recording>& played) {
    if (!session.replayFile.empty()) {
        std::string error;
        played = recording::read(session.replayFile, error);
        if (!played) {
            stopWith(error, 2);
            return false;
        }
        session.options = played->header.options;
    }
    return readTrafficFiles(session.arrivalsFile, session.profileFile, session.options);
}

}  // namespace

int runWindow(Session session) {
    std::optional<recording::Recording> played;
    if (!readInputs(session, played)) {
        return 2;
    }
    const Options& options = session.options;
    std::string error;
    // Without a display nothing is written: an earlier file of that name stays.
    const std::unique_ptr<DisplayConnection> display = DisplayConnection::open();
    if (!display) {
        return stopWith("no display to open the window on; --batch runs without one", 1);
    }
    std::optional<recording::Writer> writer;
    if (!session.recordFile.empty()) {
        writer = recording::Writer::create(
            session.recordFile, {version, options, !session.operatorScript.empty()}, error);
        if (!writer) {
            return stopWith(error, 2);
        }
    }
    std::optional<OutputFile> logFile;
    std::optional<PassengerLog> log;
    if (!session.passengersFile.empty()) {
        logFile = OutputFile::open(session.passengersFile, PassengerLog::header(), error);
        if (!logFile) {
            return stopWith(error, 2);
        }
        log.emplace(logFile->stream(), 1);
    }
    std::signal(SIGINT, askToClose);
    std::signal(SIGTERM, askToClose);
    SfmlInput input;
    Elevator elevator(input, options);
    if (played) {
        elevator.replay(*played, session.replayFile);
    }
    if (writer) {
        elevator.record(*writer);
    }
    if (log) {
        elevator.observe(&*log);
    }
    if (!session.operatorScript.empty()) {
        elevator.useScript(session.operatorScript);
    }
    const int status = elevator.run();
    if (log && logFile) {
        log->close(elevator.simulation());
        if (!logFile->finish("", error)) {
            return stopWith(error, 1);
        }
    }
    return status;
}
