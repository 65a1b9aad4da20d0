#!/bin/sh
# Runs the desktop smoke test in a virtual X server with a session bus of its own, as a desktop
# session has: run-desktop-smoke.sh [BUILD_DIR]
# Results: BUILD_DIR/test-results/desktop-smoke.xml and desktop-smoke.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" session-bus
