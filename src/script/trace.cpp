#include "script/trace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/json_writer.h"
#include "model/model.h"
#include "script/fields.h"

namespace script {

namespace {

// The state's fields as the trace writes them.
class JsonFieldSink final : public FieldSink {
  public:
    explicit JsonFieldSink(Json& json) : json(json) {}
    void key(const char* name) override { json.key(name); }
    void integer(std::int64_t value) override { json.integer(value); }
    void number(double value) override { json.number(value); }
    void boolean(bool value) override { json.boolean(value); }
    void text(const char* value) override { json.string(value); }
    void null() override { json.null(); }
    void openObject() override { json.open('{'); }
    void closeObject() override { json.close('}'); }
    void openList() override { json.open('['); }
    void closeList() override { json.close(']'); }

  private:
    Json& json;
};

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
    j.key("state");
    JsonFieldSink sink(j);
    writeState({c.scene, c.before, c.seed, c.run}, sink);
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
