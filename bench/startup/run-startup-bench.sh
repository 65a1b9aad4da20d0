#!/bin/sh
# Start-up benchmark in a virtual X server: run-startup-bench.sh [BUILD_DIR] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}

. "$here/../../tests/e2e/lib/headless-webkit.sh"
unset DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$rounds"
