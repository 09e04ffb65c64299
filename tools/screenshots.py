#!/usr/bin/python3
"""Takes the README's pictures: the start screen, a trip, the key guide,
the building running itself, the window in English, the operator's panel
on and off, a failed script, and a challenge's goals and result in Polish
and in English, in the real program, clicked through and keyed in as a
person would. Run it under tools/with-xvfb.sh.

usage: screenshots.py PROGRAM REPOSITORY OUTPUT_DIRECTORY"""

import os
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import display

from screen import centre
from xdriver import click, find_window, point, press_escape, release_key, screenshot, tap

PROGRAM, REPO, OUT = (os.path.abspath(a) for a in sys.argv[1:4])

START_UP, END_UP, ADD = centre("startUp"), centre("endUp"), centre("addButton")


def call(floor):
    return centre(f"call{floor}")


name = os.environ["DISPLAY"]
d = display.Display(name)
proc = subprocess.Popen([PROGRAM], cwd=REPO, env=dict(os.environ, DISPLAY=name),
                        stderr=subprocess.DEVNULL)
try:
    if find_window(d, proc) is None:
        sys.exit("the window did not appear")
    point(d, 300, 560)  # out of the panel's way
    time.sleep(0.5)
    screenshot(name, os.path.join(OUT, "start.png"))

    # Two passengers from floor 0 to floor 3, one from floor 2 to floor 5.
    for _ in range(3):
        click(d, *END_UP)
    click(d, *ADD)
    click(d, *ADD)
    for _ in range(2):
        click(d, *START_UP)
        click(d, *END_UP)
    click(d, *ADD)
    point(d, 300, 560)
    time.sleep(0.9)
    screenshot(name, os.path.join(OUT, "trip-1-walking-in.png"))

    time.sleep(1.6)  # both on floor 0 have boarded by now
    click(d, *call(3))
    time.sleep(1.2)
    screenshot(name, os.path.join(OUT, "trip-2-riding.png"))

    time.sleep(1.6)  # at floor 3 the riders alight and walk away
    screenshot(name, os.path.join(OUT, "trip-3-alighting.png"))

    click(d, *call(2))
    time.sleep(1.2)
    screenshot(name, os.path.join(OUT, "trip-4-boarding.png"))

    # The key guide, then the building on its own: busy traffic, the
    # operator and the statistics, a few minutes of it at x8.
    point(d, 300, 560)
    tap(d, "h")
    time.sleep(0.3)
    screenshot(name, os.path.join(OUT, "keys.png"))
    tap(d, "h")
    for key in ("t", "t", "a", "s", "4"):
        tap(d, key)
    time.sleep(25)
    screenshot(name, os.path.join(OUT, "running-itself.png"))

    key = press_escape(d)
    proc.wait(10)
    release_key(d, key)
finally:
    if proc.poll() is None:
        proc.kill()

# The same building in English, a few minutes in, paused with the key guide.
proc = subprocess.Popen([PROGRAM, "--lang", "en", "--traffic", "busy", "--operator", "--stats",
                         "--speed", "8"], cwd=REPO, env=dict(os.environ, DISPLAY=name),
                        stderr=subprocess.DEVNULL)
try:
    if find_window(d, proc) is None:
        sys.exit("the English window did not appear")
    point(d, 300, 560)
    time.sleep(12)
    tap(d, "space")
    tap(d, "h")
    time.sleep(0.3)
    screenshot(name, os.path.join(OUT, "english.png"))
    key = press_escape(d)
    proc.wait(10)
    release_key(d, key)
finally:
    if proc.poll() is None:
        proc.kill()

