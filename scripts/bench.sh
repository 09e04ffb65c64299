#!/usr/bin/env bash
# Measures what a frame costs (frame step and drawing, empty and at the
# heaviest load, against a bare window), then the whole process at 30 frames
# per second for 20 seconds against the bare window, side by side; last the
# batch: one thread against two on two cores, and its peak memory for a
# simulated hour and a day.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# A measure that finds a wrong answer (figures that should be the same and
# are not) says so and ends the script with status 1, after the rest.
wrong=0

install_missing "${BUILD_PACKAGES[@]}" libbenchmark-dev xvfb time python3-dev pybind11-dev python3-numpy
build release --target frame_bench elevator bare_window
cd "$REPO"
seconds="${ELEVATOR_BENCH_SECONDS:-20}"
costs="$(mktemp -d)"  # of this run's own, should another run at the same time
trap 'rm -rf "$costs"' EXIT

"$REPO/tools/with-xvfb.sh" bash -c '
    set -e
    echo "== frame cost"
    "$1/frame_bench" 2>/dev/null
    echo
    echo "== whole process, ${2} s at 30 frames per second (/usr/bin/time -v)"
    for program in elevator bare_window; do
        /usr/bin/time -v -o "$3/$program.txt" timeout -s TERM "$2" "$1/$program" \
            2>/dev/null || true
        awk -v p="$program" -F": " "
            /User time/ {u = \$2} /System time/ {s = \$2} /Maximum resident/ {m = \$2}
            END {printf \"  %-12s CPU %.2f s (user %.2f, system %.2f), peak RSS %.1f MiB\\n\",
                 p, u + s, u, s, m / 1024}" "$3/$program.txt"
    done
' bench "$REPO/build-release" "$seconds" "$costs"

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

echo
echo "== the operator as a script (operators/builtin.lua against the built-in one)"
# The same figures byte for byte: every pattern, three seeds, 8 hours each,
# the JSON's per-run figures compared whole (the head names the script).
same=0 differ=0
for pattern in light busy up-peak down-peak lunch interfloor; do
    for seed in 1 2 3; do
        ours="$("$program" --batch --traffic "$pattern" --seed "$seed" --duration 8h --format json |
            grep -v operator_script)"
        scripted="$("$program" --batch --traffic "$pattern" --seed "$seed" --duration 8h \
            --format json --operator operators/builtin.lua | grep -v operator_script)"
        if [ "$ours" = "$scripted" ]; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            wrong=1
            echo "  DIFFERS: $pattern seed $seed"
        fi
    done
done
echo "  $same of $((same + differ)) runs of 8 h give the same figures"
# Five runs each, interleaved, so that a busy moment of the machine shows
# as a spread rather than as a cost of one of the two.
for round in 1 2 3 4 5; do
    for operator in "" operators/builtin.lua; do
        /usr/bin/time -f "  busy 24 h, one core, ${operator:-built-in}: %e s wall, %U s user, peak RSS %M KiB" \
            taskset -c 0 "$program" --batch --duration 24h --jobs 1 ${operator:+--operator "$operator"} >/dev/null
    done
done 2>&1 | sort

echo
# The Python module, where the release build has it: a busy day with the
# port of builtin.lua beside builtin.lua, and a step of the environment
# beside the rules' own work for the same calls.
if [ -d "$REPO/build-release/python/elevator" ]; then
    install_missing python3-numpy
    PYTHONPATH="$REPO/build-release/python" taskset -c 0 /usr/bin/python3 \
        "$REPO/bench/python_bench.py" 5 || wrong=1
else
    echo "== no Python module in build-release (it needs python3-dev and pybind11-dev)"
fi

echo
echo "== hostile operator scripts: what a 10-minute batch run says, and its status"
hostile="$(mktemp -d)"
trap 'rm -rf "$costs" "$hostile"' EXIT
i=0
while IFS= read -r body; do
    i=$((i + 1))
    printf '%b\n' "$body" >"$hostile/$i.lua"
    status=0
    out="$("$program" --batch --duration 10m --operator "$hostile/$i.lua" 2>"$hostile/err")" ||
        status=$?
    printf '  %-72s | %s | %s | %s\n' "$body" "$status" "$(sed "s|$hostile/||" "$hostile/err")" \
        "$([ -z "$out" ] && echo "no report" || echo "REPORT PRINTED")"
done <<'SCRIPTS'
function decide(s) return {
function decide(s) return nil + 1 end
function decide(s) while true do end end
function decide(s) return decide(s) + 1 end
function decide(s) local t = {} while true do t[#t + 1] = ('x'):rep(4096) .. #t end end
function decide(s) while true do pcall(function() while true do end end) end end
function decide(s) os.execute('ls') end
function decide(s) return io.open('/etc/passwd') end
function decide(s) require('os') end
function decide(s) return assert(load(string.char(27) .. 'Lua')) end
function decide(s) return {6} end
function decide(s) return {-1} end
function decide(s) return {2.5} end
function decide(s) return 'up' end
function decide(s) local t = {} for i = 1, 1000000 do t[i] = 1 end return t end
function decide(s) return setmetatable({}, {__len = function() while true do end end}) end
setmetatable({}, {__gc = function() while true do end end})
SCRIPTS

echo
echo "== traffic from files and the load sweep"
lists="$(mktemp -d)"
trap 'rm -rf "$costs" "$lists" "$hostile"' EXIT
"$program" --batch --duration 1h --passengers "$lists/hour.csv" | tail -n +2 >"$lists/traffic.txt"
"$program" --batch --duration 1h --arrivals "$lists/hour.csv" | tail -n +2 >"$lists/arrivals.txt"
if cmp -s "$lists/traffic.txt" "$lists/arrivals.txt"; then
    echo "  a busy hour's passenger log fed back with --arrivals: the same figures, byte for byte"
else
    echo "  a busy hour's passenger log fed back with --arrivals: DIFFERENT FIGURES"
    wrong=1
fi
for round in 1 2 3; do
    /usr/bin/time -f "  --sweep 10:300:10 --runs 10 --duration 1h, busy, two cores: %e s wall, %U s user" \
        taskset -c 0,1 "$program" --batch --sweep 10:300:10 --runs 10 --duration 1h --format csv >/dev/null
done
for round in 1 2 3; do
    for log in "" "$lists/day.csv"; do
        /usr/bin/time -f "  busy 24 h, one core${log:+, with --passengers}: %e s wall, peak RSS %M KiB" \
            taskset -c 0 "$program" --batch --duration 24h --jobs 1 ${log:+--passengers "$log"} >/dev/null
    done
done 2>&1 | sort
for duration in 1h 24h 96h; do
    /usr/bin/time -f "  busy $duration with --passengers: peak RSS %M KiB" \
        taskset -c 0 "$program" --batch --duration "$duration" --jobs 1 --passengers "$lists/log.csv" >/dev/null
done
exit $wrong
