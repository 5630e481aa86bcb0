#!/usr/bin/env bash
# The main job: build, show what the bundle registers, load it into the pendant host with
# the example installation and print the program fragment its node writes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
build
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$BUILD_DIR/bin/pendant" info
"$BUILD_DIR/bin/pendant" open --installation "$ROOT/examples/installation.json"
# What the zone does to a moving robot: the example program through the example zone.
"$BUILD_DIR/bin/pendant" simulate --installation "$ROOT/examples/approach_installation.json" \
    "$ROOT/examples/approach.json" --trace "$BUILD_DIR/approach_trace.csv" \
    --plot "$BUILD_DIR/approach_plot.png"
