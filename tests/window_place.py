#!/usr/bin/python3
"""Where the real program's window opens on this X server's desktop: at
(250, 250), unless part of it would be off a desktop too small for that;
then as far up and left as it takes for all of it to show.

usage: window_place.py PROGRAM X Y   (run under tools/with-xvfb.sh --screen WxH)"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from xdriver import find_window  # noqa: E402
from Xlib import display  # noqa: E402

program, expected = sys.argv[1], (int(sys.argv[2]), int(sys.argv[3]))
d = display.Display()
proc = subprocess.Popen([program], stderr=subprocess.PIPE)
try:
    w = find_window(d, proc)
    if w is None:
        print("FAIL no window")
        sys.exit(1)
    # SFML maps the window where X puts it, then moves it: the place it ends
    # at within a few frames is the one the user sees.
    deadline = time.monotonic() + 3
    while True:
        origin = w.translate_coords(d.screen().root, 0, 0)
        place = (-origin.x, -origin.y)
        if place == expected or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    screen = (d.screen().width_in_pixels, d.screen().height_in_pixels)
    ok = place == expected
    print(("ok   " if ok else "FAIL ") + f"on a desktop of {screen[0]}x{screen[1]} the window "
          f"opens at {place}, expected {expected}")
    sys.exit(0 if ok else 1)
finally:
    proc.terminate()
    proc.wait(10)
