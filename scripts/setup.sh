# Shared set-up of the scripts: installs what is missing, and builds with the
# CMake presets. Sourced, not run.

set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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

# Installs those of the named packages that the archive has (after the
# installs above, whose update fetched its lists): Gymnasium, say, which
# Debian 12 and 13 do not package and testing does.
install_available() {
    local pkg available=()
    for pkg in "$@"; do
        apt-cache policy "$pkg" 2>/dev/null | grep -q 'Candidate: [0-9]' && available+=("$pkg")
    done
    [ ${#available[@]} -eq 0 ] || install_missing "${available[@]}"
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

# Configures and builds one of the CMake presets (CMakePresets.json) quietly;
# the arguments after the preset go to the build (a --target, say).
build() {
    local preset="$1"
    shift
    (cd "$REPO" && quietly cmake --preset "$preset" && quietly cmake --build --preset "$preset" -j "$JOBS" "$@")
}

# What building the program needs; the tests need a little more, the full gate more again.
BUILD_PACKAGES=(g++ make cmake libsfml-dev libcli11-dev nlohmann-json3-dev libboost-math-dev dpkg-dev debian-archive-keyring)
TEST_PACKAGES=(libgtest-dev xvfb python3 liblua5.4-dev librsvg2-bin python3-dev pybind11-dev python3-numpy)
# Where the archive has them: the environment's test runs Gymnasium's own checker.
OPTIONAL_TEST_PACKAGES=(python3-gymnasium)
# llvm has the symbolizer that the sanitizers' leak reports are matched by;
# lld links the gate's programs in half the time of the default linker.
GATE_PACKAGES=(ninja-build python3 python3-xlib valgrind clang-tidy clang-format cppcheck libgl1-mesa-dri
    dpkg-dev file libbenchmark-dev lintian desktop-file-utils appstream man-db clang llvm lld)

# libFuzzer's runtime comes with the clang release that `clang` is.
fuzzer_runtime() {
    local major
    major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)"
    echo "libclang-rt-$major-dev"
}
