// The building as a Python module: `_elevator`, which the package
// `elevator` wraps. The rules, the moments, the figures and the documents
// are the program's own; this file only hands them over.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/layout.h"
#include "base/shipped.h"
#include "base/terminal.h"
#include "batch/batch.h"
#include "cli/command_line.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "files/traffic_files.h"
#include "host/building.h"
#include "python/operator.h"
#include "report/json.h"
#include "script/state_view.h"

namespace py = pybind11;

namespace {

// A command of the program's, as its argument list asks, with what it told
// and the document it wrote: its status, its lines, its document.
struct Answer {
    int status = 0;
    std::vector<std::string> told;
    std::string document;
};

// Python's own handlers of SIGINT and SIGTERM, back once a command is done.
class SignalsKept {
  public:
    SignalsKept() {
        sigaction(SIGINT, nullptr, &interrupt);
        sigaction(SIGTERM, nullptr, &terminate);
    }
    SignalsKept(const SignalsKept&) = delete;
    SignalsKept& operator=(const SignalsKept&) = delete;
    ~SignalsKept() {
        sigaction(SIGINT, &interrupt, nullptr);
        sigaction(SIGTERM, &terminate, nullptr);
    }

  private:
    using Action = struct sigaction;
    Action interrupt{};
    Action terminate{};
};

// Parses `arguments` as the command line (the program's name first) into `line`.
std::optional<int> parsed(const std::vector<std::string>& arguments, cli::CommandLine& line) {
    std::vector<const char*> argv(arguments.size());
    std::transform(arguments.begin(), arguments.end(), argv.begin(),
                   [](const std::string& a) { return a.c_str(); });
    return cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line);
}

int dispatch(const cli::CommandLine& line) {
    if (line.challenge == "list" || (line.batch && !line.challenge.empty())) {
        return commands::challenge(line);
    }
    if (line.league) {
        return commands::league(line);
    }
    return line.files.replay.empty() ? commands::runBatch(line) : commands::replayBatch(line);
}

// Runs the command with the interpreter let go, so that the runs' threads
// can call Python dispatchers; the document is caught in a file of its own.
Answer command(const std::vector<std::string>& arguments) {
    Answer answer;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> document(std::tmpfile(), &std::fclose);
    if (!document) {
        throw std::runtime_error("no temporary file for the report");
    }
    {
        const py::gil_scoped_release released;
        const SignalsKept signals;
        ToldLines told;
        batch::forgetInterrupt();
        setReportStream(document.get());
        cli::CommandLine line;
        try {
            const std::optional<int> refused = parsed(arguments, line);
            answer.status = refused ? *refused : dispatch(line);
        } catch (const std::exception& e) {
            answer.status = failed;
            tell(e.what());
        }
        setReportStream(stdout);
        answer.told = told.take();
    }
    if (std::fflush(document.get()) != 0 || std::fseek(document.get(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("the report could not be read back");
    }
    char chunk[65536];
    for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, document.get())) > 0;) {
        answer.document.append(chunk, n);
    }
    return answer;
}

// Python dispatchers, by the names the command line takes them by, for as
// long as a command runs.
class Hosted {
  public:
    // A class is made afresh for each run, as each run loads a script
    // afresh: its instance is the run's dispatcher.
    Hosted(const std::string& name, const py::object& decide, const std::string& where)
        : name(name) {
        auto held = std::make_shared<py::object>(decide);
        const bool perRun = py::isinstance<py::type>(decide);
        commands::hostOperator(name, [held, name, where, perRun](std::uint32_t seed) {
            py::gil_scoped_acquire gil;
            // The run's thread keeps its Python thread state from call to
            // call, until the run's dispatcher goes: making one a call costs
            // more than the call.
            gil.inc_ref();
            return std::unique_ptr<script::Dispatcher>(
                new python::Operator(perRun ? (*held)() : *held, name, where, seed));
        });
        kept = std::move(held);
    }
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;
    ~Hosted() { commands::hostOperator(name, {}); }

  private:
    std::string name;
    std::shared_ptr<py::object> kept;
};

// The program's own data (challenges, operators) for a module at `module`:
// beside the build it was built in, or where the package installed it.
void findShipped(const std::string& module) {
    namespace fs = std::filesystem;
    const fs::path build = fs::path(module).parent_path().parent_path().parent_path();
    std::error_code failed;
    if (fs::exists(build / "challenges", failed)) {
        shippedFrom(build / "elevator");
    } else {
        shippedFrom(
            (fs::path(module).parent_path() / ELEVATOR_PROGRAM_FROM_MODULE).lexically_normal());
    }
}

}  // namespace