# The operator's panel (D) on a script at work, paused at a decision (G):
# a script that serves the oldest passenger first, so that queues form, and
# logs why; then A switches the operator off and the panel says so.
scripts = tempfile.mkdtemp()
oldest = os.path.join(scripts, "oldest.lua")  # its name on the panel
with open(oldest, "w") as script:
    script.write("function decide(state)\n  local presses = {}\n"
                 "  for _, rider in ipairs(state.riding) do\n"
                 "    presses[#presses + 1] = rider.destination\n  end\n"
                 "  local first = state.waiting[1]\n"
                 "  if first and #presses == 0 then\n"
                 "    log('oldest at ' .. first.floor .. ', ' .. math.floor(first.waited) .. ' s')\n"
                 "    presses[1] = first.floor\n  end\n  return presses\nend\n")
proc = subprocess.Popen([PROGRAM, "--traffic", "busy", "--operator", oldest,
                         "--speed", "8"], cwd=REPO, env=dict(os.environ, DISPLAY=name),
                        stderr=subprocess.DEVNULL)
try:
    if find_window(d, proc) is None:
        sys.exit("the window did not appear")
    point(d, 300, 560)
    time.sleep(10)
    for key in ("d", "space", "g"):
        tap(d, key)
    time.sleep(0.5)
    screenshot(name, os.path.join(OUT, "operator-panel.png"))
    tap(d, "a")
    time.sleep(0.5)
    screenshot(name, os.path.join(OUT, "operator-panel-off.png"))
    key = press_escape(d)
    proc.wait(10)
    release_key(d, key)
finally:
    if proc.poll() is None:
        proc.kill()
    os.unlink(oldest)
    os.rmdir(scripts)

# A script that fails: the operator goes off, and the reason stands over the
# building until R reloads the script.
with tempfile.NamedTemporaryFile("w", suffix=".lua", prefix="mine-", delete=False) as mine:
    mine.write("function decide(state)\n  local presses = {}\n"
               "  for _, p in ipairs(state.waiting) do\n"
               "    presses[#presses + 1] = p.floor + 4\n  end\n  return presses\nend\n")
proc = subprocess.Popen([PROGRAM, "--traffic", "busy", "--operator", mine.name],
                        cwd=REPO, env=dict(os.environ, DISPLAY=name), stderr=subprocess.DEVNULL)
try:
    if find_window(d, proc) is None:
        sys.exit("the window did not appear")
    point(d, 300, 560)
    time.sleep(12)
    screenshot(name, os.path.join(OUT, "operator-failed.png"))
    key = press_escape(d)
    proc.wait(10)
    release_key(d, key)
finally:
    if proc.poll() is None:
        proc.kill()
    os.unlink(mine.name)

# A challenge in each language: its goals, the game paused until they are
# hidden, and its result at the end (sixty-in-three with the built-in
# operator at x8, over some 16 s after the goals are hidden), its stars kept
# in a state directory of its own.
def challenge_pictures(suffix, language):
    state = tempfile.mkdtemp(prefix="elevator-state-")
    proc = subprocess.Popen([PROGRAM, "--challenge", "sixty-in-three", "--speed", "8",
                             "--lang", language], cwd=REPO,
                            env=dict(os.environ, DISPLAY=name, XDG_STATE_HOME=state),
                            stderr=subprocess.PIPE, text=True)
    said = []
    reader = threading.Thread(target=lambda: said.extend(proc.stderr), daemon=True)
    reader.start()
    try:
        if find_window(d, proc) is None:
            sys.exit("the challenge's window did not appear")
        point(d, 300, 560)
        time.sleep(2)
        screenshot(name, os.path.join(OUT, f"challenge-goals{suffix}.png"))
        tap(d, "space")  # hides the goals, and the game starts
        deadline = time.monotonic() + 60
        while not any("over:" in line for line in said) and time.monotonic() < deadline:
            time.sleep(0.1)
        if not any("over:" in line for line in said):
            sys.exit("the challenge did not end")
        time.sleep(0.5)
        screenshot(name, os.path.join(OUT, f"challenge-result{suffix}.png"))
        key = press_escape(d)
        proc.wait(10)
        release_key(d, key)
    finally:
        if proc.poll() is None:
            proc.kill()
        subprocess.run(["rm", "-rf", state], check=False)


challenge_pictures("", "pl")
challenge_pictures("-en", "en")
