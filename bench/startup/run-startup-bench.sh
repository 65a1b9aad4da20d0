#!/bin/sh
# Start-up benchmark in a virtual X server: run-startup-bench.sh [BUILD_DIR] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}

. "$here/../../tests/e2e/lib/headless-webkit.sh"
# Each side renders the way it would for a user: the program chooses its compositing itself, the
# bare window keeps WebKit's default.
unset WEBKIT_DISABLE_COMPOSITING_MODE
# The virtual X server has no accessibility registry; waiting for one would time the bus.
export GTK_A11Y=none
unset DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$rounds"
