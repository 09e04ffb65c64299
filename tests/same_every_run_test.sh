#!/bin/sh
# A script's runs are the same bytes on every run of the program, whatever
# the threads: scripts that walk tables keyed by strings, by tables and
# functions, by a mix, weak ones, churned ones, and errors that name
# tables. Each is run eight times, by turns with one thread and with four,
# and every output compared: the report, the trace, the passenger log and
# what it said on stderr. None of them holds an address: a table is named by
# its place in the script's own memory, which is below 4 GiB.
set -u
program="$1"
scripts="$2"
bound=5  # each run takes some hundredths of a second
. "$(dirname "$0")/bounded.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
for script in "$scripts"/*.lua; do
    name="$(basename "$script" .lua)"
    failed=0
    for run in 1 2 3 4 5 6 7 8; do
        out="$work/$name.$run"
        bounded "$program" --batch --operator "$script" --traffic busy --runs 3 --duration 3m \
            --jobs $((run % 2 * 3 + 1)) --format csv --trace "$out.trace" \
            --passengers "$out.passengers" >"$out.report" 2>"$out.said"
        echo "status $?" >>"$out.said"
        cat "$out.report" "$out.trace" "$out.said" >"$out.all"
        # A run that fails writes no passenger log: there is nothing to compare then.
        [ -f "$out.passengers" ] && cat "$out.passengers" >>"$out.all"
    done
    for run in 2 3 4 5 6 7 8; do
        if ! cmp -s "$work/$name.1.all" "$work/$name.$run.all"; then
            echo "FAIL $name: run $run differs from run 1:"
            diff "$work/$name.1.all" "$work/$name.$run.all" | cut -c 1-300 | head -5
            failed=1
        fi
    done
    if grep -Eq '0x[0-9a-f]{9,}|\(nil\)' "$work/$name.1.all"; then
        echo "FAIL $name: an address is written:"
        grep -Eo '.{20}0x[0-9a-f]{9,}' "$work/$name.1.all" | head -3
        failed=1
    fi
    [ $failed -eq 0 ] && echo "ok   $name: 8 runs, the same bytes ($(wc -c <"$work/$name.1.all") of them)"
    [ $failed -eq 0 ] || fail=1
done
exit $fail
