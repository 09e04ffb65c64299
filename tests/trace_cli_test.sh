#!/bin/sh
# A script's decision trace as a user works with it in a batch: a stretch of
# it kept with --trace-between, and one line of it handed back to a script
# with --decide. Run from the repository, beside operators/.
set -u
program="$1"
fail=0
check() {
    if [ "$1" -eq 0 ]; then printf 'ok   %s\n' "$2"; else printf 'FAIL %s\n' "$2"; fail=1; fi
}
. "$(dirname "$0")/bounded.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A stretch of two runs' traces is the lines of the whole traces whose call
# came in it, byte for byte: from FROM on, up to and not at TO.
bounded "$program" --batch --duration 10m --runs 2 --operator operators/nearest.lua \
    --trace "$work/whole.jsonl" >/dev/null 2>"$work/err" &&
    bounded "$program" --batch --duration 10m --runs 2 --operator operators/nearest.lua \
        --trace "$work/part.jsonl" --trace-between 2m:3m >/dev/null 2>>"$work/err" &&
    python3 -c '
import json, sys
whole = open(sys.argv[1]).read().splitlines()
part = open(sys.argv[2]).read().splitlines()
kept = [line for line in whole if 3600 <= json.loads(line)["tick"] < 5400]
assert part == kept and len({json.loads(line)["run"] for line in part}) == 2, (len(part), len(kept))
' "$work/whole.jsonl" "$work/part.jsonl"
check $? "--trace-between 2m:3m keeps the whole trace's lines of that stretch, both runs' ($(cat "$work/err"))"

# A stretch that is none is refused in one line, status 2, before any run.
for case in "3m:2m TO must come after FROM: 3m:2m" "2m:2m TO must come after FROM: 2m:2m" \
    "2m not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each at most a year: 2m" \
    "1m: not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each at most a year: 1m:" \
    "x:5m not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each at most a year: x:5m" \
    "0:9000h not FROM:TO, two times such as 90m, 8h, 3600s or ticks, each at most a year: 0:9000h"; do
    set -- $case
    value="$1"
    shift
    rm -f "$work/none.jsonl"
    out="$(bounded "$program" --batch --operator operators/nearest.lua --trace "$work/none.jsonl" \
        --trace-between "$value" 2>"$work/err")"
    status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && [ ! -e "$work/none.jsonl" ] &&
        [ "$(cat "$work/err")" = "elevator: --trace-between: $*" ]
    check $? "--trace-between $value: status 2, one line ($(cat "$work/err"))"
done
out="$(bounded "$program" --batch --operator operators/nearest.lua --trace-between 0:1m 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] && [ "$(cat "$work/err")" = "elevator: --trace-between requires --trace" ]
check $? "--trace-between without --trace: status 2, one line ($(cat "$work/err"))"
exit $fail
