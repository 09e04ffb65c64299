#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/dispatcher.h"
#include "script/moments.h"
#include "script/state_view.h"

// A dispatcher written in Python: `decide(state)` gets what a Lua script's
// decide gets, field for field, at the same moments, and returns floors (or
// floors and {"wake": seconds}) as a script does. What it raises, or a value
// that is no list of floors, is told as a script's failure is: its file and
// line, the reason, the run's seed and the simulated time.
namespace python {

namespace py = pybind11;

// The state as a Python dict: the same fields, names and values as a Lua
// script's, nil as None.
py::dict stateOf(const script::Scene& scene, const script::Seen& before, std::uint32_t seed,
                 int run);

class Operator final : public script::Dispatcher {
  public:
    // `name` is what reports and messages call it; `where` is "FILE:LINE"
    // of decide's definition, for the values it returns.
    Operator(py::object decide, std::string name, std::string where, std::uint32_t seed);
    ~Operator() override;
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    bool tick(const Model& model, std::vector<int>& presses) override;
    std::string label() const override { return name; }
    std::int64_t calls() const override { return callCount; }
    const std::string& error() const override { return failure; }
    void setRun(int number) override { run = number; }
    void traceTo(script::TraceSink* sink) override { trace = sink; }

  private:
    // Why `result` is not floors (and a wake), or empty, with the floors in `presses`.
    std::string read(const py::handle& result, std::int64_t now, std::vector<int>& presses);

    py::object decide;
    std::string name;
    std::string where;
    std::uint32_t seed;
    int run = 1;
    std::int64_t callCount = 0;
    script::Moments moments;
    script::Seen seen;
    script::TraceSink* trace = nullptr;
    std::string failure;
};

// "FILE:LINE: Kind: message" of the exception being handled, at the line
// that raised it; the file as the user would name it (relative to the
// working directory when within it).
std::string raisedAt(const py::error_already_set& error);
// A source file's path as a report names it.
std::string shownPath(const std::string& path);

}  // namespace python
