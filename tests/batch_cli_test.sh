#!/bin/sh
# The batch as a user runs it: its documents parse as they are, a warning a
# document cannot carry goes to stderr, and an output path that cannot be
# written stops it before any run, with nothing on stdout; so does an
# operator script that fails. Run from the repository, beside operators/.
set -u
program="$1"
. "$(dirname "$0")/bounded.sh"
# Whether the last document was made by a run that ended with status 0 and
# parses as `python3 -c` asserts: both, or the check fails.
parsed() {
    [ "$1" -eq 0 ] && [ "$2" -eq 0 ]
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bounded "$program" --capacity --duration 10m --format json >"$work/capacity.json" 2>/dev/null
ran=$?
python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
c = doc["capacity"]
assert c["rate_per_5min"] > 0 and c["target_wait_mean_s"] == 25 and c["limited_by"], c
' "$work/capacity.json"
parsed $ran $?
check $? "--capacity --format json is one JSON document with the capacity and its target"

bounded "$program" --capacity --duration 10m --format csv >"$work/capacity.csv" 2>/dev/null
ran=$?
python3 -c '
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert rows and rows[0]["run"] == "1" and int(rows[0]["capacity_per_5min"]) > 0, rows[:1]
assert rows[0]["target_wait_mean_s"] == "25.0000", rows[0]
' "$work/capacity.csv"
parsed $ran $?
check $? "--capacity --format csv is one CSV table with the capacity and its target"

bounded "$program" --batch --no-operator --duration 5m --format csv >"$work/none.csv" 2>"$work/none.err"
ran=$?
grep -q '^elevator: warning: only 0.0 % of the arrivals were delivered' "$work/none.err"
parsed $ran $?
check $? "a CSV report's delivery warning is on stderr ($(cat "$work/none.err"))"

for path in / /dev/full "$work/no/such/folder/day.csv"; do
    out="$(bounded "$program" --batch --duration 8760h --series "$path" 2>"$work/err")"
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
    out="$(bounded "$program" --batch --duration 10m --operator "$work/$file" 2>"$work/err")"
    status=$?
    [ $status -eq "$expected" ] && [ -z "$out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
        [ "$(cat "$work/err")" = "elevator: $work/$*" ]
    check $? "--operator $file: status $expected, one line, no report (status $status: $(cat "$work/err"))"
done
bounded "$program" --batch --duration 10m --runs 3 --operator operators/nearest.lua --compare builtin \
    --format json >"$work/compare.json" 2>/dev/null
ran=$?
python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["compared_with"] == "builtin" and doc["operator_script"] == "operators/nearest.lua", doc
wait = doc["comparison"]["wait_mean_s"]
assert wait["runs"] == 3 and wait["difference_ci95_low"] <= wait["difference_mean"], wait
' "$work/compare.json"
parsed $ran $?
check $? "--compare --format json is one JSON document with the paired figures"
# Passenger lists: a run's log fed back as its arrivals gives the same
# figures; a bad list is one line FILE:LINE: reason and status 2; a run that
# fails leaves the log that was there.
bounded "$program" --batch --duration 30m --passengers "$work/log.csv" >"$work/traffic.txt"
first=$?
bounded "$program" --batch --duration 30m --arrivals "$work/log.csv" >"$work/arrivals.txt"
second=$?
[ $first -eq 0 ] && [ $second -eq 0 ] && [ -s "$work/traffic.txt" ] &&
    [ "$(tail -n +2 "$work/traffic.txt")" = "$(tail -n +2 "$work/arrivals.txt")" ] &&
    grep -q "^Arrivals from $work/log.csv" "$work/arrivals.txt"
check $? "a passenger log fed back with --arrivals gives the same figures"
printf 'created,start,destination\n1,0,9\n' >"$work/bad.csv"
out="$(bounded "$program" --batch --arrivals "$work/bad.csv" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] &&
    [ "$(cat "$work/err")" = "elevator: $work/bad.csv:2: destination: 9 is not a floor 0-5" ]
check $? "--arrivals with a bad list: status 2, one line, no report (status $status: $(cat "$work/err"))"
echo kept >"$work/kept.csv"
bounded "$program" --batch --duration 10m --operator "$work/late.lua" --passengers "$work/kept.csv" \
    >/dev/null 2>"$work/err"
status=$?
[ $status -eq 1 ] && grep -q "late.lua:2: decide(state) returned 6" "$work/err" &&
    [ "$(cat "$work/kept.csv")" = kept ]
check $? "a batch whose script fails leaves the passenger log that was there (status $status)"
# A load sweep: one document with a row per rate, each figure with its
# interval; a day's profile with its periods, one CSV document too.
bounded "$program" --batch --sweep 20:60:20 --runs 3 --duration 20m --format csv >"$work/sweep.csv" 2>/dev/null &&
    bounded "$program" --batch --sweep 20:60:20 --runs 3 --duration 20m --format json >"$work/sweep.json" 2>/dev/null
ran=$?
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
parsed $ran $?
check $? "--sweep gives a row per rate in CSV and JSON, each figure inside its interval"
bounded "$program" --batch --profile profiles/office-day.csv --duration 10h --by-period --format csv \
    >"$work/day.csv" 2>/dev/null
ran=$?
python3 -c '
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
periods = [r["period"] for r in rows if r["run"] == "1"]
assert periods == ["all", "1", "2", "3"], periods  # the night, the up-peak, interfloor
whole = [r for r in rows if r["period"] == "all" and r["run"] == "1"][0]
parts = sum(int(r["arrived"]) for r in rows if r["period"] != "all" and r["run"] == "1")
assert parts == int(whole["arrived"]), (parts, whole["arrived"])
' "$work/day.csv"
parsed $ran $?
check $? "--profile --by-period: one CSV document, the periods adding up to the run"
printf 'from,pattern\n08:00,rush\n' >"$work/bad-profile.csv"
out="$(bounded "$program" --batch --profile "$work/bad-profile.csv" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ -z "$out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -q "^elevator: $work/bad-profile.csv:2: pattern: rush is not one of" "$work/err"
check $? "--profile with a bad file: status 2, one line, no report (status $status: $(cat "$work/err"))"

# The files' passengers and periods past the run's end are counted, once: in
# the table, and on stderr where the report is a document.
printf 'created,start,destination\n1,0,2\n7200,1,3\n' >"$work/past.csv"
out="$(bounded "$program" --batch --arrivals "$work/past.csv" --duration 1h 2>"$work/err")"
status=$?
said="warning: 1 passenger of the list comes at or after the run's end, 60.0 min from its start, and is left out"
[ $status -eq 0 ] && [ "$(printf '%s\n' "$out" | grep -c -F "$said")" -eq 1 ] && [ ! -s "$work/err" ]
check $? "a list past the run's end: the table says how many are left out (status $status)"
bounded "$program" --batch --arrivals "$work/past.csv" --duration 1h --format csv >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] && [ "$(cat "$work/err")" = "elevator: $said" ]
check $? "a list past the run's end: a CSV report's stderr says it, once ($(cat "$work/err"))"
# Every time counts from the run's start: the headline rate is the counted
# time's, and the series' minutes run on from the warm-up.
printf 'from,pattern,rate\n0s,light,\n30m,busy,\n' >"$work/step.csv"
out="$(bounded "$program" --batch --profile "$work/step.csv" --warmup 30m --duration 30m 2>/dev/null)"
status=$?
[ $status -eq 0 ] && printf '%s\n' "$out" | grep -q "(2 periods, 100.0 passengers per 5 min over the run)"
check $? "a profile's headline rate is the counted time's, the warm-up left out (status $status)"
bounded "$program" --batch --warmup 10m --duration 10m --series "$work/warm.csv" >/dev/null 2>&1
status=$?
[ $status -eq 0 ] && [ "$(cut -d, -f3 "$work/warm.csv" | tr '\n' ' ')" = "minute 15 20 " ]
check $? "the series' minutes count from the run's start ($(cut -d, -f3 "$work/warm.csv" | tr '\n' ' '))"
printf 'from,pattern\n0s,busy\n2h,lunch\n3h,light\n' >"$work/long-day.csv"
out="$(bounded "$program" --batch --profile "$work/long-day.csv" --duration 1h 2>/dev/null)"
status=$?
[ $status -eq 0 ] && printf '%s\n' "$out" | grep -q "^Profile $work/long-day.csv (1 period, 100.0" &&
    printf '%s\n' "$out" | grep -q -F "warning: 2 periods of the profile start at or after the run's end"
check $? "a profile's periods past the run's end are left out of its head and counted (status $status)"
# A comparison by period names its profile and pairs each period's runs.
out="$(bounded "$program" --batch --profile "$work/step.csv" --duration 1h --runs 2 --by-period \
    --operator operators/nearest.lua --compare builtin 2>/dev/null)"
status=$?
[ $status -eq 0 ] && printf '%s\n' "$out" | grep -q "^Profile $work/step.csv (2 periods" &&
    [ "$(printf '%s\n' "$out" | grep -c '^Period [12], from')" -eq 2 ]
check $? "--compare --by-period: the profile named, a comparison for each period (status $status)"
# What --help shows is what to type, and a mistyped number is told as one.
bounded "$program" --help >"$work/help"
! grep -E -q 'TEXT|INT|UINT|FLOAT|in \[' "$work/help" && grep -q -- '--criterion .*' "$work/help" &&
    grep -A2 -- '--criterion' "$work/help" | grep -q "With --capacity"
check $? "--help names no type of the parser's and says what needs --capacity"
out="$(bounded "$program" --batch --runs abc 2>&1)"
status=$?
[ $status -eq 2 ] && [ "$out" = "elevator: --runs: abc is not a whole number from 1 to 100000" ]
check $? "--runs abc: one line that says so ($out)"
out="$(bounded "$program" --batch --duration 10m --operator operators/nearest.lua --compare nearest 2>&1)"
status=$?
[ $status -eq 2 ] && printf '%s\n' "$out" | grep -q "^elevator: nearest: No such file or directory; --compare takes builtin, none or a script FILE.lua$"
check $? "--compare nearest: the reason and what it takes ($out)"

# An output that is an input, under whatever name, is refused before it is touched.
echo 'created,start,destination' >"$work/in.csv"
echo '1,0,2' >>"$work/in.csv"
ln "$work/in.csv" "$work/same.csv"
for args in "--arrivals $work/in.csv --passengers $work/in.csv" \
    "--arrivals $work/in.csv --passengers $work/same.csv" \
    "--arrivals $work/in.csv --series $work/same.csv"; do
    out="$(bounded "$program" --batch $args 2>"$work/err")"
    status=$?
    [ $status -eq 2 ] && [ -z "$out" ] && grep -q "is the file --arrivals reads" "$work/err" &&
        [ "$(head -n 1 "$work/in.csv")" = "created,start,destination" ]
    check $? "$args: refused, the list whole ($(cat "$work/err"))"
done
# Two outputs that are one file, under whatever name, would overwrite each
# other: refused before either is written. A device takes any number.
for args in "--passengers $work/out.csv --series $work/out.csv" \
    "--passengers $work/same.csv --series $work/in.csv" \
    "--operator operators/nearest.lua --trace $work/out.csv --passengers $work/../$(basename "$work")/out.csv"; do
    bounded "$program" --batch --duration 1m $args >/dev/null 2>"$work/err"
    status=$?
    [ $status -eq 2 ] && [ ! -e "$work/out.csv" ] && grep -q "is the file --[a-z]* writes; one would overwrite the other$" "$work/err" &&
        [ "$(head -n 1 "$work/in.csv")" = "created,start,destination" ]
    check $? "$args: refused, nothing written ($(cat "$work/err"))"
done
bounded "$program" --batch --duration 1m --passengers /dev/null --series /dev/null >/dev/null 2>"$work/err"
check $? "--passengers /dev/null --series /dev/null: both written away ($(cat "$work/err"))"
# Into stdout sent to a file, by a name of it (/dev/fd/1, and not /dev/stdout,
# which a fault would replace on this machine): the rows and the report.
bounded "$program" --batch --duration 1m --passengers /dev/fd/1 >"$work/stdout.txt" 2>"$work/err" &&
    grep -q '^run,passenger,' "$work/stdout.txt" && grep -q '^Arrived ' "$work/stdout.txt"
check $? "--passengers /dev/fd/1 >FILE: the rows and the report in FILE ($(cat "$work/err"))"
echo 'not a recording' >"$work/rec"
out="$(bounded "$program" --replay "$work/rec" --record "$work/rec" 2>"$work/err")"
status=$?
[ $status -eq 2 ] && [ "$(cat "$work/rec")" = "not a recording" ] &&
    grep -q "^elevator: --record $work/rec is the file --replay reads" "$work/err"
check $? "--replay X --record X: refused, X whole ($(cat "$work/err"))"

# A replayed session whose script failed is told as a live batch tells it:
# its line, status 1, no report.
{
    printf 'elevator-recording 2\nprogram test\n'
    printf 'options traffic=busy rate=0 seed=7 operator=1 stats=0 speed=1\n'
    printf 'script 0 3 mine.lua\n|function decide(s)\n|  return {9}\n|end\n30\n60\n'
} >"$work/failed.rec"
out="$(bounded "$program" --batch --replay "$work/failed.rec" 2>"$work/err")"
status=$?
[ $status -eq 1 ] && [ -z "$out" ] &&
    grep -q "^elevator: mine.lua:2: decide(state) returned 9, not a floor 0-5 (run seed 7, at 00:00:00)$" "$work/err"
check $? "a replayed session whose script failed: its line, status 1, no report (status $status: $(cat "$work/err"))"

# What a script says reaches the terminal as one line each, escaped.
printf 'function decide(s)\n  error("a\\nb\\027[2Jc")\nend\n' >"$work/lines.lua"
out="$(bounded "$program" --batch --duration 10m --operator "$work/lines.lua" 2>"$work/err")"
status=$?
[ $status -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -q -F 'lines.lua:2: a\nb\x1b[2Jc (run seed' "$work/err" &&
    [ "$(tr -d -c '\033' <"$work/err" | wc -c)" -eq 0 ]
check $? "a script's error with line ends and an escape is one line, escaped ($(cat "$work/err"))"
# Its printed lines: whole, in run order whatever the threads, each with its
# run's seed, and bounded, saying so once.
printf 'function decide(s)\n  if s.tick < 2 then print("tick", s.tick) end\n  return {}\nend\n' \
    >"$work/talk.lua"
bounded "$program" --batch --duration 2m --runs 4 --jobs 1 --operator "$work/talk.lua" >/dev/null 2>"$work/one"
first=$?
bounded "$program" --batch --duration 2m --runs 4 --jobs 4 --operator "$work/talk.lua" >/dev/null 2>"$work/four"
second=$?
[ $first -eq 0 ] && [ $second -eq 0 ] && cmp -s "$work/one" "$work/four" && [ "$(wc -l <"$work/one")" -eq 4 ] &&
    [ "$(sed -n 4p "$work/one")" = "$(printf '%s (run seed 20261224): tick\t0' "$work/talk.lua")" ]
check $? "print: the same bytes for --jobs 1 and 4, in run order ($(tr '\n' '|' <"$work/four"))"
printf 'function decide(s)\n  for i = 1, 2000 do print(i) end\n  return {}\nend\n' >"$work/loud.lua"
bounded "$program" --batch --duration 1m --operator "$work/loud.lua" >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] && [ "$(wc -l <"$work/err")" -eq 1001 ] &&
    [ "$(tail -n 1 "$work/err")" = "$work/loud.lua (run seed 20261221): printed more than 1000 lines; the rest is left out" ]
check $? "print: a run's lines are bounded, and the cut is said once ($(tail -n 1 "$work/err"))"

# Challenges: status 0 when it passes, 1 when it ran and a goal was missed,
# 2 for a bad file with its line; the result is one document; the stars are
# kept in the state directory, and the list shows them. A league is one table
# whatever the threads.
export XDG_STATE_HOME="$work/state"
printf 'name: Easy\nabout: Light.\ntraffic: light\nduration: 5m\nruns: 2\ngoal: refused <= 0\n' >"$work/easy.challenge"
printf 'name: Hard\nabout: Busy.\ntraffic: busy\nduration: 5m\nruns: 2\ngoal: wait_max_s <= 0.1\n' >"$work/hard.challenge"
printf 'name: Bad\nabout: Bad.\ntraffic: busy\nduration: 5m\ngoal: wait_mean <= 3\n' >"$work/bad.challenge"
for c in "easy 0" "hard 1" "bad 2"; do
    set -- $c
    bounded "$program" --batch --challenge "$work/$1.challenge" --format json >"$work/c.json" 2>"$work/err"
    status=$?
    case $2 in
        2) [ $status -eq 2 ] && [ ! -s "$work/c.json" ] &&
               grep -q "^elevator: $work/bad.challenge:5: no figure wait_mean; " "$work/err" ;;
        *) [ $status -eq "$2" ] && python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["passed"] == (sys.argv[2] == "0") and doc["stars"] == (1 if doc["passed"] else 0), doc
