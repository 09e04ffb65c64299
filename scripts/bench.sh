#!/usr/bin/env bash
# Measures what a frame costs (frame step and drawing, empty and at the
# heaviest load, against a bare window), then the whole process at 30 frames
# per second for 20 seconds against the bare window, side by side; last the
# batch: one thread against two on two cores, and its peak memory for a
# simulated hour and a day.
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

echo
echo "== batch, busy traffic with the operator (/usr/bin/time)"
program="$REPO/build-release/elevator"
for jobs in 1 2; do
    /usr/bin/time -f "  8 runs of 8 h, --jobs $jobs on 2 cores: %e s wall" \
        taskset -c 0,1 "$program" --batch --duration 8h --runs 8 --jobs "$jobs" >/dev/null
done
for duration in 1h 24h; do
    /usr/bin/time -f "  one run of $duration: %e s wall, peak RSS %M KiB" \
        "$program" --batch --duration "$duration" --jobs 1 >/dev/null
done
