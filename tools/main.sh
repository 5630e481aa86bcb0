#!/usr/bin/env bash
# The main job: build, show what the bundle registers, load it into the pendant host with
# the example installation, picture the node's page and run the example program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_packages
build
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$BUILD_DIR/bin/pendant" info
"$BUILD_DIR/bin/pendant" open --installation "$ROOT/examples/installation.json"
# The node's page as the operator sees it, with the example zone selected.
"$BUILD_DIR/bin/pendant" screenshot --installation "$ROOT/examples/installation.json" \
    --select Future_1 --out "$BUILD_DIR/page.png"
# What the zone does to a moving robot: the example program through the example zone.
"$BUILD_DIR/bin/pendant" simulate --installation "$ROOT/examples/approach_installation.json" \
    "$ROOT/examples/approach.json" --trace "$BUILD_DIR/approach_trace.csv" \
    --plot "$BUILD_DIR/approach_plot.png"
