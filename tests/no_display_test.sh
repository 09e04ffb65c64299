#!/bin/sh
# The program with no display: the window says so in one line and ends with
# status 1; a batch run needs none.
set -u
program="$1"
fail=0
out=$(env -u DISPLAY "$program" 2>&1)
status=$?
lines=$(printf '%s\n' "$out" | wc -l)
if [ $status -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -q -- '--batch'; then
    echo "FAIL window without a display: status $status, said: $out"
    fail=1
fi
out=$(DISPLAY=:9999 "$program" 2>&1)
status=$?
if [ $status -ne 1 ]; then
    echo "FAIL window with a display that does not answer: status $status, said: $out"
    fail=1
fi
# A recording of the same name, kept from an earlier session, stays as it was.
kept="$(mktemp)"
echo "an earlier recording" >"$kept"
env -u DISPLAY "$program" --record "$kept" 2>/dev/null
if [ "$(cat "$kept")" != "an earlier recording" ]; then
    echo "FAIL --record without a display overwrote $kept"
    fail=1
fi
rm -f "$kept"
if ! env -u DISPLAY "$program" --batch --duration 10m >/dev/null; then
    echo "FAIL batch without a display"
    fail=1
fi
[ $fail -eq 0 ] && echo "ok   no display: one line and status 1; batch runs without one"
exit $fail
