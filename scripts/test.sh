#!/usr/bin/env bash
# The full gate: builds the sanitized and the plain build and runs everything.
# Under AddressSanitizer and UndefinedBehaviorSanitizer: the rules' tests
# without a window, a short soak, the end-to-end runs of the real program and
# the recording reader's fuzz target. In the plain build: the window's tests,
# the long soak, the start-up stress, valgrind, clang-tidy, cppcheck,
# clang-format and the Debian package. Every test that opens a window has an
# Xvfb of its own. Both builds compile as unity builds (CMakePresets.json),
# which takes half the compiler's time of one file at a time, and the
# sanitized one with clang, which compiles it in two thirds of g++'s time
# and warns as a second compiler; the inner loop below builds file by file
# with g++, as a developer does.
#
#   scripts/test.sh          the full gate
#   scripts/test.sh quick    the inner loop: the quick tests of the plain build
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

if [ "${1:-}" = quick ]; then
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    install_available "${OPTIONAL_TEST_PACKAGES[@]}"
    build plain
    cd "$REPO" && exec ctest --preset quick -j "$JOBS"
fi

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${GATE_PACKAGES[@]}"
install_available "${OPTIONAL_TEST_PACKAGES[@]}"
install_missing "$(fuzzer_runtime)"
cd "$REPO"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The two builds side by side, each running its tests as soon as they are
# built, so that no core waits for the other build, a link step or a long
# test. The sanitized build is the smaller, and most of its tests wait for
# frames: it goes first, and the plain build yields to it. The plain build
# starts its static checks at once, since they need only the configured
# build's commands, then valgrind's scenario, the longest test, as soon as
# that program is linked, and the tests of the program itself as soon as it
# is; the window's tests and the soaks follow the rest of the build. Twice
# as many tests as cores: the end-to-end runs spend most of their time
# waiting for frames. Each part reports in its own log.
early=()
start_early() {  # NAME CTEST-ARGUMENT...: runs in the background
    local name="$1"
    shift
    ctest --preset gate "$@" >"$logs/$name" 2>&1 &
    early+=("$!:$name")
}
build_plain() {  # TARGET...
    quietly cmake --build --preset gate -j "$JOBS" --target "$@" >"$logs/plain" 2>&1
}
run_sanitized() {
    build gate-sanitized >"$logs/sanitized" 2>&1 &&
        ctest --preset gate-sanitized -j "$((JOBS * 2))" >"$logs/sanitized" 2>&1
}
run_plain() {
    renice -n 10 -p "$BASHPID" >/dev/null
    local of_the_program='^(start_stress|package|batch_cli|same_every_run|window_place\..*)$'
    quietly cmake --preset gate >"$logs/plain" 2>&1 || return 1
    # The package holds the Python module where the build has it.
    local python_module=
    if grep -q '^ELEVATOR_PYTHON_MODULE:INTERNAL=ON$' build-gate/CMakeCache.txt; then
        python_module=elevator_python
    fi
    start_early static -L static -j "$JOBS"
    build_plain memcheck_scenario && start_early memcheck -R '^memcheck$' &&
        build_plain elevator ${python_module:+"$python_module"} && start_early program -R "$of_the_program" -j "$JOBS" &&
        build_plain gate_programs &&
        ctest --preset gate -LE static -E "^memcheck\$|$of_the_program" -j "$((JOBS * 2))" \
            >"$logs/plain" 2>&1
    local status=$? job
    for job in "${early[@]}"; do
        wait "${job%%:*}" || status=1
        cat "$logs/${job#*:}" >>"$logs/plain"
    done
    return $status
}
run_sanitized &
sanitized=$!
failed=()
(run_plain) || failed+=(plain)
wait $sanitized || failed+=(sanitized)
echo "== sanitized build"
cat "$logs/sanitized"
echo "== plain build"
cat "$logs/plain"
[ ${#failed[@]} -eq 0 ] || { echo "FAILED in the ${failed[*]} build" >&2; exit 1; }
