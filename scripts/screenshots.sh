#!/usr/bin/env bash
# Takes the README's screenshots into docs/.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" xvfb python3 python3-xlib imagemagick
build release --target elevator
mkdir -p "$REPO/docs"
"$REPO/tools/with-xvfb.sh" /usr/bin/python3 "$REPO/tools/screenshots.py" \
    "$REPO/build-release/elevator" "$REPO" "$REPO/docs"
