"""The table of tests/screen.def for the Python tools and tests: the controls'
hit boxes, the boxes of the captions and the asset files."""

import os
import re

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "screen.def")

CONTROLS = {}  # name: (left, top, right, bottom), inclusive
TEXTS = {}
OVERLAYS = {}
ASSETS = []

with open(TABLE) as table:
    for line in table:
        box = re.match(r"(CONTROL|TEXT|OVERLAY)\((\w+), *(\d+), *(\d+), *(\d+), *(\d+)\)$", line)
        if box:
            kind = {"CONTROL": CONTROLS, "TEXT": TEXTS, "OVERLAY": OVERLAYS}[box[1]]
            kind[box[2]] = tuple(map(int, box.groups()[2:]))
        asset = re.match(r'ASSET\("([^"]+)"\)$', line)
        if asset:
            ASSETS.append(asset[1])


def centre(control):
    """Where a click on the control aims: the middle of its box."""
    left, top, right, bottom = CONTROLS[control]
    return (left + right) // 2, (top + bottom) // 2
