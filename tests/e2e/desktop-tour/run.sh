#!/bin/sh
# The tour of every view in the real window in a virtual X server: run.sh [BUILD_DIR]
# Signs in to the simulated server and opens each view of the application at 1024 and 1920 px
# wide; a view that logs a page error fails.
# Results: BUILD_DIR/test-results/desktop-tour.xml and desktop-tour/VIEW-WIDTH.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring
