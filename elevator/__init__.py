"""The elevator simulator's building, in Python.

The rules, the moments a dispatcher is called at, the figures and the
documents are the program's own, built from the same sources: a Python
dispatcher, a Lua script and the built-in operator are scored by the same
code on the same passengers. docs/python.md is the tutorial.
"""

import glob
import json
import os
import sys
import threading

__all__ = ["Building", "Env", "Error", "run", "compare", "league", "challenge",
           "FLOORS", "TICKS_PER_SECOND"]


def _load_module():
    """The compiled part: beside this file once installed (or in a build's
    package), else in the newest build of the clone this file is in."""
    try:
        from . import _elevator
        return _elevator
    except ImportError:
        pass
    # A build's package named on the path (PYTHONPATH=build/python) is the
    # one asked for, even where this copy comes first on it; else the newest.
    named = [found for entry in sys.path
             for found in glob.glob(os.path.join(entry or ".", "elevator", "_elevator*.so"))]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = named or sorted(
        glob.glob(os.path.join(root, "build*", "python", "elevator", "_elevator*.so")),
        key=os.path.getmtime, reverse=True)
    if not found:
        raise ImportError("the elevator module is not built: run scripts/test.sh quick "
                          "(or cmake --build build) in " + root)
    __path__.append(os.path.dirname(found[0]))
    from . import _elevator
    return _elevator


_rules = _load_module()
_rules.find_shipped(_rules.__file__)

FLOORS = 6
TICKS_PER_SECOND = 30
_DEFAULT_SEED = 20261221


class Error(Exception):
    """What the program refused or what failed, in the program's own words
    (a dispatcher's failure as "FILE:LINE: reason (run seed S, at T)");
    `status` is the exit status the command line would end with."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


def _told(line):
    return line[len("elevator: "):] if line.startswith("elevator: ") else line


def _source_of(function):
    code = getattr(function, "__code__", None)
    if code is None:
        code = getattr(getattr(function, "__call__", None), "__code__", None)
    if code is None:
        return "<python>", 0
    path = code.co_filename
    if os.path.isabs(path):
        relative = os.path.relpath(path)
        path = path if relative.startswith("..") else relative
    return path, code.co_firstlineno


def _name_of(function):
    """What reports call a Python dispatcher: its file, and its name unless
    it is decide."""
    path, _ = _source_of(function)
    name = getattr(function, "__qualname__", None) or type(function).__name__
    return path if name == "decide" else path + ":" + name


class _Operators:
    """The sides of a command: a Python callable becomes a name --operator
    takes, "builtin", "none" and a script's path stay as they are."""

    def __init__(self):
        self.hosted = {}

    def name(self, side):
        if callable(side):
            name = _name_of(side)
            taken = self.hosted.get(name)
            if taken is not None and taken[0] is not side:
                name = "%s#%d" % (name, len(self.hosted) + 1)
            path, line = _source_of(side)
            self.hosted[name] = (side, "%s:%d" % (path, line))
            return name
        if isinstance(side, os.PathLike):
            return os.fspath(side)
        if isinstance(side, str):
            return side
        raise TypeError("an operator is a function decide(state), 'builtin', 'none' or a "
                        "script's path, not %s" % type(side).__name__)


def _option(key, value):
    """A keyword argument as the command line's option: True a flag, a
    number of seconds for a time."""
    flag = "--" + key.replace("_", "-")
    if value is None or value is False:
        return []
    if value is True:
        return [flag]
    if key in ("duration", "warmup") and isinstance(value, (int, float)):
        value = "%gs" % value
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    return [flag, str(value)]


def _arguments(options):
    arguments = []
    for key, value in options.items():
        arguments += _option(key, value)
    return arguments


# The program's commands write to one stream and tell one listener: one at
# a time, whichever Python thread asks.
_one_command = threading.Lock()


def _command(arguments, operators, format, missed=False):
    """Runs the command; `missed`: its status 1 with a report is a
    challenge missed, which is an answer, not a failure."""
    with _one_command:
        status, told, document = _rules.command(["elevator"] + arguments, operators.hosted)
    lines = [_told(line) for line in told]
    if status == 130:
        raise KeyboardInterrupt(lines[0] if lines else "interrupted")
    if status != 0 and not (missed and status == 1 and document):
        raise Error(lines[0] if lines else "failed with status %d" % status, status)
    for line in lines:  # warnings, and what scripts printed
        print(line, file=sys.stderr)
    text = document.decode("utf-8")
    return json.loads(text) if format == "json" else text


def _sides(decide, operators, arguments):
    if decide == "none":
        arguments.append("--no-operator")
    elif decide != "builtin":
        arguments += ["--operator", operators.name(decide)]


def run(decide, traffic="busy", runs=10, seed=None, duration=None, jobs=None, format="json",
        **options):
    """The runs of `decide` as --batch gives them: the same document as
    --batch --format json (or the text of another format). `decide` is a
    function decide(state), a class whose instances are (one is made for
    each run, as each run of a script starts afresh), "builtin", "none" or a
    Lua script's path; any other option of --batch goes by its name
    (arrivals=..., warmup="10m", by_period=True, passengers="log.csv")."""
    operators = _Operators()
    arguments = ["--batch", "--format", format]
    _sides(decide, operators, arguments)
    if options.get("arrivals") is None and options.get("profile") is None:
        arguments += ["--traffic", traffic]
    arguments += _arguments(dict(runs=runs, seed=seed, duration=duration, jobs=jobs, **options))
    return _command(arguments, operators, format)


