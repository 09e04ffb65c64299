/*
 * Lets a Python callable choose the floors to press. On a tick that is due, tick builds the state
 * as a dict by running the script writer into a sink of Python objects, calls the callable with
 * the interpreter held, and has read check the answer and fill the presses. A failure is kept as
 * text with its place, and from then on tick returns false without calling Python. The state
 * builder also serves the Rules class of the module.
 */
#include "python/operator.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "base/layout.h"
#include "model/model.h"
#include "script/fields.h"
#include "script/sandbox.h"
#include "script/script_operator.h"
#include "script/trace.h"

namespace python {

namespace {

// The state as Python objects, field by field. A key is made a Python
// string once (the rows' names live as long as the program); a container
// goes into its parent as it opens and is filled in place.
class DictSink final : public script::FieldSink {
  public:
    DictSink() = default;
    DictSink(const DictSink&) = delete;
    DictSink& operator=(const DictSink&) = delete;
    // When a throw cuts the writing short, root still owns the half-built tree, and this lets go
    // of all of it.
    ~DictSink() override { Py_XDECREF(root); }

    void key(const char* name) override { pending = keyOf(name); }
    void integer(std::int64_t value) override { put(PyLong_FromLongLong(value)); }
    void number(double value) override { put(PyFloat_FromDouble(value)); }
    void boolean(bool value) override { put(PyBool_FromLong(value ? 1 : 0)); }
    void text(const char* value) override { put(PyUnicode_FromString(value)); }
    void null() override { put(Py_NewRef(Py_None)); }
    void openObject() override { open(PyDict_New()); }
    void closeObject() override { opened.pop_back(); }
    void openList() override { open(PyList_New(0)); }
    void closeList() override { opened.pop_back(); }

    // Hands over the sink's one reference. Root is nulled so that the destructor does not drop it
    // a second time.
    py::dict take() {
        PyObject* made = root;
        root = nullptr;
        return py::reinterpret_steal<py::dict>(made);
    }

  private:
    static PyObject* keyOf(const char* name) {
        // Keyed by the pointer, not the text, so a name must never be freed and its address
        // reused. The strings are kept for good, and holding the interpreter keeps threads from
        // changing the map together.
        static std::unordered_map<const char*, PyObject*> made;
        const auto [at, added] = made.try_emplace(name, nullptr);
        // A null entry is left by an earlier failure to make the string, so it is tried again.
        if (added || at->second == nullptr) {
            at->second = PyUnicode_InternFromString(name);
        }
        if (at->second == nullptr) {
            throw py::error_already_set();
        }
        return at->second;
    }
    // Puts `value` (a new reference, or null for a failure) in the open
    // container; false when it is the root.
    bool insert(PyObject* value) {
        if (value == nullptr) {
            throw py::error_already_set();
        }
        if (opened.empty()) {
            root = value;
            return false;
        }
        PyObject* parent = opened.back();
        // Both calls take a reference of their own, so ours is dropped whether they succeed or
        // fail.
        const int failed = PyDict_Check(parent) != 0 ? PyDict_SetItem(parent, pending, value)
                                                     : PyList_Append(parent, value);
        Py_DECREF(value);  // the parent holds it now
        if (failed != 0) {
            throw py::error_already_set();
        }
        return true;
    }
    void put(PyObject* value) { insert(value); }
    void open(PyObject* container) {
        // Inserting comes first: it throws on null before anything is stacked, and it uses the
        // pending key before the container's own keys replace it.
        insert(container);
        opened.push_back(container);
    }

    std::vector<PyObject*> opened;  // borrowed: each held by its parent, the first by root
    PyObject* root = nullptr;
    PyObject* pending = nullptr;
};

}  // namespace

py::dict stateOf(const script::Scene& scene, const script::Seen& before, std::uint32_t seed,
                 int run) {
    DictSink sink;
    script::writeState({&scene, &before, seed, run}, sink);
    return sink.take();
}

std::string shownPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path cwd = fs::current_path(failed);
    if (failed || !fs::path(path).is_absolute()) {
        return path;
    }
    const fs::path relative = fs::path(path).lexically_relative(cwd);
    const std::string text = relative.string();
    // From /work, /work/ops/a.py is shown as ops/a.py, while /other/a.py would become
    // ../other/a.py and so keeps its full path.
    return relative.empty() || text.rfind("..", 0) == 0 ? path : text;
}

// Needs the interpreter held. Gives, for example, "ops/a.py:12: ValueError: bad floor"; an
// exception without a traceback is placed at "<python>:0".
std::string raisedAt(const py::error_already_set& error) {
    std::string where = "<python>:0";
    // The innermost frame: where it was raised.
    py::object tb = error.trace();
    if (!tb.is_none()) {
        while (!tb.attr("tb_next").is_none()) {
            tb = tb.attr("tb_next");
        }
        const py::object code = tb.attr("tb_frame").attr("f_code");
        where = shownPath(code.attr("co_filename").cast<std::string>()) + ":" +
                std::to_string(tb.attr("tb_lineno").cast<long>());
    }
    const std::string kind = error.type().attr("__name__").cast<std::string>();
    const std::string message = py::str(error.value()).cast<std::string>();
    return where + ": " + kind + (message.empty() ? "" : ": " + message);
}

Operator::Operator(py::object decide, std::string name, std::string where, std::uint32_t seed)
    : decide(std::move(decide)), name(std::move(name)), where(std::move(where)), seed(seed) {}

