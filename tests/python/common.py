"""What the Python module's tests share: the program they hold the module
to, run from the source tree as a user runs it."""

import json
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.environ.get("ELEVATOR_PROGRAM", os.path.join(ROOT, "build", "elevator"))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)  # examples/


def cli(*arguments):
    """The program's stdout for `arguments`, run in the source tree."""
    done = subprocess.run([PROGRAM, *arguments], cwd=ROOT, capture_output=True, text=True,
                          timeout=300, check=False)
    if done.returncode != 0:
        raise AssertionError("%s failed: %s" % (" ".join(arguments), done.stderr))
    return done.stdout


def cli_json(*arguments):
    return json.loads(cli(*arguments))


def without_script(document):
    """A document without the name of its operator's script, which differs
    between two operators that act alike."""
    return {k: v for k, v in document.items() if k != "operator_script"}


def same_values(ours, theirs, path="state"):
    """Where `ours` (full doubles) and `theirs` (a trace's, written to 10
    digits) differ: the first place, or None."""
    if isinstance(theirs, dict):
        if not isinstance(ours, dict) or set(ours) != set(theirs):
            return "%s: keys %s against %s" % (path, sorted(ours) if isinstance(ours, dict)
                                                else ours, sorted(theirs))
        for key in theirs:
            wrong = same_values(ours[key], theirs[key], path + "." + key)
            if wrong:
                return wrong
        return None
    if isinstance(theirs, list):
        if not isinstance(ours, list) or len(ours) != len(theirs):
            return "%s: %r against %r" % (path, ours, theirs)
        for i, (a, b) in enumerate(zip(ours, theirs)):
            wrong = same_values(a, b, "%s[%d]" % (path, i))
            if wrong:
                return wrong
        return None
    if isinstance(theirs, bool) or theirs is None or isinstance(theirs, str):
        return None if ours == theirs and type(ours) is type(theirs) else \
            "%s: %r against %r" % (path, ours, theirs)
    if isinstance(ours, bool) or not isinstance(ours, (int, float)) or \
            not math.isclose(ours, theirs, rel_tol=1e-9, abs_tol=1e-9):
        return "%s: %r against %r" % (path, ours, theirs)
    return None
