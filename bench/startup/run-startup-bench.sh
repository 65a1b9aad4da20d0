#!/bin/sh
# Start-up benchmark in a virtual X server: run-startup-bench.sh [BUILD_DIR] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}

export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
export LIBGL_ALWAYS_SOFTWARE=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
unset DBUS_SESSION_BUS_ADDRESS

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$rounds"
