#!/usr/bin/env bash
# Builds the simulator if needed (quietly; a failing step shows its output)
# and starts it beside its assets, with the arguments given (scripts/run.sh
# --batch ..., say).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}"
build release --target elevator
cd "$REPO"  # the program reads Fonts/ and Images/ from its working directory
exec "$REPO/build-release/elevator" "$@"
