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
