#!/usr/bin/env bash
# Builds the .deb as a distribution would judge it: Debian's package checker
# and the desktop's validators on what it installs, its manual page rendered,
# its icons at their sizes; then unpacks it into a scratch root and starts the
# installed launcher from elsewhere: it must find its assets, show the window
# and end with 0 on Escape. Last, installed with CMake, it is used from a
# directory of the user's with relative paths.
# usage: package_test.sh BUILD_DIRECTORY SOURCE_DIRECTORY
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL $*"
    exit 1
}

(cd "$build" && cpack -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# The SFML packages that hold the libraries the program was linked with,
# whatever their version: 2.5 on Debian 12, 2.6 on Debian 13.
sfml="$(ldd "$build/elevator" | awk '/libsfml/ {print $3}' | xargs -r readlink -f |
    xargs -r dpkg -S | cut -d: -f1 | sort -u)"
[ "$(wc -w <<<"$sfml")" -eq 3 ] || fail "expected three SFML libraries, found: $sfml"
for package in $sfml; do
    grep -q -w "$package" <<<"$depends" || fail "the package does not depend on $package"
done

# Debian's checker: no error and no warning (its overrides come with the package).
# The project has no homepage and names none rather than a made-up one; the
# lintian of Debian 13 on fails the AppStream data for that alone, which the
# validation below checks with that one warning allowed. An older lintian
# does not know the tag.
quiet_tags=()
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    quiet_tags=(--suppress-tags appstream-metadata-validation-failed)
fi
lintian "${quiet_tags[@]}" --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || {
    cat "$work/lintian"
    fail "lintian"
}
grep -E '^[EW]:' "$work/lintian" && fail "lintian reports the lines above"
echo "ok   lintian: no error, no warning"

dpkg -x "$deb" "$work/root"
root="$work/root/usr"
assets="$(sed -n 's/^ASSET("\(.*\)")$/share\/elevator\/\1/p' "$source/tests/screen.def")"
for file in bin/elevator libexec/elevator/elevator $assets share/doc/elevator/copyright \
    share/doc/elevator/changelog.gz share/man/man1/elevator.1.gz \
    share/elevator/operators/builtin.lua share/elevator/profiles/office-day.csv \
    share/elevator/challenges/lunch.challenge share/doc/elevator/challenges.md \
    share/doc/elevator/batch.md share/doc/elevator/operators.md share/doc/elevator/python.md \
    share/doc/elevator/recording.md \
    share/applications/org.example.elevator.desktop \
    share/metainfo/org.example.elevator.metainfo.xml; do
    [ -e "$root/$file" ] || fail "$file is not in the package"
done
echo "ok   the package holds the program, its launcher, its assets, its documents and its metadata"

# Installed, the program finds its challenges and the scripts they are
# scored against beside it, from any directory.
listed="$(cd "$work" && XDG_STATE_HOME="$work/state" "$root/libexec/elevator/elevator" --challenge list | grep -c '^[a-z]')"
[ "$listed" -ge 8 ] || fail "the installed program lists $listed challenges"
(cd "$work" && XDG_STATE_HOME="$work/state" "$root/libexec/elevator/elevator" --batch \
    --challenge first-ride >"$work/ride" 2>&1) || fail "first-ride from the package: $(cat "$work/ride")"
grep -q '^Passed: 3 of 3 stars$' "$work/ride" || fail "first-ride from the package: $(tail -n 1 "$work/ride")"
echo "ok   the installed program finds its challenges and nearest.lua to score them by"

# The Python module, for the system's Python 3: loaded from the unpacked files,
# it finds the program's challenges as the program does.
python_dir="$root/lib/python3/dist-packages"
if [ -d "$python_dir/elevator" ]; then
    (cd "$work" && XDG_STATE_HOME="$work/state" PYTHONPATH="$python_dir" /usr/bin/python3 -c '
import elevator
result = elevator.challenge("first-ride", lambda state: sorted(
    {w["floor"] for w in state["waiting"]} | set(state["riders"])))
assert result["runs"] == 10 and "stars" in result, result
' >"$work/python" 2>&1) || fail "the Python module from the package: $(cat "$work/python")"
    echo "ok   the Python module imports from the package and plays a shipped challenge"
fi

# Whatever is on the PATH has its manual page, which renders without a warning.
for program in "$root"/bin/*; do
    page="$root/share/man/man1/$(basename "$program").1.gz"
    [ -e "$page" ] || fail "no manual page for $(basename "$program")"
    warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done
echo "ok   every program on the PATH has a manual page that renders cleanly"
sections="$(MANWIDTH=80 man -l "$root/share/man/man1/elevator.1.gz" 2>/dev/null | grep -c '^EXIT STATUS')"
[ "$sections" -eq 1 ] || fail "the manual page has $sections EXIT STATUS sections"
echo "ok   the manual page has one EXIT STATUS section"

for size in 48 64 128 256; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/elevator.png"
    file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "the icon at $size pixels"
done
grep -qx 'Icon=elevator' "$root/share/applications/org.example.elevator.desktop" ||
    fail "the desktop entry names no icon"
echo "ok   the icon at 48, 64, 128 and 256 pixels, named in the desktop entry"

# The validators' errors and warnings; a hint or an info passes.
validation="$(desktop-file-validate "$root/share/applications/org.example.elevator.desktop" 2>&1)" ||
    fail "desktop-file-validate: $validation"
grep -E 'error|warning' <<<"$validation" && fail "desktop-file-validate reports the lines above"
echo "ok   desktop-file-validate: no error, no warning"
# The project has no homepage, and names none rather than a made-up one;
# AppStream 1.0 (Debian 13 on) warns of that, and of nothing else here.
appstreamcli validate --no-net "$root/share/metainfo/org.example.elevator.metainfo.xml" \
    >"$work/appstream" 2>&1 || true  # its status counts that warning too; the lines tell
grep -q 'Validation' "$work/appstream" || fail "appstreamcli validate did not run: $(cat "$work/appstream")"
grep -E '^[EW]:' "$work/appstream" | grep -v -E '^W: [^ ]+ url-homepage-missing$' &&
    fail "appstreamcli reports the lines above"
echo "ok   appstreamcli validate: no error, no warning but the missing homepage"
grep -n '<url[^>]*>[^<]*example\.' "$root/share/metainfo/org.example.elevator.metainfo.xml" &&
    fail "the AppStream data gives a placeholder address"
echo "ok   the AppStream data gives no placeholder address"

/usr/bin/python3 "$source/tests/end_to_end.py" --launcher "$root/bin/elevator"

# Installed with CMake under a prefix of its own, and used from a directory
# of the user's: the paths it is given are the user's.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
/usr/bin/python3 "$source/tests/end_to_end.py" --installed "$work/prefix/bin/elevator" \
    "$build/elevator"
