#!/usr/bin/env bash
# Builds everything and runs the whole test suite on one private X server.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" libgtest-dev xvfb xauth python3 python3-xlib
build

# Always a fresh Xvfb with no window manager, so that window placement and
# pixels are the same on every machine; xvfb-run fails loudly if it cannot start.
# -noreset: the server must not reset between two tests that leave and connect.
cd "$BUILD"
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" \
    ctest --output-on-failure --no-tests=error -j "$JOBS"