assert doc["goals"][0]["met"] == doc["passed"] and doc["runs"] == 2, doc
' "$work/c.json" "$2" ;;
    esac
    check $? "--challenge $1: status $2 ($status: $(head -c 200 "$work/err"))"
done
# Where nobody comes by themselves only a hand brings anyone: a batch says
# so in a line, with status 2; a list of arrivals is carried.
printf 'name: Mine\nabout: Mine.\ntraffic: off\nduration: 1m\ngoal: delivered >= 1\n' >"$work/mine.challenge"
printf 'created,start,destination\n1,0,3\n' >"$work/one.csv"
printf 'name: Listed\nabout: One.\narrivals: one.csv\noperator: off\nduration: 1m\nruns: 1\ngoal: delivered >= 1\n' >"$work/listed.challenge"
for c in "by-hand 2" "$work/mine.challenge 2" "$work/listed.challenge 0"; do
    set -- $c
    bounded "$program" --batch --challenge "$1" >"$work/c.txt" 2>"$work/err"
    status=$?
    case $2 in
        2) [ $status -eq 2 ] && [ ! -s "$work/c.txt" ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
               grep -q "^elevator: $1: played by hand in the window, where the panel adds its passengers: elevator --challenge $1\$" "$work/err" ;;
        *) [ $status -eq 0 ] && grep -q '^Passed: 1 of 1 stars$' "$work/c.txt" ;;
    esac
    check $? "--batch --challenge $(basename "$1"): status $2, played by hand only without traffic ($status: $(cat "$work/err"))"
