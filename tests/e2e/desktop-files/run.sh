#!/bin/sh
# The desktop file-opening test in a virtual X server: run.sh [BUILD_DIR]
# In the real window a person picks the program that opens files under "Desktop App", then opens
# a file of the files view; the native download_and_open command hands the file to that program,
# a stand-in on PATH that keeps a copy of what it got.
# Results: BUILD_DIR/test-results/desktop-files.xml.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../../build}" && pwd)
root=$(cd "$here/../../.." && pwd)

. "$root/tests/e2e/lib/headless-webkit.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tervalo-desktop-files-XXXXXX")
cleanup() {
  "$root/tests/peers/keyring/keyring-peer.sh" stop "$work/keyring" || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The peer also stops on its own should this script die without its clean-up.
address=$("$root/tests/peers/keyring/keyring-peer.sh" start "$work/keyring" $$ | sed -n 's/^address=//p')
export DBUS_SESSION_BUS_ADDRESS="$address"

xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$work"
