#!/usr/bin/python3
"""Starts the real program and ends it from outside, as a person would: with
Escape, and with the window's close button (a WM_DELETE_WINDOW request). Also
starts it beside missing and broken assets, presses Escape in another window
that has the focus, piles up pointer motion ahead of a key, and fixes a
failing operator script on disk and reloads it with R, and plays a challenge
and records it. Run it under tools/with-xvfb.sh:
the server must be its own, so that no other test's window or key press
interferes.

usage: end_to_end.py PROGRAM REPOSITORY window|record|missing|empty|truncated|random
       end_to_end.py --launcher INSTALLED_LAUNCHER   (started from /, Escape only)
       end_to_end.py --installed INSTALLED_LAUNCHER BUILT_PROGRAM
           (from a directory of the user's: a recording, its replay and a series
           with relative paths; the built program from there finds its assets)"""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from screen import ASSETS  # noqa: E402
from xdriver import (close_request, find_window, point, press_escape,  # noqa: E402
                     press_key, release_key, tap)
from Xlib import X, Xutil, display  # noqa: E402

LAUNCHER_ONLY = sys.argv[1] == "--launcher"
INSTALLED = sys.argv[1] == "--installed"
PROGRAM, REPO = os.path.abspath(sys.argv[2 if LAUNCHER_ONLY or INSTALLED else 1]), None
if INSTALLED:
    BUILT = os.path.abspath(sys.argv[3])
elif not LAUNCHER_ONLY:
    REPO, GROUP = os.path.abspath(sys.argv[2]), sys.argv[3]
DISPLAY = os.environ["DISPLAY"]
failures = []
proc_running = [None]  # the program of the run in progress
said = []  # the lines its stderr has written so far


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait_exit(proc, timeout=10):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def wait_until(condition, timeout=30):
    """Waits for what the program shows, a line or a file, with a generous
    timeout only as the last resort; whether it came."""
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.02)
    return condition()


def recorded(path, step):
    """Whether the recording at `path` has its checksum line of frame step
    `step`: the program has run that far (it flushes at each)."""
    try:
        with open(path) as f:
            return any(line.startswith(f"h {step} ") for line in f)
    except OSError:
        return False


def run(name, cwd, end, inspect=None, seconds=0.3, args=(), program=None, until=None):
    """Starts the program, lets it draw for `seconds` (or until `until()`
    holds), looks at it, ends it with `end`; what it said on stderr."""
    d = display.Display(DISPLAY)
    proc = subprocess.Popen([program or PROGRAM, *args], cwd=cwd, stderr=subprocess.PIPE, text=True,
                            env=dict(os.environ, DISPLAY=DISPLAY))
    proc_running[0] = proc
    said.clear()
    reader = threading.Thread(target=lambda: said.extend(proc.stderr), daemon=True)
    reader.start()
    try:
        w = find_window(d, proc)
        check(w is not None, f"{name}: the window 'Elevator' appears")
        if w is None:
            return None
        if until:
            check(wait_until(until), f"{name}: it gets as far as the test waits for")
        else:
            time.sleep(seconds)  # let it draw its frames
        check(proc.poll() is None, f"{name}: still running")
        if inspect:
            inspect(d, w)
        key = end(d, w)
        rc = wait_exit(proc)
        if key:
            release_key(d, key)
        check(rc == 0, f"{name}: ends with status 0 (got {rc})")
        reader.join(10)
        return "".join(said)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        d.close()