done
bounded "$program" --batch --challenge "$work/hard.challenge" >"$work/c.txt" 2>/dev/null
grep -q '^  \*     wait_max_s <= 0.1 .* no, by ' "$work/c.txt" && grep -q '^Failed: 0 of 1 stars$' "$work/c.txt"
check $? "a missed goal says by how much, and the stars ($(tail -n 1 "$work/c.txt"))"
# A challenge looked into: its passenger log names each row's operator, and
# the passenger behind the result's wait_max_s is one query away; a plain
# batch's files have no such column.
bounded "$program" --batch --challenge "$work/hard.challenge" --format json \
    --passengers "$work/looked.csv" --series "$work/looked-series.csv" >"$work/c.json" 2>/dev/null
ran=$?
python3 -c '
import csv, json, sys
shown = json.load(open(sys.argv[1]))["goals"][0]["value"]
rows = list(csv.DictReader(open(sys.argv[2])))
assert {r["operator"] for r in rows} == {"builtin"} and {r["run"] for r in rows} == {"1", "2"}, rows[:2]
worst = max((r for r in rows if r["waiting"]), key=lambda r: float(r["waiting"]))
assert abs(float(worst["waiting"]) - shown) < 0.0005, (worst, shown)
' "$work/c.json" "$work/looked.csv" && [ $ran -eq 1 ] &&
    [ "$(head -n 1 "$work/looked-series.csv")" = "operator,run,seed,minute,delivered,wait_mean_s,to_destination_mean_s,waiting_now" ]
