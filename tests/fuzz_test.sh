#!/bin/sh
# Runs the fuzz target for a bounded time (SECONDS, 10 unless given): new
# inputs go to a scratch directory, the committed corpus is only read.
# Fails on any crash.
#   fuzz_test.sh TARGET CORPUS [SECONDS]
set -eu
target="$1"
corpus="$2"
seconds="${3:-10}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" "$corpus"
