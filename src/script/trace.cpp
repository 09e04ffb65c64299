#include "script/trace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/json_writer.h"
#include "model/model.h"

namespace script {

namespace {

void car(Json& j, const Scene& model) {
    const CarView view = model.car();
    const Model::Direction d = model.motion();
    const int kg = model.carLoad();
    j.key("car").open('{');
    j.key("position").number(model.carFloor());
    j.key("floor").integer(model.lastServed());
    j.key("serving");
    model.floorServed() >= 0 ? j.integer(model.floorServed()) : j.null();
    // All three from the motion: a line read back whose standing or moving
    // does not agree with its direction is refused.
    j.key("moving").boolean(d != Model::Direction::standing);
    j.key("direction")
        .string(d == Model::Direction::up     ? "up"
                : d == Model::Direction::down ? "down"
                                              : "none");
    j.key("load").integer(kg);
    j.key("free").integer(
        kg > layout::maxBoardingLoad ? 0 : (layout::maxBoardingLoad - kg) / layout::humanMass + 1);
    j.key("full").boolean(kg >= layout::fullLoad);
    j.key("heading");
    view.heading ? j.integer(*view.heading) : j.null();
    j.key("standing").boolean(d == Model::Direction::standing);
    j.key("idle").number(view.idleSeconds);
    j.key("returning").boolean(view.returning);
    j.key("alighting").integer(view.alighting);
    j.close('}');
}

void passengers(Json& j, const TracedCall& c) {
    const Scene& model = *c.scene;
    j.key("waiting").open('[');
    for (const human& h : model.waiting()) {
        const WaitingView w = waitingView(h);
        j.open('{');
        j.key("floor").integer(h.floor);
        j.key("destination").integer(h.destination);
        j.key("since").number(secondsOf(h.journey.createdAt));
        j.key("waited").number(secondsOf(model.ticks() - h.journey.createdAt));
        j.key("number").integer(w.number);
        j.key("arrived").boolean(w.arrived);
        j.key("walk").number(w.walkSeconds);
        j.close('}');
    }
    j.close(']');
    j.key("riding").open('[');
    for (const RiderView& r : ridingView(model.riding())) {
        j.open('{');
        j.key("number").integer(r.number);
        j.key("floor").integer(r.floor);
        j.key("destination").integer(r.destination);
        j.key("since").number(r.since);
        j.key("boarded").number(r.boarded);
        j.close('}');
    }
    j.close(']');
    j.key("events").open('[');
    for (const Event& e : model.events(*c.before)) {
        j.open('{');
        j.key("kind").string(kindName(e.kind));
        j.key("number").integer(e.number);
        j.close('}');
    }
    j.close(']');
}

void context(Json& j, const TracedCall& c) {
    const ContextView v = c.scene->context(c.seed, c.run);
    j.key("context").open('{');
    j.key("pattern").string(v.pattern);
    j.key("rate").number(v.rate);
    j.key("period");
    v.period > 0 ? j.integer(static_cast<std::int64_t>(v.period)) : j.null();
    j.key("seed").integer(v.seed);
    j.key("run").integer(v.run);
    j.key("time").number(v.timeOfDay);
    j.close('}');
}

}  // namespace

std::string traceLine(const TracedCall& c) {
    const Scene& model = *c.scene;
    Json j;
    j.open('{');
    j.key("run").integer(c.run);
    j.key("seed").integer(c.seed);
    j.key("call").integer(c.call);
    j.key("tick").integer(model.ticks());
    j.key("seconds").number(secondsOf(model.ticks()));
    j.key("state").open('{');
    j.key("tick").integer(model.ticks());
    j.key("seconds").number(secondsOf(model.ticks()));
    j.key("refused").integer(model.refused());
    car(j, model);
    j.key("calls").integers(c.stopsBefore);
    std::vector<int> riders(model.riding().size());
    std::transform(model.riding().begin(), model.riding().end(), riders.begin(),
                   [](const human& h) { return h.destination; });
    j.key("riders").integers(riders);
    passengers(j, c);
    context(j, c);
    j.key("constants").open('{');
    j.key("ticks").integer(Constants::ticksPerSecond);
    j.key("floor").number(Constants::floorSeconds);
    j.key("walk").number(Constants::walkSeconds);
    j.key("pace").number(Constants::paceSeconds);
    j.key("capacity").integer(Constants::capacity);
    j.key("limit").integer(Constants::waitingLimit);
    j.key("idle").number(Constants::idleSeconds);
    j.close('}');
    j.close('}');
    j.key("returned").integers(c.returned);
    j.key("wake");
    c.wakeTick >= 0 ? j.number(secondsOf(c.wakeTick - model.ticks())) : j.null();
    j.key("log").open('[');
    for (const std::string& line : c.logged) {
        j.string(line);
    }
    j.close(']');
    j.key("calls_after").integers(callsAfter(c.stopsBefore, c.returned));
    j.close('}');
    return j.take();
}

// Each pressed floor not listed is added at the end.
std::vector<int> callsAfter(const std::vector<int>& before, const std::vector<int>& pressed) {
    std::vector<int> after = before;
    for (const int floor : pressed) {
        if (std::find(after.begin(), after.end(), floor) == after.end()) {
            // cppcheck-suppress useStlAlgorithm ; the list grows as it is searched
            after.push_back(floor);
        }
    }
    return after;
}

std::unique_ptr<FileTrace> FileTrace::open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        error = path + ": cannot create the trace: " + std::strerror(errno);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);  // each line one write, whole
    return std::unique_ptr<FileTrace>(new FileTrace(file, path));
}

FileTrace::~FileTrace() {
    std::fclose(file);
}

// Each line straight to the file as the call ends, so that the session can
// be followed as it runs (tail -f), and in one write: a kill never cuts one.
void FileTrace::line(const std::string& json) {
    if (failed) {
        return;
    }
    pending.assign(json);
    pending += '\n';
    if (std::fwrite(pending.data(), 1, pending.size(), file) != pending.size()) {
        failed = true;
        failure = path + ": cannot write the trace: " + std::strerror(errno);
    }
}

bool FileTrace::flush(std::string& error) {
    if (failed) {
        error = failure;
    }
    return !failed;
}

}  // namespace script