def compare(a, b, traffic="busy", runs=10, seed=None, duration=None, jobs=None, format="json",
            **options):
    """`a` against `b` on the same seeds, as --compare gives it."""
    operators = _Operators()
    arguments = ["--batch", "--format", format]
    _sides(a, operators, arguments)
    arguments += ["--compare", operators.name(b)]
    if options.get("arrivals") is None and options.get("profile") is None:
        arguments += ["--traffic", traffic]
    arguments += _arguments(dict(runs=runs, seed=seed, duration=duration, jobs=jobs, **options))
    return _command(arguments, operators, format)


def league(decide, against=None, runs=None, seed=None, duration=None, jobs=None, format="json",
           **options):
    """`decide` against the built-in operator and nearest.lua (or
    `against`) on every pattern, as --league gives it."""
    operators = _Operators()
    arguments = ["--batch", "--league", "--format", format, "--operator", operators.name(decide)]
    if against is not None:
        arguments += ["--compare", operators.name(against)]
    arguments += _arguments(dict(runs=runs, seed=seed, duration=duration, jobs=jobs, **options))
    return _command(arguments, operators, format)


def challenge(name, decide, jobs=None, format="json", **options):
    """The challenge `name` (a shipped one's name or a file) played by
    `decide` on all its runs, as --batch --challenge gives it, passed or
    missed (its "passed")."""
    operators = _Operators()
    arguments = ["--batch", "--challenge", os.fspath(name), "--format", format]
    _sides(decide, operators, arguments)
    arguments += _arguments(dict(jobs=jobs, **options))
    return _command(arguments, operators, format, missed=True)


def _floor(value, what):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s is a floor 0-5, not %r" % (what, value))
    floor = value.__index__()
    if not 0 <= floor < FLOORS:
        raise ValueError("%s is a floor 0-5, not %r" % (what, value))
    return floor


class Building:
    """One run of the building, driven from Python a tick at a time, exactly
    as a batch's run of the same options runs (one tick a frame step). The
    operator is yours: nothing presses a call button but press()."""

    def __init__(self, traffic="busy", rate=None, seed=_DEFAULT_SEED, arrivals=None,
                 profile=None, warmup=0):
        arguments = ["elevator", "--batch"]
        if arrivals is None and profile is None:
            arguments += ["--traffic", traffic]
        arguments += _arguments(dict(rate=rate, seed=seed, arrivals=arrivals, profile=profile,
                                     warmup=warmup or None))
        try:
            self._rules = _rules.Rules(arguments)
        except ValueError as refused:  # in the words of elevator.Error's
            raise ValueError(_told(str(refused))) from None

    @property
    def ticks(self):
        """Ticks run so far; held at a call, the tick being run."""
        return self._rules.ticks

    @property
    def seconds(self):
        return self._rules.ticks / TICKS_PER_SECOND

    @property
    def calls(self):
        """The moments until_call() has stopped at."""
        return self._rules.calls

    @property
    def waited_seconds(self):
        """Passenger-seconds waited so far: each waiting passenger, for each
        tick it waited, its walk to the shaft included."""
        return self._rules.waited_seconds

    @property
    def floors_travelled(self):
        return self._rules.floors_travelled

    def state(self):
        """What a Lua script's decide(state) is handed now: the same fields,
        names and values, nil as None."""
        return self._rules.state()

    def press(self, *floors):
        """Presses the call buttons of `floors`, in order, where the operator
        presses: at once when held at a call, else in the next tick."""
        for floor in [_floor(f, "a press") for f in floors]:
            self._rules.press(floor)

    def add_passenger(self, start, destination):
        """A passenger from `start` to `destination`, made where the traffic
        makes one: at once when held at a call, else in the next tick."""
        self._rules.add_passenger(_floor(start, "start"), _floor(destination, "destination"))

    def wake(self, seconds):
        """until_call() stops again `seconds` from now, whatever changes, as
        a script's {wake = seconds} asks."""
        if isinstance(seconds, bool) or not 0 < float(seconds) <= 86400:
            raise ValueError("a wake is a number of seconds above 0 and at most 86400")
        self._rules.wake(float(seconds))

    def advance(self, ticks):
        """Runs `ticks` whole ticks (a call held is ended first)."""
        if isinstance(ticks, bool) or not hasattr(ticks, "__index__") or ticks.__index__() < 0:
            raise ValueError("advance takes a number of ticks, 0 or more, not %r" % (ticks,))
        self._rules.advance(ticks.__index__())

    def until_call(self, limit=86400):
        """Runs to the next moment a script would be called, and holds the
        tick there; gives the state, or None when `limit` seconds went by
        with no call."""
        if self._rules.until_call(int(round(limit * TICKS_PER_SECOND))):
            return self._rules.state()
        return None

    def report(self):
        """The run's figures so far, with the keys of --format json's per_run."""
        return json.loads(self._rules.report().decode("utf-8"))


def __getattr__(name):
    # The environment needs numpy, which the rest of the package does not.
    if name == "Env":
        from .env import Env
        return Env
    raise AttributeError("module 'elevator' has no attribute %r" % name)
