#!/usr/bin/env bash
# The full gate: builds the sanitized and the plain build and runs everything.
# Under AddressSanitizer and UndefinedBehaviorSanitizer: every unit, scenario
# and pixel test, a short soak, the end-to-end runs of the real program and
# the recording reader's fuzz target. In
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
install_missing "$(fuzzer_runtime)"
cd "$REPO"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The two builds side by side, and then their tests, so that no core waits
# for a link step or for valgrind. Each reports in its own log.
build gate-sanitized >"$logs/build-sanitized" 2>&1 &
sanitized=$!
build gate >"$logs/build-plain" 2>&1 || { cat "$logs/build-plain"; exit 1; }
wait $sanitized || { cat "$logs/build-sanitized"; exit 1; }

# Twice as many tests as cores: the end-to-end runs spend most of their time
# waiting for frames, and the others fill the cores meanwhile.
ctest --preset gate-sanitized -j "$((JOBS * 2))" >"$logs/sanitized" 2>&1 &
sanitized=$!
failed=()
ctest --preset gate -j "$((JOBS * 2))" >"$logs/plain" 2>&1 || failed+=(plain)
wait $sanitized || failed+=(sanitized)
echo "== sanitized build"
cat "$logs/sanitized"
echo "== plain build"
cat "$logs/plain"
[ ${#failed[@]} -eq 0 ] || { echo "FAILED in the ${failed[*]} build" >&2; exit 1; }
