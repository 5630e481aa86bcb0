#!/usr/bin/env bash
# The parts that start threads, built with ThreadSanitizer, and their tests: the controller's
# zone check (its worker threads), the program simulation (its run worker), the hand-over of
# worker threads to the event loop, the window's run panel (the arm's path planner), the
# zone-check dialog and the automatic check (their workers), the window's tests as far as Qt3D
# allows (offscreen), and the host's tests with the pendant programs they start. Installs
# what is missing, configures build-tsan/ (QUARVEL_TSAN_BUILD_DIR to change it) and builds only
# those targets. Any race report fails the test that caused it; race_detector_sees_our_races
# shows that a race of ours is still reported.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages

TSAN_DIR="${QUARVEL_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
# The tests that run threads of ours, and the programs and bundles they load.
TESTS=(controller_tests host_tests test_thread_wake test_program_simulation test_program_runs
    test_zone_check_dialog test_zone_verdicts test_pendant_window)
cmake -S "$ROOT" -B "$TSAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_SANITIZE=thread -DQUARVEL_BUILD_BENCH=OFF
cmake --build "$TSAN_DIR" -j"$(nproc)" --target "${TESTS[@]}"
cd "$TSAN_DIR"
pattern="^($(IFS='|'; echo "${TESTS[*]}")|race_detector_sees_our_races)\$"
# The race detector slows everything down five to fifteen times.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" \
        ctest --output-on-failure -j"$(nproc)" --timeout 1800 -R "$pattern"
else
    ctest --output-on-failure -j"$(nproc)" --timeout 1800 -R "$pattern"
fi
