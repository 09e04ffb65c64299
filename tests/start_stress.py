#!/usr/bin/python3
"""Starts the real program again and again on an X server that resets when
its last client leaves (tools/with-xvfb.sh --reset), and closes it after its
first frame step. Every start must draw its first frame and end with status 0.

usage: start_stress.py PROGRAM COUNT"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from xdriver import close_request, find_window  # noqa: E402
from Xlib import display  # noqa: E402

PROGRAM, COUNT = os.path.abspath(sys.argv[1]), int(sys.argv[2])
DISPLAY = os.environ["DISPLAY"]
SAID = "replayed up to frame step 1"


def first_frame(proc):
    """Reads stderr until the program says its one-step recording ended, which
    it does after drawing the first frame and running the first step; the
    moment is known without being a client of the server while the program
    connects, which would keep the server from resetting."""
    said = ""
    while SAID not in said:
        line = proc.stderr.readline()
        if not line:
            break
        said += line
    return said


with tempfile.NamedTemporaryFile("w", suffix=".rec", delete=False) as f:
    f.write("elevator-recording 1\nprogram stress\n"
            "options traffic=off rate=0 seed=1 operator=0 stats=0 speed=1\n1 p 0 0\n")
    recording = f.name
failures = []
try:
    for n in range(1, COUNT + 1):
        proc = subprocess.Popen([PROGRAM, "--replay", recording], stderr=subprocess.PIPE,
                                text=True)
        said = first_frame(proc)
        if SAID not in said:
            failures.append(f"start {n}: no first frame, status {proc.wait()}: {said.strip()}")
            continue
        d = display.Display(DISPLAY)
        w = find_window(d, proc)
        if w is not None:
            close_request(d, w)
        d.close()
        try:
            status = proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            status = proc.wait()
        if w is None or status != 0:
            failures.append(f"start {n}: window {'closed' if w else 'not found'}, status {status}")
finally:
    os.unlink(recording)
for failure in failures:
    print("FAIL " + failure)
print(f"{COUNT - len(failures)} of {COUNT} starts drew their first frame and ended with status 0")
sys.exit(1 if failures else 0)
