#!/usr/bin/env bash
# Draws docs/waiting-by-pattern.png: a day's mean waiting time per 5 minutes
# under each traffic pattern, from the batch runs' --series, with gnuplot.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" gnuplot-nox
build release --target elevator
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for pattern in light busy up-peak down-peak lunch interfloor; do
    "$REPO/build-release/elevator" --batch --traffic "$pattern" --duration 24h \
        --series "$work/$pattern.csv" >/dev/null
done
gnuplot <<PLOT
set terminal pngcairo size 1000,500 font "sans,11"
set output "$REPO/docs/waiting-by-pattern.png"
set datafile separator ","
set key outside right top
set title "Mean waiting time per 5 minutes over a simulated day (one car, the automatic operator)"
set xlabel "simulated hour"
set ylabel "mean waiting time (s)"
set xrange [0:24]
set xtics 2
set grid
plot for [p in "light busy up-peak down-peak lunch interfloor"] \
    "$work/".p.".csv" using (\$3/60):5 every ::1 with lines lw 1.5 title p
PLOT
echo "wrote docs/waiting-by-pattern.png"
