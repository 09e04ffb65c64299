#!/bin/sh
# What the window writes when SIGTERM ends it, as a kill or a logout does:
# the recording with its end line, which replays; the passenger log put in
# place; the trace in whole lines. Each is written through a link, which
# stays, into a file that keeps its mode, and its owner, which root can make
# another's. Run on a private X server, from the repository, beside the
# assets and operators/.
set -u
program="$1"
. "$(dirname "$0")/bounded.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

owner=""
[ "$(id -u)" -eq 0 ] && owner=4321:4322
for name in session.rec log.csv trace.jsonl; do
    echo earlier >"$work/$name"
    chmod 640 "$work/$name"
    [ -z "$owner" ] || chown "$owner" "$work/$name"
    ln -s "$name" "$work/$name.link"
done
started "$program" --operator operators/nearest.lua --traffic busy --speed 8 \
    --record "$work/session.rec.link" --passengers "$work/log.csv.link" --trace "$work/trace.jsonl.link" \
    2>"$work/err"
# A second of the session recorded: its checksum line of frame step 30.
tries=0
until grep -q '^h 30 ' "$work/session.rec" 2>/dev/null || ! running $pid || [ $tries -ge 500 ]; do
    sleep 0.02
    tries=$((tries + 1))
done
kill -TERM $pid
stopped
status=$?
if [ $status -eq 124 ]; then
    printf 'HUNG past %s s after SIGTERM\n' "$bound" >&3
    exit 1
fi
[ $status -eq 0 ] && [ ! -s "$work/err" ]
check $? "SIGTERM ends the window with status 0, saying nothing (status $status: $(cat "$work/err"))"

tail -n 1 "$work/session.rec" | grep -q '^end [0-9]* [0-9a-f]\{16\}$' &&
    bounded "$program" --replay "$work/session.rec" --batch >"$work/replayed" 2>"$work/err" &&
    [ ! -s "$work/err" ] && grep -q '^Arrived ' "$work/replayed"
check $? "the recording has its end line and replays in a batch ($(tail -n 1 "$work/session.rec" | cut -c 1-40); $(cat "$work/err"))"
[ "$(head -n 1 "$work/log.csv")" = "run,passenger,created,start,destination,boarded,alighted,waiting,transit,refused,stood" ] &&
    [ "$(wc -l <"$work/log.csv")" -gt 1 ]
check $? "the passenger log is in place, a row for each passenger ($(wc -l <"$work/log.csv") lines)"
python3 -c '
import json, sys
text = open(sys.argv[1]).read()
assert text.endswith("\n"), text[-100:]
calls = [json.loads(line)["call"] for line in text.splitlines()]
assert calls == list(range(1, len(calls) + 1)) and calls, calls[-5:]
' "$work/trace.jsonl"
check $? "the trace holds whole lines, one a call from the first"
kept=0
for name in session.rec log.csv trace.jsonl; do
    [ -L "$work/$name.link" ] && [ "$(stat -c %a "$work/$name")" = 640 ] &&
        { [ -z "$owner" ] || [ "$(stat -c %u:%g "$work/$name")" = "$owner" ]; } || kept=1
done
[ $kept -eq 0 ] && [ "$(ls "$work" | wc -l)" -eq 8 ]
check $? "each file through its link: the link kept, the file's mode${owner:+ and owner} kept, no other file left ($(ls "$work" | tr '\n' ' '))"
exit $fail
