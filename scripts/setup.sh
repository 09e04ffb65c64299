# Shared set-up of the two commands: installs what is missing, then configures
# and builds into build/. Sourced, not run.

set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$REPO/build"
BUILD_SANITIZED="$REPO/build-asan"
JOBS="$(nproc)"

# Installs the named Debian packages that are not installed yet.
install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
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
