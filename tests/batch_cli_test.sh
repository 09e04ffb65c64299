#!/bin/sh
# The batch as a user runs it: its documents parse as they are, a warning a
# document cannot carry goes to stderr, and an output path that cannot be
# written stops it before any run, with nothing on stdout; so does an
# operator script that fails. Run from the repository, beside operators/.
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

# An operator script: one that does not load stops before any run with
# status 2; one that fails in a run stops with status 1; either way one line
# "elevator: FILE:LINE: reason", a failure in a run with the run's seed and
# the simulated time, and no report. The comparison is one document each way.
printf 'function decide(state)\n  return {\n' >"$work/syntax.lua"
printf 'function decide(state)\n  if state.seconds > 60 then return {6} end\n  return {}\nend\n' \
    >"$work/late.lua"
for case in "syntax.lua 2 syntax.lua:3: unexpected symbol near <eof>" \
    "late.lua 1 late.lua:2: decide(state) returned 6, not a floor 0-5 (run seed 20261221, at 00:01:04)"; do
    set -- $case
    file="$1" expected="$2"
    shift 2
    out="$("$program" --batch --duration 10m --operator "$work/$file" 2>"$work/err")"
    status=$?
    [ $status -eq "$expected" ] && [ -z "$out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
        [ "$(cat "$work/err")" = "elevator: $work/$*" ]
    check $? "--operator $file: status $expected, one line, no report (status $status: $(cat "$work/err"))"
done
"$program" --batch --duration 10m --runs 3 --operator operators/nearest.lua --compare builtin \
    --format json >"$work/compare.json" 2>/dev/null
python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["compared_with"] == "builtin" and doc["operator_script"] == "operators/nearest.lua", doc
wait = doc["comparison"]["wait_mean_s"]
assert wait["runs"] == 3 and wait["difference_ci95_low"] <= wait["difference_mean"], wait
' "$work/compare.json"
check $? "--compare --format json is one JSON document with the paired figures"
# Passenger lists: a run's log fed back as its arrivals gives the same
# figures; a bad list is one line FILE:LINE: reason and status 2; a run that
# fails leaves the log that was there.
"$program" --batch --duration 30m --passengers "$work/log.csv" >"$work/traffic.txt"
"$program" --batch --duration 30m --arrivals "$work/log.csv" >"$work/arrivals.txt"
[ "$(tail -n +2 "$work/traffic.txt")" = "$(tail -n +2 "$work/arrivals.txt")" ] &&
    grep -q "^Arrivals from $work/log.csv" "$work/arrivals.txt"
check $? "a passenger log fed back with --arrivals gives the same figures"
printf 'created,start,destination\n1,0,9\n' >"$work/bad.csv"
out="$("$program" --batch --arrivals "$work/bad.csv" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] &&
    [ "$(cat "$work/err")" = "elevator: $work/bad.csv:2: destination: 9 is not a floor 0-5" ]
check $? "--arrivals with a bad list: status 2, one line, no report (status $status: $(cat "$work/err"))"
echo kept >"$work/kept.csv"
"$program" --batch --duration 10m --operator "$work/late.lua" --passengers "$work/kept.csv" \
    >/dev/null 2>&1
[ "$(cat "$work/kept.csv")" = kept ]
check $? "a batch whose script fails leaves the passenger log that was there"
# A load sweep: one document with a row per rate, each figure with its
# interval; a day's profile with its periods, one CSV document too.
"$program" --batch --sweep 20:60:20 --runs 3 --duration 20m --format csv >"$work/sweep.csv" 2>/dev/null &&
    "$program" --batch --sweep 20:60:20 --runs 3 --duration 20m --format json >"$work/sweep.json" 2>/dev/null
python3 -c '
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert [int(r["rate_per_5min"]) for r in rows] == [20, 40, 60], rows
for r in rows:
    assert float(r["wait_mean_s_ci95_low"]) <= float(r["wait_mean_s"]) <= float(r["wait_mean_s_ci95_high"]), r
doc = json.load(open(sys.argv[2]))
assert [r["rate_per_5min"] for r in doc["sweep"]] == [20, 40, 60], doc
assert abs(doc["sweep"][0]["wait_mean_s"]["mean"] - float(rows[0]["wait_mean_s"])) < 1e-4, doc
' "$work/sweep.csv" "$work/sweep.json"
check $? "--sweep gives a row per rate in CSV and JSON, each figure inside its interval"
"$program" --batch --profile profiles/office-day.csv --duration 10h --by-period --format csv \
    >"$work/day.csv" 2>/dev/null
python3 -c '
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
periods = [r["period"] for r in rows if r["run"] == "1"]
assert periods == ["all", "1", "2", "3"], periods  # the night, the up-peak, interfloor
whole = [r for r in rows if r["period"] == "all" and r["run"] == "1"][0]
parts = sum(int(r["arrived"]) for r in rows if r["period"] != "all" and r["run"] == "1")
assert parts == int(whole["arrived"]), (parts, whole["arrived"])
' "$work/day.csv"
check $? "--profile --by-period: one CSV document, the periods adding up to the run"
printf 'from,pattern\n08:00,rush\n' >"$work/bad-profile.csv"
out="$("$program" --batch --profile "$work/bad-profile.csv" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -q "^elevator: $work/bad-profile.csv:2: pattern: rush is not one of" "$work/err"
check $? "--profile with a bad file: status 2, one line, no report (status $status: $(cat "$work/err"))"
exit $fail
