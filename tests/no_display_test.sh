#!/bin/sh
# The program with no display: the window says so in one line and ends with
# status 1; a batch run needs none.
set -u
program="$1"
fail=0
. "$(dirname "$0")/bounded.sh"
out=$(bounded env -u DISPLAY "$program" 2>&1)
status=$?
lines=$(printf '%s\n' "$out" | wc -l)
if [ $status -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -q -- '--batch'; then
    echo "FAIL window without a display: status $status, said: $out"
    fail=1
fi
out=$(bounded env DISPLAY=:9999 "$program" 2>&1)
status=$?
if [ $status -ne 1 ]; then
    echo "FAIL window with a display that does not answer: status $status, said: $out"
    fail=1
fi
# A recording of the same name, kept from an earlier session, stays as it was.
kept="$(mktemp)"
echo "an earlier recording" >"$kept"
bounded env -u DISPLAY "$program" --record "$kept" 2>/dev/null
if [ "$(cat "$kept")" != "an earlier recording" ]; then
    echo "FAIL --record without a display overwrote $kept"
    fail=1
fi
rm -f "$kept"
# A file named for the window that cannot be used ends it before any window,
# with its one line and status 2, as a batch does: a script that is not
# there, one that does not load, a bad list.
work="$(mktemp -d)"
printf 'function decide(s) return {\n' >"$work/broken.lua"
printf 'created,start,destination\n1,0,9\n' >"$work/bad.csv"
for case in "--operator $work/none.lua|$work/none.lua: No such file or directory" \
    "--operator $work/broken.lua|$work/broken.lua:2: unexpected symbol near <eof>" \
    "--arrivals $work/bad.csv|$work/bad.csv:2: destination: 9 is not a floor 0-5"; do
    args="${case%%|*}"
    said="elevator: ${case#*|}"
    out=$(bounded env -u DISPLAY "$program" $args 2>&1)
    status=$?
    if [ $status -ne 2 ] || [ "$out" != "$said" ]; then
        echo "FAIL window with $args: status $status, said: $out"
        fail=1
    fi
done
rm -rf "$work"
if ! bounded env -u DISPLAY "$program" --batch --duration 10m >/dev/null; then
    echo "FAIL batch without a display"
    fail=1
fi
[ $fail -eq 0 ] && echo "ok   no display: one line and status 1; a bad file named, status 2; batch runs without one"
exit $fail
