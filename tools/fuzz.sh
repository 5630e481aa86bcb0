#!/usr/bin/env bash
# Runs one fuzz target of the fuzz build for a given time, on one core:
#   bash tools/fuzz.sh TARGET SECONDS [more libFuzzer options]
# TARGET: installation_document, node_script, program or monitor_settings. The build directory
# is build-fuzz (QUARVEL_FUZZ_BUILD_DIR to change it); see the README for building it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUARVEL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET SECONDS [libFuzzer options]" >&2
    exit 2
fi
target="$1"
seconds="$2"
shift 2

fuzzer="$BUILD_DIR/bin/${target}_fuzzer"
if [ ! -x "$fuzzer" ]; then
    echo "$fuzzer: not built (cmake --build $BUILD_DIR --target fuzzers)" >&2
    exit 2
fi
work="$BUILD_DIR/fuzz/$target"
mkdir -p "$work/corpus" "$work/artifacts"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ROOT/tools/sanitizers/ubsan_fuzz.supp"

# New inputs go to the working corpus (the first directory); the seeds stay as they are.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$ROOT/tests/fuzz/json.dict" -artifact_prefix="$work/artifacts/" \
    "$@" "$work/corpus" "$ROOT/tests/fuzz/corpus/$target"
