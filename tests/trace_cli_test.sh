#!/bin/sh
# A script's decision trace as a user works with it in a batch: a stretch of
# it kept with --trace-between, and one line of it handed back to a script
# with --decide. Run from the repository, beside operators/.
set -u
program="$1"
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

# --decide: a line of the trace, from stdin or as the option's value, gets
# back what the script did at that call, as the trace has it.
tick="$(python3 -c '
import json, sys
for line in open(sys.argv[1]):
    call = json.loads(line)
    if call["returned"] and call["state"]["waiting"] and call["run"] == 2:
        print(call["tick"]); break
' "$work/whole.jsonl")"
python3 -c '
import json, sys
for line in open(sys.argv[1]):
    call = json.loads(line)
    if call["tick"] == int(sys.argv[2]) and call["run"] == 2:
        sys.stdout.write(line)
        print(json.dumps({k: call[k] for k in ("tick", "returned", "wake", "log", "calls_after")},
                         separators=(",", ":")), file=sys.stderr)
        break
' "$work/whole.jsonl" "$tick" >"$work/one.jsonl" 2>"$work/expected"
bounded "$program" --decide - --operator operators/nearest.lua <"$work/one.jsonl" >"$work/stdin.out" 2>"$work/err" &&
    bounded "$program" --operator operators/nearest.lua --decide "$(cat "$work/one.jsonl")" >"$work/value.out" 2>>"$work/err" &&
    [ -n "$tick" ] && [ ! -s "$work/err" ] && cmp -s "$work/stdin.out" "$work/expected" &&
    cmp -s "$work/value.out" "$work/expected"
check $? "--decide - and --decide LINE answer as the trace's call at tick $tick did ($(cat "$work/stdin.out"); $(cat "$work/err"))"

# A line that is none, and what does not go with --decide: one line naming
# the input, status 2, nothing on stdout.
printf 'not json\n' >"$work/bad.1"
printf '{"state": {"tick": -1}}\n' >"$work/bad.2"
: >"$work/bad.3"
cat "$work/one.jsonl" "$work/one.jsonl" >"$work/bad.4"
printf '{"state": "\033[2J"}\n' >"$work/bad.5"
for case in "bad.1 -:1: not a line of JSON" \
    "bad.2 -:1: state.tick: -1 is not a whole number from 0 to 1892160000" \
    "bad.3 -:1: no line, where a line of a trace was expected" \
    "bad.4 -:2: a second line; --decide answers one call (jq -c 'select(.tick == T)' picks one)" \
    "bad.5 -:1: not a line of JSON"; do
    set -- $case
    file="$1"
    shift
    out="$(bounded "$program" --decide - --operator operators/nearest.lua <"$work/$file" 2>"$work/err")"
    status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && [ "$(cat "$work/err")" = "elevator: $*" ]
    check $? "--decide - <$file: status 2, one line (status $status: $(cat "$work/err"))"
done
out="$(bounded "$program" --decide '{"state":{}}' --operator operators/nearest.lua 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] && [ "$(cat "$work/err")" = "elevator: --decide: state.tick: missing" ]
check $? "--decide with a state short of its fields: status 2, the option named ($(cat "$work/err"))"
for case in "--batch|--batch does not go with --decide, which calls the script once, outside any run" \
    "--trace $work/t.jsonl|--trace does not go with --decide, which calls the script once, outside any run" \
    "--seed 3|--seed does not go with --decide, which calls the script once, outside any run"; do
    args="${case%%|*}"
    out="$(bounded "$program" --decide - --operator operators/nearest.lua $args <"$work/one.jsonl" 2>"$work/err")"
    status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && [ "$(cat "$work/err")" = "elevator: ${case#*|}" ]
    check $? "--decide with $args: status 2, one line ($(cat "$work/err"))"
done
out="$(bounded "$program" --decide - --operator <"$work/one.jsonl" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] &&
    [ "$(cat "$work/err")" = "elevator: --decide needs --operator FILE.lua: it asks a script" ]
check $? "--decide with the built-in operator: status 2, one line ($(cat "$work/err"))"
# A script that fails in the call is told as a run's failure: status 1.
printf 'function decide(s)\n  return {9}\nend\n' >"$work/nine.lua"
out="$(bounded "$program" --decide - --operator "$work/nine.lua" <"$work/one.jsonl" 2>"$work/err")"
status=$?
[ $status -eq 1 ] && [ -z "$out" ] && grep -q "^elevator: $work/nine.lua:2: decide(state) returned 9, not a floor 0-5 (run seed 20261222, at " "$work/err"
check $? "--decide with a script that fails: status 1, its line ($(cat "$work/err"))"
exit $fail