def inspect_window(d, w):
    geometry = w.get_geometry()
    check((geometry.width, geometry.height) == (1200, 600),
          f"window is 1200 by 600 (got {geometry.width} by {geometry.height})")
    origin = w.translate_coords(d.screen().root, 0, 0)
    check((-origin.x, -origin.y) == (250, 250),
          f"window stands at (250, 250) (got ({-origin.x}, {-origin.y}))")
    hints = w.get_wm_normal_hints()
    fixed = (hints.min_width, hints.min_height, hints.max_width, hints.max_height)
    check(fixed == (1200, 600, 1200, 600), f"window cannot be resized (hints {fixed})")
    # SFML 2 gives the icon as _NET_WM_ICON, SFML 3 as the WM hints' pixmap.
    icon = w.get_full_property(d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    size = tuple(icon.value[:2]) if icon else None
    hints = w.get_wm_hints()
    if size is None and hints and hints.flags & Xutil.IconPixmapHint:
        pixmap = hints.icon_pixmap  # an id, or already a Pixmap in newer python-xlib
        if isinstance(pixmap, int):
            pixmap = d.create_resource_object("pixmap", pixmap)
        geometry = pixmap.get_geometry()
        size = (geometry.width, geometry.height)
    check(size == (64, 64), f"window has the program's icon (got {size})")
    wm_class = w.get_wm_class()
    check(wm_class is not None and wm_class[0] == "elevator",
          f"window's class is the program's name (got {wm_class})")
    if LAUNCHER_ONLY:
        entry = os.path.join(os.path.dirname(os.path.dirname(PROGRAM)), "share",
                             "applications", "org.example.elevator.desktop")
        wanted = [line.strip().split("=", 1)[1] for line in open(entry)
                  if line.startswith("StartupWMClass=")]
        check(wm_class is not None and wanted == [wm_class[0]],
              f"the desktop entry's StartupWMClass names the window's class ({wanted})")


def status_line_inked(d):
    """Whether anything is written on the status line's row of the panel
    (it is blank while nothing is switched on)."""
    x0, y0 = 250 + 860, 250 + 572
    image = d.screen().root.get_image(x0, y0, 330, 24, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    panel = data[0:4]
    return any(data[i:i + 4] != panel for i in range(0, len(data), 4))


def focus_elsewhere_then_escape(d, w):
    """Escape pressed in another window that has the focus leaves the
    simulator running; with the focus back, Escape ends it."""
    other = d.screen().root.create_window(0, 0, 200, 100, 0, d.screen().root_depth)
    other.map()
    d.sync()
    time.sleep(0.2)
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.2)
    key = press_escape(d)
    time.sleep(0.5)
    check(proc_running[0].poll() is None, "Escape in another window leaves it running")
    release_key(d, key)
    time.sleep(0.1)
    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    time.sleep(0.2)
    return press_escape(d)


def motion_then_space(d, w):
    """A key behind a pile of pointer motion acts within a frame or two."""
    check(not status_line_inked(d), "the status line is blank at start")
    for i in range(900):
        point(d, 300 + i % 200, 300 + i % 50)
    key = press_key(d, "space")
    release_key(d, key)
    started = time.monotonic()
    # Taking one event a frame, the 900 motions ahead of it would hold Space
    # back for 900 frames, 30 s; taking them all at once it acts within a
    # frame or two, however slow the machine draws them.
    paused = wait_until(lambda: status_line_inked(d), timeout=15)
    took = time.monotonic() - started
    check(paused, f"Space behind 900 pointer motions pauses it ({took:.2f} s)")
    return press_escape(d)


def pixel(d, x, y):
    """The colour at (x, y) in window coordinates, as (red, green, blue)."""
    raw = d.screen().root.get_image(250 + x, 250 + y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return raw[2], raw[1], raw[0]


def click_when_lit(d, x, y, corner, hold=0.3):
    """Points at a button, waits for the frames to show it lit (so that the
    program is taking input), then clicks it."""
    from xdriver import click
    point(d, x, y)
    deadline = time.monotonic() + 10
    while pixel(d, *corner) != (255, 255, 0) and time.monotonic() < deadline:
        time.sleep(0.05)
    click(d, x, y, hold=hold)


def passenger_shown(d):
    """Whether a red passenger stands or walks anywhere in the building."""
    image = d.screen().root.get_image(250, 250, 500, 600, X.ZPixmap, 0xFFFFFFFF).data
    return any(image[i + 2] == 255 and image[i + 1] == 0 and image[i] == 0
               for i in range(0, len(image), 4))


def instant_click(d, w):
    """A click released at once, as a touchpad's tap, shorter than a frame,
    adds its passenger."""
    check(not passenger_shown(d), "no passenger before the click")
    click_when_lit(d, 1155, 45, (1122, 12), hold=0)
    deadline = time.monotonic() + 3
    while not passenger_shown(d) and time.monotonic() < deadline:
        time.sleep(0.05)
    check(passenger_shown(d), "a click of 0 ms on the add button adds a passenger")
    return press_escape(d)


def click_add(d, w):
    """A passenger added, a call, and Escape."""
    click_when_lit(d, 1155, 45, (1122, 12))
    click_when_lit(d, 667, 352, (647, 332))
    time.sleep(0.5)
    return press_escape(d)


def replay_batch(path):
    return subprocess.run([PROGRAM, "--replay", path, "--batch"], capture_output=True, text=True,
                          timeout=60)


def record_and_replay():
    """A session of the real program recorded, and replayed without a
    window; a killed program's file replays up to where it stops."""
    where = tempfile.mkdtemp(prefix="elevator-rec-")
    whole = os.path.join(where, "whole.rec")
    run("recording", REPO, click_add, args=("--record", whole))
    done = replay_batch(whole)
    check(done.returncode == 0 and "Arrived" in done.stdout and done.stderr == "",
          f"the recording replays in batch (status {done.returncode}, {done.stderr.strip()})")
    arrived = [line for line in done.stdout.splitlines() if line.startswith("Arrived")]
    check(arrived and arrived[0].split()[-1] == "1", f"it shows the passenger added ({arrived})")

    killed = os.path.join(where, "killed.rec")
    proc = subprocess.Popen([PROGRAM, "--record", killed], cwd=REPO, stderr=subprocess.DEVNULL)
    check(wait_until(lambda: recorded(killed, 60)), "the killed program recorded two seconds")
    proc.kill()
    proc.wait()
    cut = replay_batch(killed)
    check(cut.returncode == 0 and "end line is missing" in cut.stderr,
          f"a killed program's recording replays and says its end is missing ({cut.stderr.strip()})")
    shutil.rmtree(where)


def walking_script_replays():
    """A window session whose script walks tables keyed by tables and by
    functions, recorded, replays to the same end every time it is played."""
    where = tempfile.mkdtemp(prefix="elevator-rec-")
    session = os.path.join(where, "pairs.rec")
    script = os.path.join(REPO, "tests", "determinism", "mixed.lua")
    run("a script walking its tables", REPO, lambda d, w: press_escape(d),
        until=lambda: recorded(session, 90),
        args=("--operator", script, "--traffic", "busy", "--speed", "8", "--record", session))
    outcomes = [replay_batch(session) for _ in range(10)]
    good = [o for o in outcomes if o.returncode == 0 and o.stderr == ""]
    check(len(good) == 10 and len({o.stdout for o in good}) == 1,
          f"its recording replays 10 times of 10, the same each time ({len(good)} of 10: "
          f"{[o.stderr.strip() for o in outcomes if o not in good][:1]})")
    shutil.rmtree(where)


def box_shown(d):
    """Whether a box stands over the building: its white left edge."""
    return pixel(d, 48, 250) == (255, 255, 255)


def challenge_played_through(d, w):
    """A challenge's goals hold the game paused until a key hides them, and
    that key (A) does nothing else; its result's box is hidden by a click on
    the add button, which adds nobody; the next click does."""
    check(wait_until(lambda: box_shown(d) and status_line_inked(d), timeout=10),
          "a challenge: its goals' box, the game paused")
    time.sleep(0.5)
    check(box_shown(d) and status_line_inked(d), "a challenge: still paused while they show")
    tap(d, "a")
    check(wait_until(lambda: not box_shown(d), timeout=5), "a challenge: A hides the goals")
    time.sleep(0.3)
    check(not status_line_inked(d),
          "a challenge: the game goes on, and A has not switched the operator on")
    check(wait_until(lambda: any("over:" in line for line in said), timeout=20),
          "a challenge: it ends two seconds later")
    check(wait_until(lambda: box_shown(d), timeout=5), "a challenge: its result's box")
    point(d, 1155, 45)
    time.sleep(0.2)
    from xdriver import click
    click(d, 1155, 45)
    check(wait_until(lambda: not box_shown(d), timeout=5), "a challenge: a click hides the result")
    time.sleep(0.5)
    check(not passenger_shown(d), "a challenge: the click that hides it adds nobody")
    click(d, 1155, 45)
    check(wait_until(lambda: passenger_shown(d), timeout=5), "a challenge: the next click adds one")
    return press_escape(d)


def challenge_recorded():
    """A challenge played in the real window, recorded; the recording
    replays without a window to the same end: the pause is in its steps."""
    where = tempfile.mkdtemp(prefix="elevator-challenge-")
    path = os.path.join(where, "two.challenge")
    with open(path, "w") as f:
        f.write("name: Two seconds\nabout: Wait two seconds.\ntraffic: off\noperator: off\n"
                "duration: 2s\nruns: 1\ngoal: delivered >= 1\n")
    session = os.path.join(where, "challenge.rec")
    os.environ["XDG_STATE_HOME"] = os.path.join(where, "state")
    try:
        run("a challenge", REPO, challenge_played_through,
            args=("--challenge", path, "--record", session))
    finally:
        del os.environ["XDG_STATE_HOME"]
    done = replay_batch(session)
    arrived = [line for line in done.stdout.splitlines() if line.startswith("Arrived")]
    check(done.returncode == 0 and done.stderr == "" and arrived
          and arrived[0].split()[-1] == "1",
          f"the challenge's recording replays in batch to its one passenger "
          f"(status {done.returncode}, {done.stderr.strip()}, {arrived})")
    shutil.rmtree(where)


def broken_assets(damage, broken):
    root = tempfile.mkdtemp(prefix="elevator-e2e-")
    for sub in ("Fonts", "Images"):
        shutil.copytree(os.path.join(REPO, sub), os.path.join(root, sub))
    for asset in broken:
        damage(os.path.join(root, asset))
    return root


def empty(path):
    open(path, "wb").close()


def truncated(path):
    with open(path, "rb") as f:
        head = f.read(100)
    with open(path, "wb") as f:
        f.write(head)


def random_bytes(path):
    with open(path, "wb") as f:
        f.write(random.Random(path).randbytes(4096))


def operator_fixed_and_reloaded():
    """A script that fails at its first call switches the operator off; fixed
    on disk and reloaded with R, it takes over: it says so on stderr."""
    where = tempfile.mkdtemp(prefix="elevator-e2e-")
    script = os.path.join(where, "mine.lua")
    with open(script, "w") as f:
        f.write("function decide(state)\n  return {9}\nend\n")

    def fix_and_reload(d, w):
        with open(script, "w") as f:
            f.write("function decide(state)\n  if not said then print('taken over') said = true end\n"
                    "  return {}\nend\n")
        tap(d, "r")
        check(wait_until(lambda: any("taken over" in line for line in said)),
              "after R the fixed script is called")

    err = run("a script fixed and reloaded with R", REPO, lambda d, w: press_escape(d),
              fix_and_reload, args=("--operator", script, "--traffic", "busy"))
    failed = f"elevator: {script}:2: decide(state) returned 9, not a floor 0-5 (run seed 20261221"
    check(err is not None and failed in err, f"the failure is one line: {failed} (said: {err!r})")
    check(err is not None and "taken over" in err.split(failed)[-1],
          "the fixed script takes over after R")
    shutil.rmtree(where)


def stuck_script_ends_the_program():
    """A script stuck in one C function that never returns to Lua (a __call
    chain resolves inside Lua's call) cannot be stopped: past the time limit
    the program ends by itself with the script's line and status 1, and what
    it writes is complete first: the recording has its end, the passenger
    log and the trace are in place."""
    where = tempfile.mkdtemp(prefix="elevator-e2e-")
    script = os.path.join(where, "stuck.lua")
    with open(script, "w") as f:
        f.write("function decide(s)\n"
                "  local t = setmetatable({}, {}) getmetatable(t).__call = t t()\nend\n")
    session, log, trace = (os.path.join(where, name) for name in ("s.rec", "p.csv", "t.jsonl"))
    d = display.Display(DISPLAY)
    proc = subprocess.Popen([PROGRAM, "--operator", script, "--traffic", "busy", "--record",
                             session, "--passengers", log, "--trace", trace], cwd=REPO,
                            stderr=subprocess.PIPE, text=True, env=dict(os.environ, DISPLAY=DISPLAY))
    try:
        check(find_window(d, proc) is not None, "a stuck script: the window appears")
        started = time.monotonic()
        rc = wait_exit(proc, timeout=20)
        took = time.monotonic() - started
        err = proc.stderr.read()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        d.close()
    check(rc == 1 and took < 10, f"a stuck script ends the program, status 1 ({rc}, {took:.1f} s)")
    check(err.endswith("stuck.lua:2: time limit reached (2 s of CPU per call), in a call that "
                       "could not be stopped (run seed 20261221, at 00:00:00)\n")
          and err.count("\n") == 1, f"a stuck script: its one line says why ({err!r})")
    ended = open(session).read().splitlines()[-1:] if os.path.isfile(session) else []
    check(ended and ended[0].startswith("end "), f"a stuck script: the recording has its end ({ended})")
    rows = open(log).read().splitlines() if os.path.isfile(log) else []
    check(rows[:1] and rows[0].startswith("run,passenger,"),
          f"a stuck script: the passenger log is in place ({rows[:1]})")
    check(os.path.isfile(trace), "a stuck script: the trace is in place")
    shutil.rmtree(where)


def heavy_script_still_answers():
    """A legal script that spends nearly all of its budget on every call and
    asks to be called every tick: at x8, where a step's ticks take longest,
    Escape held for half a second, the close button and SIGTERM end the
    window within a second, and so does the close button at x1. A step whose
    ticks take long is cut short, and its recording keeps the ticks it ran,
    so that it replays to the same end."""
    where = tempfile.mkdtemp(prefix="elevator-e2e-")
    script = os.path.join(where, "heavy.lua")
    with open(script, "w") as f:
        f.write("function decide(s)\n  local x = 0\n  for i = 1, 4.5e6 do x = x + i end\n"
                "  return {}, {wake = 1 / 30}\nend\n")

    def held_escape(d, w):
        key = press_escape(d)
        time.sleep(0.5)
        release_key(d, key)

    endings = {"Escape held for half a second": held_escape, "the close button": close_request,
               "SIGTERM": lambda d, w: proc_running[0].send_signal(signal.SIGTERM)}
    # At x1 a step has one tick to run, which is never cut: one ending shows it.
    for speed, ends in (("1", ["the close button"]), ("8", list(endings))):
        for name in ends:
            end = endings[name]
            took = []
            session = os.path.join(where, f"heavy-{speed}.rec")

            def timed_end(d, w, end=end):
                started = time.monotonic()
                end(d, w)
                proc_running[0].wait(10)
                took.append(time.monotonic() - started)

            err = run(f"a heavy script at x{speed}, ended by {name}", REPO, timed_end, seconds=1,
                      args=("--operator", script, "--traffic", "busy", "--speed", speed,
                            "--record", session))
            check(took and took[0] < 1.0, f"a heavy script at x{speed}: {name} ends it within a "
                                          f"second ({took})")
            check(err == "", f"a heavy script at x{speed}: it says nothing ({err!r})")
        cut = [line for line in open(session) if " t " in line]
        check(bool(cut) == (speed == "8"), f"a heavy script at x{speed}: steps cut short are "
                                          f"recorded only where its ticks took long ({cut[:2]})")
        replayed = replay_batch(session)
        check(replayed.returncode == 0 and replayed.stderr == "",
              f"a heavy script at x{speed}: its recording replays to its end "
              f"({replayed.returncode}, {replayed.stderr.strip()!r})")
    shutil.rmtree(where)


def passenger_lists_in_the_window():
    """The window takes its passengers from a list and writes the log as they
    finish, the ones still in the building when it closes too, closed here by
    SIGTERM as a user's kill would; its recording keeps the list, so the
    replay needs no other file."""
    where = tempfile.mkdtemp(prefix="elevator-lists-")
    arrivals = os.path.join(where, "arrivals.csv")
    log = os.path.join(where, "log.csv")
    session = os.path.join(where, "session.rec")
    with open(arrivals, "w") as f:
        f.write("created,start,destination\n0.1,0,3\n0.2,4,1\n0.3,2,5\n0.4,5,0\n0.5,1,2\n")
    # Past frame step 30, the last passenger (0.5 s) has come.
    err = run("a passenger list in the window", REPO,
              lambda d, w: proc_running[0].send_signal(signal.SIGTERM),
              until=lambda: recorded(session, 30),
              args=("--arrivals", arrivals, "--passengers", log, "--operator", "--record",
                    session))
    rows = open(log).read().splitlines() if os.path.isfile(log) else []
    check(err is not None and "elevator:" not in err and rows[:1] == ["run,passenger,created,start,destination,boarded,alighted,"
                                     "waiting,transit,refused,stood"] and len(rows) == 6
          and sorted(r.split(",")[1] for r in rows[1:]) == ["1", "2", "3", "4", "5"],
          f"the log has a row for each of the 5 passengers ({rows}, said: {err!r})")
    done = replay_batch(session)
    arrived = [line for line in done.stdout.splitlines() if line.startswith("Arrived")]
    check(done.returncode == 0 and arrived and arrived[0].split()[-1] == "5",
          f"its recording replays the list ({arrived}, {done.stderr.strip()})")
    shutil.rmtree(where)


def installed_with_relative_paths():
    """The installed launcher from a directory of the user's: the files it is
    named land there, not where the program's assets are."""
    user = tempfile.mkdtemp(prefix="elevator-user-")
    err = run("installed, recording", user, close_request, args=("--record", "session.rec"))
    check(err is not None and "Failed to load" not in err, "installed, it finds every asset")
    check(os.path.isfile(os.path.join(user, "session.rec")),
          "the recording is in the user's directory")
    replayed = subprocess.run([PROGRAM, "--replay", "session.rec", "--batch"], cwd=user,
                              capture_output=True, text=True, timeout=60)
    check(replayed.returncode == 0 and "Arrived" in replayed.stdout,
          f"it replays from the user's directory (status {replayed.returncode}, "
          f"{replayed.stderr.strip()})")
    series = subprocess.run([PROGRAM, "--batch", "--duration", "10m", "--series", "day.csv"],
                            cwd=user, capture_output=True, text=True, timeout=60)
    path = os.path.join(user, "day.csv")
    check(series.returncode == 0 and os.path.isfile(path)
          and open(path).readline().startswith("run,seed,minute"),
          f"the series is written in the user's directory ({series.stderr.strip()})")
    err = run("built program from elsewhere", user, close_request, program=BUILT)
    check(err is not None and "Failed to load" not in err,
          "the built program started from elsewhere finds its assets beside it")
    shutil.rmtree(user)


if INSTALLED:
    installed_with_relative_paths()
elif LAUNCHER_ONLY:
    err = run("installed launcher", "/", lambda d, w: press_escape(d), inspect_window)
    check(err is not None and "Failed to load" not in err, "it finds every asset")
elif GROUP == "record":
    record_and_replay()
    challenge_recorded()
    walking_script_replays()
    passenger_lists_in_the_window()
elif GROUP == "window":
    err = run("Escape", REPO, lambda d, w: press_escape(d), inspect_window)
    check(err == "", f"a start says nothing on stderr ({err!r})")
    run("close button", REPO, close_request)
    run("focus elsewhere", REPO, focus_elsewhere_then_escape)
    run("pointer motion ahead of a key", REPO, motion_then_space)
    run("a click shorter than a frame", REPO, instant_click)
    operator_fixed_and_reloaded()
    stuck_script_ends_the_program()
    heavy_script_still_answers()
    # A folder of pictures named Images, with none of the program's in it,
    # is not where its assets are: it finds them beside itself.
    pictures = tempfile.mkdtemp(prefix="elevator-home-")
    for sub in ("Fonts", "Images"):
        os.mkdir(os.path.join(pictures, sub))
    open(os.path.join(pictures, "Images", "holiday.png"), "wb").close()
    err = run("a home with Images/ and Fonts/", pictures, lambda d, w: press_escape(d))
    check(err is not None and "Failed to load" not in err,
          f"started where Images/ holds other pictures, it finds its own ({err!r})")
    shutil.rmtree(pictures)
else:
    # Each asset, and all of them at once, broken in one way.
    damage = {"missing": os.remove, "empty": empty, "truncated": truncated,
              "random": random_bytes}[GROUP]
    for broken in [[a] for a in ASSETS] + [ASSETS]:
        label = f"{GROUP}: {broken[0] if len(broken) == 1 else 'all assets'}"
        where = broken_assets(damage, broken)
        # A place with none of the files is not where they are: with all of
        # them gone the program is started from a copy of its own, beside
        # which there are none either.
        program = None
        if GROUP == "missing" and len(broken) > 1:
            program = os.path.join(where, "elevator")
            shutil.copy(PROGRAM, program)
        # With everything broken at once it runs 300 frames, which its
        # recording's checksum line of step 300 says it has.
        session = os.path.join(where, "session.rec")
        err = run(label, where, lambda d, w: press_escape(d),
                  until=(lambda: recorded(session, 300)) if len(broken) > 1 else None,
                  args=("--record", session), program=program)
        check(err is not None and "Failed to load" in err, f"{label}: SFML reports it")
        shutil.rmtree(where)

sys.exit(1 if failures else 0)
