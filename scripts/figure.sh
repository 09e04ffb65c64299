#!/usr/bin/env bash
# Draws the README's figures with gnuplot, from the batch's own output:
# docs/waiting-by-load.png, the mean waiting time against the load for each
# traffic pattern with its 95 % band and its capacity marked (--sweep and
# --capacity); and docs/office-day.png, an office day's waiting per 5
# minutes (--profile profiles/office-day.csv with --series). The batch draws
# docs/space-time.svg itself (--plot), and rsvg-convert makes its PNG.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" gnuplot-nox librsvg2-bin
build release --target elevator
program="$REPO/build-release/elevator"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# light and busy have the same trips: with the rate set, they are one line.
patterns="busy up-peak down-peak lunch interfloor"

arrows=""
bands=""
lines=""
i=0
for pattern in $patterns; do
    i=$((i + 1))
    "$program" --batch --traffic "$pattern" --sweep 10:400:10 --runs 10 --duration 1h \
        --format csv >"$work/$pattern.csv" 2>/dev/null
    capacity="$("$program" --batch --capacity --traffic "$pattern" --runs 10 --duration 1h \
        --format json 2>/dev/null | sed -n 's/.*"rate_per_5min": \([0-9]*\),*$/\1/p' | head -1)"
    echo "$pattern: capacity $capacity passengers per 5 minutes"
    arrows+="set arrow from $capacity, graph 0 to $capacity, graph 1 nohead dt 2 lw 1.5 lc $i"$'\n'
    bands+="\"$work/$pattern.csv\" using 1:3:4 every ::1 with filledcurves lc $i notitle, "
    lines+=", \"$work/$pattern.csv\" using 1:2 every ::1 with lines lw 2 lc $i title \"$pattern (capacity $capacity)\""
done
gnuplot <<PLOT
set terminal pngcairo size 1000,520 font "sans,11"
set output "$REPO/docs/waiting-by-load.png"
set datafile separator ","
set key outside right top title "pattern"
set title "Mean waiting time against the load, with its 95 % band (10 runs of an hour a rate)\n" \
    . "dashed: each pattern's capacity, the highest rate with at most 0.5 % refused and 25 s" font ",11"
set xlabel "arrival rate (passengers per 5 minutes)"
set ylabel "mean waiting time (s)"
set xrange [0:405]
set yrange [0:*]
set grid
set style fill transparent solid 0.2 noborder
$arrows
plot $bands${lines#, }
PLOT
echo "wrote docs/waiting-by-load.png"

# An office day, 10 runs: each 5 minutes' mean waiting time over the runs,
# weighted by the passengers delivered in it, and the periods' starts.
"$program" --batch --profile "$REPO/profiles/office-day.csv" --duration 24h --runs 10 \
    --series "$work/day.csv" >/dev/null
awk -F, 'NR > 1 && $4 > 0 { sum[$3] += $4 * $5; n[$3] += $4; delivered[$3] += $4 }
    END { for (m in n) printf "%s,%.4f,%.2f\n", m, sum[m] / n[m], delivered[m] / 10 }' \
    "$work/day.csv" | sort -t, -k1 -n >"$work/day-mean.csv"
periods=""
while IFS=, read -r from pattern rate; do
    case "$from" in \#* | from | "") continue ;; esac
    hours="$(echo "$from" | awk -F: '{ print $1 + $2 / 60 }')"
    periods+="set arrow from $hours, graph 0 to $hours, graph 1 nohead dt 3 lc rgb '#888888'"$'\n'
    periods+="set label \"$pattern\" at $hours + 0.15, graph 0.98 right rotate by 90 tc rgb '#555555' font \",9\""$'\n'
done <"$REPO/profiles/office-day.csv"
gnuplot <<PLOT
set terminal pngcairo size 1000,500 font "sans,11"
set output "$REPO/docs/office-day.png"
set datafile separator ","
set title "An office day (profiles/office-day.csv): mean waiting time per 5 minutes, 10 runs" font ",11"
set xlabel "time of day (h)"
set ylabel "mean waiting time (s)"
set y2label "delivered per 5 minutes"
set xrange [0:24]
set xtics 2
set yrange [0:6]
set y2range [0:*]
set ytics nomirror
set y2tics
set grid
set key outside bottom center horizontal
$periods
plot "$work/day-mean.csv" using (\$1/60):3 axes x1y2 with impulses lw 2 lc rgb '#c8d8f0' \
        title "delivered per 5 minutes (right)", \
     "$work/day-mean.csv" using (\$1/60):2 with lines lw 2 lc rgb '#c03030' title "mean waiting time"
PLOT
echo "wrote docs/office-day.png"

"$program" --batch --traffic lunch --duration 10m --operator "$REPO/operators/nearest.lua" \
    --compare builtin --plot "$REPO/docs/space-time.svg" --plot-between 2m:5m >/dev/null
rsvg-convert "$REPO/docs/space-time.svg" -o "$REPO/docs/space-time.png"
echo "wrote docs/space-time.svg and docs/space-time.png"
