#!/bin/sh
# The window's trace as a session runs: each call's line is in the file as
# the call ends, not when the window closes, and --trace-between keeps only
# the calls of its stretch. Run on a private X server, from the repository,
# beside the assets and operators/.
set -u
program="$1"
bound=30
. "$(dirname "$0")/bounded.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Waits until the file $1 holds $2 lines or more, while the window runs.
linesWhileRunning() {
    tries=0
    until [ "$( (cat "$1" || true) 2>/dev/null | wc -l)" -ge "$2" ] || ! running $pid || [ $tries -ge 300 ]; do
        sleep 0.02
        tries=$((tries + 1))
    done
    running $pid
}
endWindow() {
    kill -TERM $pid
    stopped
    if [ $? -eq 124 ]; then
        printf 'HUNG past %s s after SIGTERM\n' "$bound" >&3
        exit 1
    fi
}

# Nobody comes: the script is called once, at the start, and never again;
# its line is in the file while the window still runs.
started "$program" --operator operators/nearest.lua --traffic off --trace "$work/alone.jsonl" 2>"$work/err"
linesWhileRunning "$work/alone.jsonl" 1
live=$?
lines="$(wc -l <"$work/alone.jsonl")"
endWindow
[ $live -eq 0 ] && [ "$lines" -ge 1 ] && [ ! -s "$work/err" ] &&
    python3 -c 'import json, sys; assert json.loads(open(sys.argv[1]).readline())["call"] == 1' "$work/alone.jsonl"
check $? "the one call's line is in the trace while the window runs (live $live, $lines lines; $(cat "$work/err"))"

# A busy session at 8 ticks a frame step: the lines come as it runs, and
# only those of the calls from 5 s up to 15 s.
started "$program" --operator operators/nearest.lua --traffic busy --speed 8 \
    --trace "$work/part.jsonl" --trace-between 5s:15s 2>"$work/err"
linesWhileRunning "$work/part.jsonl" 3
live=$?
endWindow
[ $live -eq 0 ] && [ ! -s "$work/err" ] && python3 -c '
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("\n"), text[-100:]
calls = [json.loads(line) for line in text.splitlines()]
ticks = [c["tick"] for c in calls]
assert len(calls) >= 3 and all(150 <= t < 450 for t in ticks), ticks
numbers = [c["call"] for c in calls]
assert numbers[0] > 1 and numbers == list(range(numbers[0], numbers[0] + len(numbers))), numbers
' "$work/part.jsonl"
check $? "--trace-between 5s:15s in the window: its calls only, whole lines, as it runs (live $live; $(cat "$work/err"))"
exit $fail
