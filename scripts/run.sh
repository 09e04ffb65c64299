#!/usr/bin/env bash
# Builds the simulator if needed (quietly; a failing step shows its output)
# and starts it with the arguments given (scripts/run.sh --batch ..., say),
# in the caller's directory: it finds its assets beside the executable.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}"
build release --target elevator
exec "$REPO/build-release/elevator" "$@"