PYBIND11_MODULE(_elevator, m) {
    m.doc() = "The elevator's rules, for the package elevator.";

    m.def(
        "command",
        [](const std::vector<std::string>& arguments, const py::dict& dispatchers) {
            std::vector<std::unique_ptr<Hosted>> hosted;
            for (const auto& [name, entry] : dispatchers) {
                const auto pair = entry.cast<py::tuple>();
                hosted.push_back(std::make_unique<Hosted>(
                    name.cast<std::string>(), py::reinterpret_borrow<py::object>(pair[0]),
                    pair[1].cast<std::string>()));
            }
            const Answer a = command(arguments);
            hosted.clear();
            return py::make_tuple(a.status, a.told, py::bytes(a.document));
        },
        "Runs the command line `arguments` (the program's name first); `dispatchers` maps the "
        "names --operator takes to (decide, 'FILE:LINE'). Gives (status, told lines, document).");

    m.def("find_shipped", &findShipped);

    py::class_<host::Building>(m, "Rules")
        .def(py::init([](const std::vector<std::string>& arguments) {
                 cli::CommandLine line;
                 ToldLines told;
                 std::optional<int> refused = parsed(arguments, line);
                 if (!refused && !files::readTrafficFiles(line.files.arrivals, line.files.profile,
                                                          line.options)) {
                     refused = 2;
                 }
                 if (refused) {
                     const std::vector<std::string> lines = told.take();
                     throw py::value_error(lines.empty() ? "not a building" : lines.front());
                 }
                 return std::make_unique<host::Building>(line.options, line.warmupTicks);
             }),
             py::arg("arguments"))
        .def("press", &host::Building::press)
        .def("add_passenger", &host::Building::addPassenger)
        .def("wake", &host::Building::wake)
        .def("advance", &host::Building::advance)
        .def("until_call", &host::Building::untilCall)
        .def_property_readonly("at_call", &host::Building::atCall)
        .def_property_readonly("ticks", [](const host::Building& b) { return b.model().ticks(); })
        .def_property_readonly("seed", &host::Building::seed)
        .def_property_readonly("calls", &host::Building::calls)
        .def_property_readonly("waited_seconds", &host::Building::waitedSeconds)
        .def_property_readonly("floors_travelled", &host::Building::floorsTravelled)
        .def_property_readonly("stops",
                               [](const host::Building& b) { return b.model().stopList(); })
        .def("state",
             [](const host::Building& b) {
                 const script::ModelScene scene(b.model());
                 return python::stateOf(scene, b.seenAtLastCall(), b.seed(), 1);
             })
        .def("report",
             [](const host::Building& b) {
                 return py::bytes(report::jsonRun(b.seed(), b.figures()));
             })
        .def("step",
             [](host::Building& b, const py::array_t<std::int8_t, py::array::forcecast>& action,
                std::int64_t limit, py::array_t<float> out) {
                 if (action.ndim() != 1 || action.shape(0) != layout::floorCount) {
                     throw py::value_error("an action is six 0s or 1s, one a floor");
                 }
                 if (out.ndim() != 1 ||
                     static_cast<std::size_t>(out.shape(0)) != host::Building::observationSize) {
                     throw py::value_error("an observation is 27 numbers");
                 }
                 const auto pressed = action.unchecked<1>();
                 for (py::ssize_t floor = 0; floor < layout::floorCount; ++floor) {
                     if (pressed(floor) != 0) {
                         b.press(static_cast<int>(floor));
                     }
                 }
                 const bool called = b.untilCall(limit);
                 b.observe(out.mutable_data());
                 return called;
             })
        // The calls of an episode played again in one go, for the measure of
        // what the rules alone cost: at each (tick, floors), those pressed.
        .def("replay",
             [](host::Building& b,
                const std::vector<std::pair<std::int64_t, std::vector<int>>>& calls,
                std::int64_t end) {
                 const py::gil_scoped_release released;
                 for (const auto& [tick, floors] : calls) {
                     if (!b.untilCall(end - b.model().ticks()) || b.model().ticks() != tick) {
                         return false;
                     }
                     for (const int floor : floors) {
                         b.press(floor);
                     }
                 }
                 b.untilCall(end - b.model().ticks());
                 return true;
             })
        .def("observe", [](const host::Building& b, py::array_t<float> out) {
            if (out.ndim() != 1 ||
                static_cast<std::size_t>(out.shape(0)) != host::Building::observationSize) {
                throw py::value_error("an observation is 27 numbers");
            }
            b.observe(out.mutable_data());
        });

    m.attr("observation_size") = host::Building::observationSize;
}