check $? "--batch --challenge --passengers: the passenger whose wait is the result's wait_max_s, by a query (status $ran)"
bounded "$program" --batch --duration 1m --passengers "$work/plain.csv" --series "$work/plain-series.csv" >/dev/null 2>&1 &&
    [ "$(head -n 1 "$work/plain.csv")" = "run,passenger,created,start,destination,boarded,alighted,waiting,transit,refused,stood" ] &&
    [ "$(head -n 1 "$work/plain-series.csv")" = "run,seed,minute,delivered,wait_mean_s,to_destination_mean_s,waiting_now" ]
check $? "a plain batch's passenger log and series name no operator"
# What a challenge's files are refused for, in one line, before any run:
# the window plays one run, a trace needs a script, and no file written
# may be one the challenge reads.
for refusal in \
    "--passengers with --challenge works only with --batch, which writes all its runs|--challenge $work/hard.challenge --passengers $work/x.csv" \
    "--trace with --challenge works only with --batch, which writes all its runs|--challenge $work/hard.challenge --operator operators/nearest.lua --trace $work/x.csv" \
    "--trace needs --operator FILE.lua: it writes the calls of a script|--batch --challenge $work/hard.challenge --trace $work/x.csv" \
    "--series $work/hard.challenge is the file --challenge reads; writing it would destroy it|--batch --challenge $work/hard.challenge --series $work/hard.challenge" \
    "--passengers $work/one.csv is the file --challenge reads; writing it would destroy it|--batch --challenge $work/listed.challenge --passengers $work/one.csv"; do
    said="${refusal%%|*}"
    # shellcheck disable=SC2086 # the arguments are words without spaces
    bounded "$program" ${refusal#*|} >"$work/out" 2>"$work/err"
    status=$?
    [ $status -eq 2 ] && [ ! -s "$work/out" ] && [ ! -e "$work/x.csv" ] &&
        [ "$(cat "$work/err")" = "elevator: $said" ] &&
        grep -q '^goal: wait_max_s' "$work/hard.challenge" && grep -q '^1,0,3$' "$work/one.csv"
    check $? "refused: $said ($status: $(cat "$work/err"))"
done
grep -q "easy.challenge	builtin	1" "$work/state/elevator/scores" 2>/dev/null &&
    ! grep -q "hard.challenge" "$work/state/elevator/scores"
check $? "the stars won are kept in \$XDG_STATE_HOME/elevator/scores, and no star none"
bounded "$program" --challenge list >"$work/list" 2>"$work/err"
status=$?
[ $status -eq 0 ] && [ "$(grep -c '^[a-z]' "$work/list")" -ge 8 ] && grep -q '^lunch ' "$work/list" && [ ! -s "$work/err" ]
check $? "--challenge list: the shipped ones with their texts (status $status)"
# A directory of the user's with folders named as the program's is not where
# the shipped challenges and operators are: they are beside the program.
mkdir -p "$work/home/challenges" "$work/home/operators" "$work/alone"
printf 'name: Decoy\nabout: Mine.\ntraffic: light\nduration: 5m\ngoal: refused <= 0\n' >"$work/home/challenges/decoy.challenge"
cp operators/nearest.lua "$work/home/operators/nearest.lua"
whole="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
(cd "$work/home" && bounded "$whole" --challenge list) >"$work/list" 2>"$work/err"
[ $? -eq 0 ] && grep -q '^lunch ' "$work/list" && ! grep -q 'decoy\|Decoy' "$work/list"
check $? "--challenge list from a directory holding challenges/ lists the shipped ones"
cp "$program" "$work/alone/elevator"
(cd "$work/home" && bounded "$work/alone/elevator" --batch --league --operator operators/nearest.lua --runs 1 \
    --duration 5m) >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q 'no shipped nearest.lua to play against' "$work/err"
check $? "a program with no shipped data beside it takes none from the working directory ($(cat "$work/err"))"
# The shipped ones are beside the program: a copy of it with one whose text
# is as long as a line may be lists that text whole.
mkdir -p "$work/alone/challenges"
about="$(python3 -c 'print(("A long text. " * 70).strip())')"
printf 'name: Long\nabout: %s\ntraffic: light\nduration: 5m\ngoal: refused <= 0\n' "$about" >"$work/alone/challenges/long.challenge"
bounded "$work/alone/elevator" --challenge list >"$work/list" 2>"$work/err"
[ $? -eq 0 ] && [ "$(cat "$work/list")" = "long             $about" ]
check $? "--challenge list writes a long text whole ($(wc -c <"$work/list") bytes)"
# A shipped challenge's stars are kept by its name: those won from a build
# are there once the program is installed elsewhere, and said as the best
# so far; a user's own file's by its whole path, run from where it lies.
built="$(cd "$(dirname "$program")" && pwd)"
mkdir -p "$work/installed" "$work/named/elevator"
cp "$program" "$work/installed/elevator"
cp -r "$built/challenges" "$built/operators" "$work/installed/"
XDG_STATE_HOME="$work/named" bounded "$program" --batch --challenge first-ride >/dev/null 2>"$work/err"
grep -qx 'elevator: First ride by builtin: new best' "$work/err" &&
    grep -qx 'first-ride	builtin	3' "$work/named/elevator/scores"
check $? "a shipped challenge's stars are kept by its name, a new best ($(cat "$work/err"))"
XDG_STATE_HOME="$work/named" bounded "$work/installed/elevator" --challenge list >"$work/list" 2>"$work/err"
grep -A1 '^first-ride ' "$work/list" | grep -qx '                   best of builtin: \*\*\*'
check $? "the stars won from a build are listed by the program installed elsewhere"
XDG_STATE_HOME="$work/named" bounded "$work/installed/elevator" --batch --challenge first-ride >/dev/null 2>"$work/err"
grep -qx 'elevator: First ride by builtin: best so far: \*\*\*' "$work/err"
check $? "played again where it is installed, the best so far ($(cat "$work/err"))"
(cd "$work" && XDG_STATE_HOME="$work/named" bounded "$built/$(basename "$program")" --batch \
    --challenge ./easy.challenge) >/dev/null 2>&1
grep -qx "$work/easy.challenge	builtin	1" "$work/named/elevator/scores"
check $? "a user's own challenge's stars are kept by its file's whole path"
# Kept by a shipped one's path before: under its name when that file is the
# shipped one's text or is gone; a user's own of another text stays its own.
mkdir -p "$work/mine/challenges"
printf 'name: Mine\nabout: Mine.\ntraffic: light\nduration: 5m\ngoal: refused <= 0\n' >"$work/mine/challenges/interfloor.challenge"
printf '# elevator challenge scores, version 1\n%s\tnearest.lua\t1\n%s\tbuiltin\t2\n%s\tbuiltin\t3\n' \
    "$built/challenges/lunch.challenge" "$work/gone/challenges/evening-rush.challenge" \
    "$work/mine/challenges/interfloor.challenge" >"$work/named/elevator/scores"
XDG_STATE_HOME="$work/named" bounded "$work/installed/elevator" --challenge list >"$work/list" 2>"$work/err"
grep -A1 '^lunch ' "$work/list" | grep -qx '                   best of nearest.lua: \*' &&
    grep -A1 '^evening-rush ' "$work/list" | grep -qx '                   best of builtin: \*\*' &&
    ! grep -A1 '^interfloor ' "$work/list" | grep -q 'best of' && [ ! -s "$work/err" ]
check $? "a scores file that kept shipped ones by their paths is read by their names"
printf 'not scores\n' >"$work/state/elevator/scores"
bounded "$program" --batch --challenge "$work/easy.challenge" >/dev/null 2>"$work/err"
status=$?
[ $status -eq 0 ] && [ "$(cat "$work/state/elevator/scores.damaged")" = "not scores" ] &&
    grep -q "scores:1: not a scores file; kept aside as " "$work/err"
check $? "a damaged scores file is told, kept aside and begun again ($(cat "$work/err"))"
bounded "$program" --batch --challenge "$work/easy.challenge" --runs 3 >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q -- "--runs" "$work/err"
check $? "a challenge sets its own runs: --runs is refused ($(cat "$work/err"))"

for jobs in 1 3; do
    bounded "$program" --batch --league --operator operators/park.lua --runs 3 --duration 10m --jobs $jobs \
        --format csv >"$work/league.$jobs" 2>"$work/err"
done
cmp -s "$work/league.1" "$work/league.3" && [ "$(grep -c '^wait_mean_s,[a-z-]*,[0-9.]*,park.lua,' "$work/league.1")" -eq 7 ] &&
    grep -q '^wait_mean_s,all,,park.lua,[0-9.]*,builtin,.*,nearest.lua,' "$work/league.1"
check $? "--league: a row a pattern and one over all, the same bytes for --jobs 1 and 3"
cp operators/nearest.lua "$work/near, \"mine\".lua"
bounded "$program" --batch --league --operator "$work/near, \"mine\".lua" --runs 2 --duration 5m \
    --format csv >"$work/league.csv" 2>"$work/err" && python3 -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1])))
