"""Drives the real program on the X server of DISPLAY (a private one, from
tools/with-xvfb.sh), as a person would: shared by the end-to-end test and the
screenshot script."""

import subprocess
import time

from Xlib import X, XK, protocol
from Xlib.ext import xtest

WINDOW_ORIGIN = (250, 250)


def find_window(d, proc, timeout=15):
    """The mapped top-level window titled 'Elevator', or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        for w in d.screen().root.query_tree().children:
            try:
                if w.get_wm_name() == "Elevator" and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:  # a window that vanished while we looked
                pass
        time.sleep(0.05)
    return None


def press_key(d, name):
    """Holds a key down, named as X names it ("Escape", "space", "t");
    returns its code, to release it later."""
    key = d.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(d, X.KeyPress, key)
    d.sync()
    return key


def press_escape(d):
    """Holds Escape down; returns the key code, to release it later."""
    return press_key(d, "Escape")


def release_key(d, key):
    xtest.fake_input(d, X.KeyRelease, key)
    d.sync()


def tap(d, name):
    """A key pressed and released, with time for a frame to take its event."""
    release_key(d, press_key(d, name))
    time.sleep(0.1)


def close_request(d, w):
    """What the close button sends: WM_DELETE_WINDOW in a WM_PROTOCOLS message."""
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.sync()


def point(d, x, y):
    """Moves the pointer to (x, y) in window coordinates."""
    xtest.fake_input(d, X.MotionNotify, x=WINDOW_ORIGIN[0] + x, y=WINDOW_ORIGIN[1] + y)
    d.sync()


def click(d, x, y, hold=0.1):
    """A left click at (x, y) in window coordinates, held over a few frames."""
    point(d, x, y)
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    time.sleep(hold)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    time.sleep(0.1)


def screenshot(display_name, path):
    """The window's 1200 by 600 pixels as a PNG (ImageMagick's import)."""
    x, y = WINDOW_ORIGIN
    subprocess.run(["import", "-display", display_name, "-window", "root", "-crop",
                    f"1200x600+{x}+{y}", "+repage", path], check=True)
