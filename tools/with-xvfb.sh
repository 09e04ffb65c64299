#!/bin/sh
# Runs a command on a private X server, and stops the server after it. The one
# place the server is started: the tests, the benchmarks and the tools all come
# here, so the server is the same everywhere. It is always a fresh Xvfb with no
# window manager, so that window placement and pixels are the same on every
# machine, whether or not a desktop is running.
#
# usage: with-xvfb.sh [--reset] [--screen WxH] COMMAND [ARGUMENT...]
#   --reset   a server that resets when its last client leaves, as xvfb-run
#             and most headless set-ups start it (the start-up stress test)
#   --screen  a desktop of another size than 1600x1000 (a laptop's, say)
set -eu
noreset=-noreset
screen=1600x1000
while [ $# -gt 0 ]; do
    case $1 in
        --reset) noreset= ;;
        --screen) screen="$2" && shift ;;
        *) break ;;
    esac
    shift
done
[ $# -gt 0 ] || { echo "usage: $0 [--reset] COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$0: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }

dir="$(mktemp -d)"
# 24-bit colour like a desktop; no TCP; -noreset, because a server that resets
# when its last client leaves refuses the next one while it does.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp $noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
tries=0
while [ ! -s "$dir/display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then
        echo "$0: Xvfb did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    sleep 0.05
    tries=$((tries + 1))
done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
status=0
"$@" || status=$?
exit $status
