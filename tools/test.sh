#!/usr/bin/env bash
# All tests: build, then run every test registered with CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
build
cd "$BUILD_DIR"
# Widget tests run offscreen (CTest sets that per test); the drawn 3D view needs an X
# server: without a display, the whole run gets one from xvfb-run.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j"$(nproc)" --timeout 900
else
    ctest --output-on-failure -j"$(nproc)" --timeout 900
fi
