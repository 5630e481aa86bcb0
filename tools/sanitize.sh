#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer: installs
# what is missing, configures and builds build-asan/ (QUARVEL_ASAN_BUILD_DIR to change it)
# from the sources alone, then runs every test on an X server, so that the drawn 3D view is
# checked as well. Any sanitizer report fails the test that caused it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages

ASAN_DIR="${QUARVEL_ASAN_BUILD_DIR:-$ROOT/build-asan}"
cmake -S "$ROOT" -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_SANITIZE=address,undefined -DQUARVEL_BUILD_BENCH=OFF
cmake --build "$ASAN_DIR" -j"$(nproc)"
cd "$ASAN_DIR"
# The sanitizers slow everything down several times: a longer limit per test than test.sh's.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$(nproc)" --timeout 1800
else
    ctest --output-on-failure -j"$(nproc)" --timeout 1800
fi