// The function is Python's: let go of it with the interpreter held.
// The thread state its maker kept for the run goes with it.
Operator::~Operator() {
    try {
        py::gil_scoped_acquire held;
        // Pairs with the inc_ref made where the module creates the operator, so the operator has
        // to be destroyed on the thread that created it.
        held.dec_ref();
        decide = py::object();
    } catch (...) {  // an interpreter gone: nothing left to let go of
        // Forgets the pointer without touching its count, so the member's own destructor makes no
        // call into Python.
        decide.release();
    }
}

namespace {

// A value returned, as a message shows it: a string quoted, else as Python
// writes it.
std::string shown(const py::handle& value) {
    return py::isinstance<py::str>(value) ? "'" + value.cast<std::string>() + "'"
                                          : py::repr(value).cast<std::string>();
}

// "a dict", "an int".
std::string kindOf(const py::handle& value) {
    const auto name = py::type::handle_of(value).attr("__name__").cast<std::string>();
    const bool vowel = !name.empty() && std::string("aeiou").find(name[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + name;
}

}  // namespace

// Returns an empty string when the answer is accepted, else what is wrong with it. Floors read
// before a bad one are already in presses; tick clears them.
std::string Operator::read(const py::handle& result, std::int64_t now, std::vector<int>& presses) {
    py::handle floors = result;
    // A pair counts as floors plus extras only when its second item is a dict or None, so (2, 4)
    // is still two floors.
    if (py::isinstance<py::tuple>(result) && py::len(result) == 2 &&
        (py::isinstance<py::dict>(result[py::int_(1)]) || result[py::int_(1)].is_none())) {
        floors = result[py::int_(0)];
        const py::handle extra = result[py::int_(1)];
        if (!extra.is_none() && extra.contains("wake") && !extra["wake"].is_none()) {
            const py::handle wake = extra["wake"];
            // In Python a bool is also an int, so True has to be ruled out by name or it would
            // pass as one second.
            const bool number =
                !py::isinstance<py::bool_>(wake) &&
                (py::isinstance<py::int_>(wake) || py::isinstance<py::float_>(wake));
            const double seconds = number ? wake.cast<double>() : 0;
            // Written as !(seconds > 0) so that NaN, which fails every comparison, is refused too.
            if (!number || !(seconds > 0) || seconds > script::Operator::maxWakeSeconds) {
                return "decide(state) returned a wake of " + shown(wake) +
                       ", not a number of seconds above 0 and at most 86400";
            }
            moments.wakeAt(script::Moments::wakeTickOf(seconds, now));
        }
    }
    // None presses nothing, yet a wake given beside it has already been set.
    if (floors.is_none()) {
        return "";
    }
    // These can be iterated too: bytes would yield integers and a dict its keys, which could pass
    // for floors.
    if (py::isinstance<py::str>(floors) || py::isinstance<py::bytes>(floors) ||
        py::isinstance<py::dict>(floors) || !py::hasattr(floors, "__iter__")) {
        return "decide(state) returned " + kindOf(floors) + ", not a list of floors";
    }
    for (const py::handle floor : floors) {
        // Checked before each floor is read, so even an endless generator is stopped here.
        if (presses.size() == script::Operator::maxPresses) {
            return "decide(state) returned more than 64 floors";
        }
        // A floor is a whole number, 3.0 as a script's is: True is no floor, nor is "3".
        long value = -1;
        if (py::isinstance<py::float_>(floor)) {
            const double number = floor.cast<double>();
            // The bound comes before the cast, since converting a double too large for long is
            // undefined. 2.5, NaN and infinity all become -1 and are refused below.
            value = std::floor(number) == number && std::fabs(number) < 1e9
                        ? static_cast<long>(number)
                        : -1;
        } else if (!py::isinstance<py::bool_>(floor) && py::hasattr(floor, "__index__")) {
            // Takes integer types other than int as well, such as NumPy's.
            value = floor.attr("__index__")().cast<long>();
        }
        if (value < 0 || value >= layout::floorCount) {
            return "decide(state) returned " + shown(floor) + ", not a floor 0-5";
        }
        presses.push_back(static_cast<int>(value));
    }
    return "";
}

bool Operator::tick(const Model& model, std::vector<int>& presses) {
    if (!failure.empty()) {
        return false;
    }
    if (!moments.due(model)) {
        return true;
    }
    ++callCount;
    const script::ModelScene scene(model);
    const bool traced = trace != nullptr && trace->keeps(model.ticks());
    std::vector<int> stopsBefore;
    if (traced) {
        stopsBefore = model.stopList();
    }
    {
        // Held around the whole try, so that the result is released and a traceback read while the
        // interpreter is still ours.
        const py::gil_scoped_acquire held;
        try {
            const py::object result = decide(stateOf(scene, seen, seed, run));
            const std::string wrong = read(result, model.ticks(), presses);
            if (!wrong.empty()) {
                failure = where + ": " + wrong;
            }
        } catch (py::error_already_set& raised) {
            // Has to come before the std::exception handler, which would also catch this type and
            // lose the Python place.
            failure = raisedAt(raised);
        } catch (const std::exception& wrong) {  // a value Python cannot hand over
            failure = where + ": " + wrong.what();
        }
    }
    if (!failure.empty()) {
        presses.clear();
        failure += script::whenOf(seed, model.ticks());
        return false;
    }
    if (traced) {
        trace->line(script::traceLine(
            {seed, run, callCount, &scene, &seen, presses, moments.wake(), {}, stopsBefore}));
    }
    // Comes after the trace line, which must show the same earlier view that decide was given. The
    // next call is compared with what is stored here.
    script::see(seen, model);
    return true;
}

}  // namespace python
