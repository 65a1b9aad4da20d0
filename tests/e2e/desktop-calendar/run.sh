#!/bin/sh
# The calendar in the real window, in a virtual X server: run.sh [BUILD_DIR]
# Signed in to the simulated groupware server, a person opens the calendar with its events,
# creates an event in the editor and finds it in the grid.
# Results: BUILD_DIR/test-results/desktop-calendar.xml and its screenshots.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring
