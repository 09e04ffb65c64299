#!/usr/bin/env bash
# Starts the release build COUNT times in a row (default 500) on an X server
# that resets when its last client leaves, as xvfb-run starts it, and closes
# it after its first frame; every start must draw it and end with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

count="${1:-500}"
install_missing "${BUILD_PACKAGES[@]}" xvfb python3 python3-xlib
build release --target elevator
cd "$REPO"
exec "$REPO/tools/with-xvfb.sh" --reset /usr/bin/python3 "$REPO/tests/start_stress.py" \
    "$REPO/build-release/elevator" "$count"
