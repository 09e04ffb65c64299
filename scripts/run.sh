#!/usr/bin/env bash
# Builds the simulator if needed and starts it beside its assets.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}"
build --target elevator
cd "$REPO"  # the program reads Fonts/ and Images/ from its working directory
exec "$BUILD/elevator"
