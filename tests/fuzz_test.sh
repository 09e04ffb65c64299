#!/bin/sh
# Runs the fuzz target for a bounded time: new inputs go to a scratch
# directory, the committed corpus is only read. Fails on any crash.
set -eu
target="$1"
corpus="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$target" -max_total_time=10 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" "$corpus"