assert all(len(row) == len(rows[0]) for row in rows), rows
assert {row[3] for row in rows[1:]} == {"near, \"mine\".lua"}, rows
' "$work/league.csv"
check $? "--league: a script named with a comma and quotes stays one field of the CSV"
red="$work/red$(printf '\033')[31m.lua"
cp operators/nearest.lua "$red"
bounded "$program" --batch --league --operator "$red" --runs 2 --duration 5m >"$work/league.txt" 2>"$work/err" &&
    bounded "$program" --batch --challenge "$work/easy.challenge" --operator "$red" >>"$work/league.txt" 2>&1 &&
    ! grep -q "$(printf '\033')" "$work/league.txt" &&
    grep -q '^League: red\\x1b\[31m.lua against builtin' "$work/league.txt" &&
    grep -q '^Played by red\\x1b\[31m.lua: 2 runs' "$work/league.txt"
check $? "--league and --challenge: a script's name is shown with its control characters escaped"
bounded "$program" --batch --league --runs 3 --duration 10m >/dev/null 2>"$work/err"
[ $? -eq 2 ]
check $? "--league without a script: status 2 ($(cat "$work/err"))"
unset XDG_STATE_HOME

# A file replaced through a link: the link stays, its target takes the new
# rows and keeps its mode, and its owner, which root can make another's; for
# each file a batch writes, and for the scores.
mkdir -p "$work/linked/state/elevator"
owner=""
[ "$(id -u)" -eq 0 ] && owner=4321:4322
for name in series.csv log.csv trace.jsonl scores; do
    printf '# elevator challenge scores, version 1\n' >"$work/linked/$name"
    chmod 640 "$work/linked/$name"
    [ -z "$owner" ] || chown "$owner" "$work/linked/$name"
