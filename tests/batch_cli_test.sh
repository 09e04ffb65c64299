#!/bin/sh
# The batch as a user runs it: its documents parse as they are, a warning a
# document cannot carry goes to stderr, and an output path that cannot be
# written stops it before any run, with nothing on stdout.
set -u
program="$1"
fail=0
check() {
    if [ "$1" -eq 0 ]; then echo "ok   $2"; else echo "FAIL $2"; fail=1; fi
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$program" --capacity --duration 10m --format json >"$work/capacity.json" 2>/dev/null
python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
c = doc["capacity"]
assert c["rate_per_5min"] > 0 and c["target_wait_mean_s"] == 25 and c["limited_by"], c
' "$work/capacity.json"
check $? "--capacity --format json is one JSON document with the capacity and its target"

"$program" --capacity --duration 10m --format csv >"$work/capacity.csv" 2>/dev/null
python3 -c '
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert rows and rows[0]["run"] == "1" and int(rows[0]["capacity_per_5min"]) > 0, rows[:1]
assert rows[0]["target_wait_mean_s"] == "25.0000", rows[0]
' "$work/capacity.csv"
check $? "--capacity --format csv is one CSV table with the capacity and its target"

"$program" --batch --no-operator --duration 5m --format csv >"$work/none.csv" 2>"$work/none.err"
grep -q '^elevator: warning: only 0.0 % of the arrivals were delivered' "$work/none.err"
check $? "a CSV report's delivery warning is on stderr ($(cat "$work/none.err"))"

for path in / /dev/full "$work/no/such/folder/day.csv"; do
    out="$("$program" --batch --duration 8760h --series "$path" 2>"$work/err")"
    status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
        grep -q "^elevator: $path: " "$work/err"
    check $? "--series $path: status 2 before a year is run, one line ($(cat "$work/err"))"
done
exit $fail
