#!/bin/sh
# Runs the desktop smoke test in a virtual X server: run-desktop-smoke.sh [BUILD_DIR]
# Results: BUILD_DIR/test-results/desktop-smoke.xml and desktop-smoke.png.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../../build}" && pwd)

. "$here/../lib/headless-webkit.sh"
# A session bus of its own, as a desktop session has; it ends with the test.
unset DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir"
