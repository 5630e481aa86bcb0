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
# The node's page as the operator sees it, with the example zone selected: the page alone,
# then the whole pendant window with its 3D view (on an X server of its own when there is
# no display).
"$BUILD_DIR/bin/pendant" screenshot --installation "$ROOT/examples/installation.json" \
    --select Future_1 --out "$BUILD_DIR/page.png"
if [ -z "${DISPLAY:-}" ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/bin/pendant" screenshot \
        --installation "$ROOT/examples/installation.json" --select Future_1 \
        --out "$BUILD_DIR/window.png"
else
    QT_QPA_PLATFORM=xcb "$BUILD_DIR/bin/pendant" screenshot \
        --installation "$ROOT/examples/installation.json" --select Future_1 \
        --out "$BUILD_DIR/window.png"
fi
# What the zone does to a moving robot: the example program through the example zone.
"$BUILD_DIR/bin/pendant" simulate --installation "$ROOT/examples/approach_installation.json" \
    "$ROOT/examples/approach.json" --trace "$BUILD_DIR/approach_trace.csv" \
    --plot "$BUILD_DIR/approach_plot.png"
# Whether the example zone holds on a robot that brakes as the installation says.
"$BUILD_DIR/bin/pendant" check --installation "$ROOT/examples/approach_installation.json"
