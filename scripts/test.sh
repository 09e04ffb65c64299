#!/usr/bin/env bash
# Builds everything and runs the whole test suite on one private X server:
# first under AddressSanitizer and UndefinedBehaviorSanitizer, then the plain
# build with valgrind, clang-tidy and cppcheck besides.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing "${BUILD_PACKAGES[@]}" libgtest-dev xvfb xauth python3 python3-xlib \
    valgrind clang-tidy clang-format cppcheck libgl1-mesa-dri dpkg-dev file libbenchmark-dev
TESTS=ON
build
build_sanitized

# Mesa unloads its driver when the last window closes, and LeakSanitizer then
# reports the driver's own allocations from an unknown module. Keeping the
# driver loaded to the end lets them stay reachable, as they are.
driver="$(find /usr/lib -path '*/dri/swrast_dri.so' -print -quit)"
[ -n "$driver" ] || { echo "Mesa's software driver swrast_dri.so is missing" >&2; exit 1; }

# Always a fresh Xvfb with no window manager, so that window placement and
# pixels are the same on every machine; xvfb-run fails loudly if it cannot start.
# -noreset: the server must not reset between two tests that leave and connect.
xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" bash -c '
    set -e
    echo "== sanitized build"
    (cd "$1" && LD_PRELOAD="$3" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
        UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j "$4")
    echo "== plain build"
    cd "$2" && ctest --output-on-failure --no-tests=error -j "$4"
' suite "$BUILD_SANITIZED" "$BUILD" "$driver" "$JOBS"
