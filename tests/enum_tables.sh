#!/bin/sh
# Every table indexed by an enum has one row for each of its values: a value
# added without its row must not compile. Each enum gets a value more in a
# copy of the sources, and each file that holds such a table must be refused
# with the tables' own message, once for every table it holds or includes.
set -eu
cxx=${1:?usage: enum_tables.sh CXX SRC_DIR LUA_INCLUDE_DIR...}
src=${2:?}
shift 2
lua=""
for directory in "$@"; do
    lua="$lua -isystem $directory"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$src" "$work/src"
status=0

# FILE: where the enum is, SED: the value added.
grow() {
    sed -i "$2" "$work/src/$1"
    if cmp -s "$src/$1" "$work/src/$1"; then
        echo "enum_tables.sh: the edit of $1 no longer matches: $2"
        status=1
    fi
}
grow model/frame_input.h 's|^    count  // not a key|    added,\n&|'
grow model/traffic.h 's|^        count  // not a level|        added,\n&|'
grow report/report.h 's|^    figureCount$|    added,\n&|'
grow report/report.h 's|worstFiveMinutes, count|worstFiveMinutes, added, count|'
grow model/model.h 's|endDown, arrowCount|endDown, added, arrowCount|'
grow challenge/challenge.h 's|builtin, nearest, count|builtin, nearest, added, count|'

# UNIT: the file compiled, TABLES: the tables it makes (each includes the
# keys' names with the model).
refuses() {
    unit=$1 tables=$2
    if "$cxx" -std=c++17 -fsyntax-only -I "$work/src" $lua "$work/src/$unit" \
        >"$work/out" 2>&1; then
        echo "$unit: compiles with a value more in each enum and no row for it"
        status=1
        return
    fi
    found=$(grep -c "static assertion failed: a table has one row for each value" "$work/out" || true)
    if [ "$found" -ne "$tables" ]; then
        echo "$unit: $found of its $tables tables refused a value with no row:"
        grep -E "error|required from here" "$work/out" | head -20
        status=1
    fi
}
refuses recording/recording.cpp 1  # the keys
refuses model/traffic.cpp 2        # the keys, the traffic levels
refuses report/report.cpp 3        # the keys, the figures, the criteria
refuses script/script_operator.cpp 1  # the keys
refuses model/panel.cpp 2          # the keys, the arrows
refuses challenge/challenge.cpp 2  # the keys, the operators a goal may beat
exit $status
