#!/usr/bin/env bash
# The full gate: builds the sanitized and the plain build and runs everything.
# Under AddressSanitizer and UndefinedBehaviorSanitizer: every unit, scenario
# and pixel test, a short soak and the end-to-end runs of the real program. In
# the plain build: the long soak, valgrind, clang-tidy, cppcheck, clang-format
# and the Debian package. Every test that opens a window has an Xvfb of its own.
#
#   scripts/test.sh          the full gate
#   scripts/test.sh quick    the inner loop: the quick tests of the plain build
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

if [ "${1:-}" = quick ]; then
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build plain
    cd "$REPO" && exec ctest --preset quick -j "$JOBS"
fi

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${GATE_PACKAGES[@]}"
build gate-sanitized
build gate
cd "$REPO"
# Both builds run to the end, so that one failure does not hide another.
failed=()
echo "== sanitized build"
ctest --preset gate-sanitized -j "$JOBS" || failed+=(sanitized)
echo "== plain build"
ctest --preset gate -j "$JOBS" || failed+=(plain)
[ ${#failed[@]} -eq 0 ] || { echo "FAILED in the ${failed[*]} build" >&2; exit 1; }
