#!/usr/bin/env bash
# Measures what a frame costs (frame step and drawing, empty and at the
# heaviest load, against a bare window), then the whole process at 30 frames
# per second for 20 seconds against the bare window, side by side.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" libbenchmark-dev xvfb time
build release --target frame_bench elevator bare_window
cd "$REPO"
seconds="${ELEVATOR_BENCH_SECONDS:-20}"

"$REPO/tools/with-xvfb.sh" bash -c '
    set -e
    echo "== frame cost"
    "$1/frame_bench" 2>/dev/null
    echo
    echo "== whole process, ${2} s at 30 frames per second (/usr/bin/time -v)"
    for program in elevator bare_window; do
        /usr/bin/time -v -o "/tmp/cost-$program.txt" timeout -s TERM "$2" "$1/$program" \
            2>/dev/null || true
        awk -v p="$program" -F": " "
            /User time/ {u = \$2} /System time/ {s = \$2} /Maximum resident/ {m = \$2}
            END {printf \"  %-12s CPU %.2f s (user %.2f, system %.2f), peak RSS %.1f MiB\\n\",
                 p, u + s, u, s, m / 1024}" "/tmp/cost-$program.txt"
    done
' bench "$REPO/build-release" "$seconds"
