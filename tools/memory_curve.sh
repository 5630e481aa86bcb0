#!/usr/bin/env bash
# The window's resident memory over a long monkey run, sampled as it goes:
#   bash tools/memory_curve.sh SEED ACTIONS OUTPUT [SAMPLE]
# OUTPUT gets lines "action resident_kB", at the start, every SAMPLE actions (default 500)
# and after the last. Runs the monkey test of the normal build (build, or
# QUARVEL_BUILD_DIR) on a virtual X server; build it first
# (cmake --build build --target test_pendant_window_monkey Quarvel).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUARVEL_BUILD_DIR:-$ROOT/build}"
if [ $# -lt 3 ]; then
    echo "usage: $0 SEED ACTIONS OUTPUT [SAMPLE]" >&2
    exit 2
fi
seed="$1"
actions="$2"
output="$(realpath -m "$3")"
sample="${4:-500}"

if [ ! -x "$BUILD_DIR/bin/test_pendant_window_monkey" ]; then
    echo "$BUILD_DIR/bin/test_pendant_window_monkey: not built" >&2
    exit 2
fi
mkdir -p "$(dirname "$output")"

# About 20 actions a second on a quiet machine: ten hours for the run and for the test
# function leaves room for a loaded one.
export QUARVEL_MONKEY_SEED="$seed" QUARVEL_MONKEY_ACTIONS="$actions"
export QUARVEL_MONKEY_MEMORY="$output" QUARVEL_MONKEY_SAMPLE="$sample"
export QTEST_FUNCTION_TIMEOUT=36000000
exec xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$BUILD_DIR" -R '^test_pendant_window_monkey$' --output-on-failure --timeout 36000