done
ln -s series.csv "$work/linked/series.link"
ln -s log.csv "$work/linked/log.link"
ln -s trace.jsonl "$work/linked/trace.link"
ln -s ../../scores "$work/linked/state/elevator/scores"
bounded "$program" --batch --duration 1m --operator operators/nearest.lua --series "$work/linked/series.link" \
    --passengers "$work/linked/log.link" --trace "$work/linked/trace.link" >/dev/null 2>"$work/err" &&
    XDG_STATE_HOME="$work/linked/state" bounded "$program" --batch --challenge "$work/easy.challenge" \
        >/dev/null 2>>"$work/err"
ran=$?
kept=0
for link in series.link:run,seed,minute log.link:run,passenger, trace.link:'{"run":1,' \
    state/elevator/scores:"$work/easy.challenge	builtin	1"; do
    name="${link%%:*}" head="${link#*:}"
    file="$work/linked/$(readlink "$work/linked/$name" | sed 's|^\.\./\.\./||')"
    [ -L "$work/linked/$name" ] && grep -q -F "$head" "$file" && [ "$(stat -c %a "$file")" = 640 ] &&
        { [ -z "$owner" ] || [ "$(stat -c %u:%g "$file")" = "$owner" ]; } || kept=1
done
[ $ran -eq 0 ] && [ $kept -eq 0 ] && [ "$(ls "$work/linked" | wc -l)" -eq 8 ]
check $? "--series, --passengers, --trace and the scores through links: each link kept, its target written, its mode${owner:+ and owner} kept ($(cat "$work/err"))"

