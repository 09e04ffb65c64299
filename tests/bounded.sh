# Sourced by the tests that run the program: `bounded COMMAND...` runs it
# under a bound many times its usual time (the longest run of these tests
# takes a second, most a tenth), so that a run that hangs is named on the
# test's own output (3, whatever the run's own are sent to) and ends the
# test at once, instead of ctest's timeout naming the whole test minutes
# later. A test may set its own `bound` first. A test that has files to
# remove removes them on exit.
bound=${bound:-10}
# `check STATUS WHAT` says ok or FAIL for WHAT; a FAIL makes `exit $fail` fail.
fail=0
check() {
    if [ "$1" -eq 0 ]; then printf 'ok   %s\n' "$2"; else printf 'FAIL %s\n' "$2"; fail=1; fi
}
exec 3>&1
trap 'exit 1' TERM
bounded() {
    timeout -k 5 "$bound" "$@"
    bounded_status=$?
    if [ $bounded_status -eq 124 ] || [ $bounded_status -eq 137 ]; then
        printf 'HUNG past %s s: %s\n' "$bound" "$*" >&3
        kill -TERM $$  # from a $(...) too
    fi
    return $bounded_status
}
# `started COMMAND...` starts it in the background, as its own process (so
# that a signal sent to $pid reaches it, not a timeout's), and ends it past
# the bound; `stopped` then waits for it and gives its status, 124 if the
# bound ended it.
started() {
    "$@" &
    pid=$!
    (
        tenths=$((bound * 10))
        while [ $tenths -gt 0 ] && running $pid; do
            sleep 0.1
            tenths=$((tenths - 1))
        done
        running $pid && kill -KILL $pid
    ) >/dev/null 2>&1 &
    watcher=$!
}
stopped() {
    wait $pid
    stopped_status=$?
    wait $watcher
    [ $stopped_status -eq 137 ] && stopped_status=124
    return $stopped_status
}
# Whether the process `$1` still runs, for a test waiting on one it started:
# one that has ended is a zombie until waited for, which kill -0 still finds.
running() {
    [ -r "/proc/$1/stat" ] && [ "$(cut -d ' ' -f 3 "/proc/$1/stat")" != Z ]
}
