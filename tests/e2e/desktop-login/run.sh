#!/bin/sh
# The desktop login test in a virtual X server: run.sh [BUILD_DIR]
# Logs in to the simulated server through the program's window as a person would (keyboard and
# mouse through xdotool), with the password remembered in a private Secret Service, and checks
# that a restarted program offers the remembered login.
# Results: BUILD_DIR/test-results/desktop-login.xml and desktop-login-*.png.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../../build}" && pwd)
root=$(cd "$here/../../.." && pwd)

. "$root/tests/e2e/lib/headless-webkit.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tervalo-desktop-login-XXXXXX")
cleanup() {
  "$root/tests/peers/keyring/keyring-peer.sh" stop "$work/keyring" || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The keyring peer prints the address of its own session bus; the program and secret-tool use it.
address=$("$root/tests/peers/keyring/keyring-peer.sh" start "$work/keyring" $$ | sed -n 's/^address=//p')
export DBUS_SESSION_BUS_ADDRESS="$address"

xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$work"