# Sends SIGNALS (one or more) to the program started, waits for it and sets
# `status` to how it ended and `expected` to what those signals ask for;
# a program still running past the bound is a hang, named.
signal_and_stop() {
    for signal in $1; do
        kill -s "$signal" $pid
    done
    stopped
    status=$?
    if [ $status -eq 124 ]; then
        printf 'HUNG past %s s after SIG%s\n' "$bound" "$1" >&3
        exit 1
    fi
    case "$1" in TERM) expected=143 ;; *) expected=130 ;; esac
}

# Ctrl-C and SIGTERM in a long batch, once its first runs have ended: no
# report, no temporary file left, the files it was to replace as they were;
# a second Ctrl-C ends it at once. The trace, written as the runs end,
# holds after either whole lines of the runs from the first, in order.
for signals in INT TERM "INT INT"; do
    echo kept >"$work/ser.csv"
    echo kept >"$work/log.csv"
    rm -f "$work/trace.jsonl"
    started "$program" --batch --duration 5m --runs 100000 --jobs 1 \
        --operator operators/nearest.lua --series "$work/ser.csv" --passengers "$work/log.csv" \
        --trace "$work/trace.jsonl" >"$work/out" 2>"$work/err"
    tries=0
    until [ -s "$work/trace.jsonl" ] || ! running $pid || [ $tries -ge 1000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    signal_and_stop "$signals"
    [ $status -eq $expected ] && [ "$(cat "$work/ser.csv")" = kept ] && [ "$(cat "$work/log.csv")" = kept ] &&
        [ ! -s "$work/out" ] && ! ls "$work"/ser.csv.* "$work"/log.csv.* >/dev/null 2>&1
    check $? "SIG$signals during a batch: status $expected, no report, no temporary file, the series and the passenger log kept (status $status)"
    python3 -c '
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("\n"), text[-100:]
runs = [json.loads(line)["run"] for line in text.splitlines()]
assert runs and runs[0] == 1 and all(b in (a, a + 1) for a, b in zip(runs, runs[1:])), runs[-5:]
' "$work/trace.jsonl"
    check $? "SIG$signals during a batch: the trace holds whole lines of the runs in order from the first"
done

# A challenge stopped by Ctrl-C or SIGTERM while its runs go keeps no stars
# and leaves the scores as they were.
export XDG_STATE_HOME="$work/state"
cp "$work/state/elevator/scores" "$work/scores.before"
printf 'name: Long\nabout: Long.\ntraffic: busy\nduration: 1h\nruns: 1000\ngoal: refused <= 1000\n' \
    >"$work/long.challenge"
printf 'function decide(s)\n  if s.tick == 0 then print("run", s.context.run) end\n  return {}\nend\n' \
    >"$work/told.lua"
for signal in INT TERM; do
    rm -f "$work/err"
    started "$program" --batch --challenge "$work/long.challenge" --operator "$work/told.lua" \
        --jobs 1 >"$work/out" 2>"$work/err"
    tries=0
    # Its first run has ended, and told what it printed.
    until grep -q 'run	1$' "$work/err" 2>/dev/null || ! running $pid || [ $tries -ge 1000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    signal_and_stop "$signal"
    [ $status -eq $expected ] && [ ! -s "$work/out" ] && cmp -s "$work/scores.before" "$work/state/elevator/scores" &&
        { [ $signal = TERM ] || [ "$(tail -n 1 "$work/err")" = "elevator: interrupted; no report of runs that did not end" ]; } &&
        [ "$(ls "$work/state/elevator" | grep -v -x -e scores -e scores.damaged)" = "" ]
    check $? "SIG$signal during a challenge: status $expected, no result, the scores as they were (status $status)"
done
unset XDG_STATE_HOME
exit $fail
