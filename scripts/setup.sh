# Shared set-up of the two commands: installs what is missing, then configures
# and builds into build/. Sourced, not run.

set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$REPO/build"
BUILD_SANITIZED="$REPO/build-asan"
JOBS="$(nproc)"

# Installs the named Debian packages that are not installed yet. apt's output
# is kept aside and shown only if it fails.
install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Packages are missing; as root, run: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    quietly "${as_root[@]}" apt-get update -q
    # sudo clears the environment, so the front end is set on the far side of it.
    quietly "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Runs a command with its output kept aside; shows it only if the command fails.
quietly() {
    local log status=0
    log="$(mktemp)"
    "$@" >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] || { cat "$log" >&2; echo "failed ($status): $*" >&2; }
    rm -f "$log"
    return $status
}

# Configures and builds into build/; arguments go to the build (a --target,
# say). The tests, and what they need, are configured only by the test command.
TESTS=OFF
build() {
    cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="$TESTS" \
        >/dev/null
    cmake --build "$BUILD" -j "$JOBS" "$@"
}

# The same in build-asan/, with AddressSanitizer and UndefinedBehaviorSanitizer.
build_sanitized() {
    cmake -S "$REPO" -B "$BUILD_SANITIZED" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING="$TESTS" -DELEVATOR_SANITIZE=ON >/dev/null
    cmake --build "$BUILD_SANITIZED" -j "$JOBS" "$@"
}

BUILD_PACKAGES=(g++ make cmake libsfml-dev)
