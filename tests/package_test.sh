#!/usr/bin/env bash
# Builds the .deb, unpacks it into a scratch root and starts the installed
# launcher from elsewhere: it must find its assets, show the window and end
# with 0 on Escape.
# usage: package_test.sh BUILD_DIRECTORY SOURCE_DIRECTORY
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# The SFML packages that hold the libraries the program was linked with,
# whatever their version: 2.5 on Debian 12, 2.6 on Debian 13.
sfml="$(ldd "$build/elevator" | awk '/libsfml/ {print $3}' | xargs -r readlink -f | xargs -r dpkg -S | cut -d: -f1 | sort -u)"
[ "$(wc -w <<<"$sfml")" -eq 3 ] || { echo "FAIL expected three SFML libraries, found: $sfml"; exit 1; }
for package in $sfml; do
    grep -q -w "$package" <<<"$depends" || { echo "FAIL the package does not depend on $package"; exit 1; }
done

dpkg -x "$deb" "$work/root"
assets="$(sed -n 's/^ASSET("\(.*\)")$/usr\/share\/elevator\/\1/p' "$source/tests/screen.def")"
for file in usr/bin/elevator usr/bin/elevator-simulator $assets usr/share/applications/elevator.desktop; do
    [ -e "$work/root/$file" ] || { echo "FAIL $file is not in the package"; exit 1; }
done
echo "ok   the package holds the program, its launcher, its assets and a desktop entry"

/usr/bin/python3 "$source/tests/end_to_end.py" --launcher "$work/root/usr/bin/elevator"
