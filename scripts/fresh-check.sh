#!/usr/bin/env bash
# Proves the README's two commands on fresh machines. For each Debian release
# named, it builds a minimal root with mmdebstrap from this machine's Debian
# archive, clones the current commit into it and, inside, as a new user would:
#   1. runs the run command as a user without sudo, which must stop with the
#      one line that names the apt-get command to run as root;
#   2. runs the run command as root with this machine's Xvfb as its display,
#      compares a screenshot with docs/start.png and ends the program by its pid;
#   3. runs the test command, which starts an Xvfb of its own.
# It prints one verdict line per release and removes every mount and root it
# made, also when a step fails. Logs of a failed release stay in /var/tmp.
#
# usage (as root, on Debian): scripts/fresh-check.sh RELEASE...   e.g. bookworm trixie testing
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
COMMIT="$(git -C "$REPO" rev-parse HEAD)"
# docs/start.png was taken on this release; elsewhere FreeType may draw the
# glyphs a little differently, so there only the pixels outside the texts must match.
REFERENCE_RELEASE=bookworm
RUN_TIMEOUT=1200
TEST_TIMEOUT=3600

# Inside tools/with-xvfb.sh: starts the run command in ROOT on DISPLAY, waits
# for its window, lets it draw a few seconds of frames, takes a screenshot to
# SHOT and ends the program by its pid. Writes the seconds to the window beside SHOT.
if [ "${1:-}" = --show ]; then
    root="$2" shot="$3"
    start=$(date +%s)
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM=dumb HOME=/root DISPLAY="$DISPLAY" \
        bash -c 'cd ~/elevator && exec scripts/run.sh' &
    pid=$!  # run.sh ends in exec, so this becomes the program's own pid
    shown=""
    for _ in $(seq $((RUN_TIMEOUT * 2))); do
        kill -0 "$pid" 2>/dev/null || { echo "the run command ended without a window"; exit 1; }
        if xwininfo -root -children 2>/dev/null | grep -q '"Elevator"'; then
            shown=yes
            break
        fi
        sleep 0.5
    done
    [ -n "$shown" ] || { echo "no window in $RUN_TIMEOUT s"; kill "$pid"; exit 1; }
    echo $(($(date +%s) - start)) >"$shot.seconds"
    sleep 3
    kill -0 "$pid" 2>/dev/null || { echo "the program ended by itself"; exit 1; }
    import -window root -crop 1200x600+250+250 +repage "$shot"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    exit 0
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-check.sh: run it as root (it builds and mounts roots)" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: $0 RELEASE..." >&2; exit 2; }
if [ -n "$(git -C "$REPO" status --porcelain --untracked-files=no)" ]; then
    echo "fresh-check.sh: note: uncommitted changes are not checked, only commit ${COMMIT:0:12}" >&2
fi

need=()
for tool in mmdebstrap:mmdebstrap Xvfb:xvfb import:imagemagick compare:imagemagick \
    xwininfo:x11-utils git:git; do
    command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${need[@]}" >/dev/null 2>&1
fi

# The Debian archive this machine is configured with.
mirror() {
    local uri
    uri="$(grep -h -o -E '^URIs: *[^ ]+' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v -e security -e nodesource -e google | head -n 1 | sed 's/^URIs: *//')"
    [ -n "$uri" ] || uri="$(grep -h -o -E '^deb +[^ ]+' /etc/apt/sources.list 2>/dev/null |
        grep -v security | head -n 1 | sed 's/^deb *//')"
    echo "${uri:-http://deb.debian.org/debian}"
}

# The caption boxes of tests/screen.def, as ImageMagick rectangles painted over.
TEXT_MASK=()
while read -r left top right bottom; do
    TEXT_MASK+=(-draw "rectangle $left,$top $right,$bottom")
done < <(sed -n -E 's/^TEXT\(\w+, *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)\)$/\1 \2 \3 \4/p' \
    "$REPO/tests/screen.def")

differing_pixels() {  # IMAGE REFERENCE [mask]
    local a="$1" b="$2"
    if [ "${3:-}" = mask ]; then
        convert "$1" -fill black "${TEXT_MASK[@]}" "$WORK/a.png"
        convert "$2" -fill black "${TEXT_MASK[@]}" "$WORK/b.png"
        a="$WORK/a.png" b="$WORK/b.png"
    fi
    compare -metric AE "$a" "$b" null: 2>&1 || true
}

seconds_since() { echo $(($(date +%s) - $1)); }

# Everything below runs for one release, in a subshell whose EXIT trap cleans up.
check_release() {
    local release="$1" log="/var/tmp/elevator-fresh-$1.log"
    ROOT="$(mktemp -d /var/tmp/elevator-fresh-root.XXXXXX)"
    WORK="$(mktemp -d /var/tmp/elevator-fresh-work.XXXXXX)"
    trap cleanup EXIT
    : >"$log"
    STEP="mmdebstrap" RELEASE="$release" LOG="$log" VERDICT="" T0=$(date +%s)

    local uri
    uri="$(mirror)"
    # Testing and unstable have no -updates; a mirror's Release file of theirs
    # can be past its validity date between two pushes.
    local suites=("deb $uri $release main")
    case "$release" in
        testing) suites+=("deb ${uri%/debian}/debian-security $release-security main") ;;
        unstable | sid) ;;
        *) suites+=("deb $uri $release-updates main"
            "deb ${uri%/debian}/debian-security $release-security main") ;;
    esac
    mmdebstrap --variant=minbase --include=git,ca-certificates --mode=root \
        --aptopt='Acquire::Check-Valid-Until "false"' "$release" "$ROOT" "${suites[@]}" \
        >>"$log" 2>&1 || fail
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
    mount -t proc proc "$ROOT/proc"
    mount --rbind /sys "$ROOT/sys" && mount --make-rslave "$ROOT/sys"
    mount --rbind /dev "$ROOT/dev" && mount --make-rslave "$ROOT/dev"

    STEP="clone"
    local user=builder
    chroot "$ROOT" useradd --create-home --shell /bin/bash "$user" >>"$log" 2>&1 || fail
    for home in /root "/home/$user"; do
        git clone -q "$REPO" "$ROOT$home/elevator" && git -C "$ROOT$home/elevator" checkout -q "$COMMIT" ||
            fail
    done
    chroot "$ROOT" chown -R "$user:$user" "/home/$user/elevator"

    local env=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        LANG=C.UTF-8 TERM=dumb)

    # 1. Without root and without sudo, the run command names what to install.
    STEP="run.sh without sudo"
    local refusal
    refusal="$(chroot --userspec="$user:$user" "$ROOT" "${env[@]}" HOME="/home/$user" \
        bash -c 'cd ~/elevator && scripts/run.sh' 2>&1)" && fail
    echo "$refusal" >>"$log"
    [ "$(wc -l <<<"$refusal")" -eq 1 ] && grep -q "apt-get install" <<<"$refusal" || fail

    # 2. The run command as root, shown on a private X server of this machine,
    # as on a desktop: the root gets nothing the commands do not install.
    STEP="run.sh"
    local t=$(date +%s)
    "$REPO/tools/with-xvfb.sh" "$0" --show "$ROOT" "$WORK/start.png" >>"$log" 2>&1 || fail
    local run_seconds
    run_seconds=$(cat "$WORK/start.png.seconds")
    cp "$WORK/start.png" "/var/tmp/elevator-fresh-$release-start.png"
    local all outside picture
    all="$(differing_pixels "$WORK/start.png" "$REPO/docs/start.png")"
    outside="$(differing_pixels "$WORK/start.png" "$REPO/docs/start.png" mask)"
    if [ "$all" = 0 ]; then
        picture="screenshot identical to docs/start.png"
    elif [ "$outside" = 0 ] && [ "$release" != "$REFERENCE_RELEASE" ]; then
        picture="screenshot identical to docs/start.png outside the texts ($all text pixels differ)"
    else
        STEP="screenshot ($all pixels differ, $outside outside the texts)"
        fail
    fi

    # The run command passes its arguments on, and the paths in them are the
    # caller's: a series named from another directory lands there.
    STEP="run.sh with arguments"
    chroot "$ROOT" "${env[@]}" HOME=/root bash -c \
        'cd /tmp && ~/elevator/scripts/run.sh --batch --duration 5m --series day.csv' \
        >>"$log" 2>&1 && [ -s "$ROOT/tmp/day.csv" ] || fail

    # 3. The test command.
    STEP="test.sh"
    t=$(date +%s)
    timeout "$TEST_TIMEOUT" chroot "$ROOT" "${env[@]}" HOME=/root CI=true \
        bash -c 'cd ~/elevator && scripts/test.sh' >>"$log" 2>&1 || fail
    local test_seconds
    test_seconds=$(seconds_since "$t")

    VERDICT=yes
    echo "$release: PASS in $(seconds_since "$T0") s: without sudo the run command names" \
        "the install; run.sh ${run_seconds} s to the window, $picture; test.sh ${test_seconds} s"
    rm -f "$log"
}

fail() { exit 1; }

cleanup() {
    [ -n "$VERDICT" ] || echo "$RELEASE: FAIL at $STEP after $(seconds_since "$T0") s (log: $LOG)"
    # Whatever still runs inside the root (an Xvfb of the tests, say) holds its mounts.
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$ROOT" ] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    sleep 0.5
    for mount in dev sys proc; do
        if mountpoint -q "$ROOT/$mount"; then
            umount -R "$ROOT/$mount" 2>/dev/null || umount -R -l "$ROOT/$mount"
        fi
    done
    if findmnt -rn -o TARGET | grep -q "^$ROOT/"; then
        echo "fresh-check.sh: $ROOT still has mounts; not removed" >&2
    else
        rm -rf --one-file-system "$ROOT"
    fi
    rm -rf "$WORK"
}

status=0
for release in "$@"; do
    (check_release "$release") || status=1
done
exit $status
