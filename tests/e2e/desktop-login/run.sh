#!/bin/sh
# The desktop login test in a virtual X server: run.sh [BUILD_DIR]
# Logs in to the simulated server through the program's window as a person would (keyboard and
# mouse through xdotool), with the password remembered in a private Secret Service, and checks
# that a restarted program offers the remembered login.
# Results: BUILD_DIR/test-results/desktop-login.xml and desktop-login-*.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring
