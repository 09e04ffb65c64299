#!/usr/bin/env bash
# Fetches Debian's source package of Lua 5.4 into DIRECTORY, unpacked with
# Debian's patches, for the build to compile as part of the program. The
# suite is fixed, so that every Debian release builds the same Lua; apt
# checks the archive's signature with a source list of this script's own,
# so the system's lists are left as they are. Does nothing when DIRECTORY
# holds it already; two builds that ask at once fetch it once.
#
#   scripts/lua-source.sh DIRECTORY
set -euo pipefail

suite=trixie
archive=http://deb.debian.org/debian
target="$1"

[ -f "$target/src/lapi.c" ] && exit 0
mkdir -p "$(dirname "$target")"
exec 9>"$target.lock"
flock 9
[ -f "$target/src/lapi.c" ] && exit 0

for tool in apt-get dpkg-source; do
    command -v "$tool" >/dev/null || {
        echo "Fetching Lua's source needs $tool; as root, run: apt-get install apt dpkg-dev" >&2
        exit 1
    }
done
keyring=
for candidate in /usr/share/keyrings/debian-archive-keyring.pgp \
    /usr/share/keyrings/debian-archive-keyring.gpg; do
    [ -f "$candidate" ] && keyring="$candidate" && break
done
[ -n "$keyring" ] || {
    echo "Fetching Lua's source needs Debian's archive keys; as root, run: apt-get install debian-archive-keyring" >&2
    exit 1
}

work="$(mktemp -d "$target.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"
echo "deb-src [signed-by=$keyring] $archive $suite main" >"$work/sources.list"
apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
    -o APT::Sandbox::User="$(id -un)")
log="$work/log"
run() {
    "$@" >>"$log" 2>&1 || {
        cat "$log" >&2
        echo "Fetching Lua's source failed: $*" >&2
        exit 1
    }
}
run "${apt[@]}" update
(cd "$work/get" && run "${apt[@]}" source --download-only lua5.4)
dsc="$(ls "$work"/get/lua5.4_*.dsc)"
run dpkg-source -x "$dsc" "$work/unpacked"
rm -rf "$target"
mv "$work/unpacked" "$target"
basename "$dsc" .dsc >"$target/FETCHED"
