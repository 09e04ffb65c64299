#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script/script_operator.h"
#include "script/state_view.h"

// The decision trace: a line of JSON for every call of an operator script,
// with what it was handed (the state, whole), what it returned, and what
// its presses changed on the stop list. docs/operators.md reads one.
namespace script {

// One call as the trace keeps it.
struct TracedCall {
    std::uint32_t seed = 0;
    int run = 1;
    std::int64_t call = 0;
    const Scene* scene = nullptr;
    const Seen* before = nullptr;  // the passengers at the call before
    std::vector<int> returned;
    std::int64_t wakeTick = -1;
    std::vector<std::string> logged;
    std::vector<int> stopsBefore;  // the scene's stop list, which presses edit once it ends
};
std::string traceLine(const TracedCall& call);
// The stop list `before` once `pressed` are pressed.
std::vector<int> callsAfter(const std::vector<int>& before, const std::vector<int>& pressed);

// A trace written to a file as the session goes, a whole line as each call
// ends: a session killed leaves every line whole. Opening it truncates.
class FileTrace final : public TraceSink {
  public:
    // Nothing, and "PATH: reason" in `error`, when the file cannot be made.
    static std::unique_ptr<FileTrace> open(const std::string& path, std::string& error);
    ~FileTrace() override;
    void line(const std::string& json) override;
    // False, and why in `error`, when a line could not be written.
    bool flush(std::string& error);

  private:
    FileTrace(std::FILE* file, std::string path) : file(file), path(std::move(path)) {}
    std::FILE* file;
    std::string path;
    std::string pending;  // the line with its end, its room kept from call to call
    bool failed = false;
    std::string failure;
};

}  // namespace script
