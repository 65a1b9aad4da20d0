#!/bin/sh
# The desktop settings test in a virtual X server: run.sh [BUILD_DIR]
# In the real window a person adds an IMAP account of a private Dovecot under "External Accounts",
# tests its connection, gives it a wrong password and removes it; its password lives only in a
# private Secret Service.
# Results: BUILD_DIR/test-results/desktop-settings.xml.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../../../build}" && pwd)
root=$(cd "$here/../../.." && pwd)

. "$root/tests/e2e/lib/headless-webkit.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tervalo-desktop-settings-XXXXXX")
# Dovecot's unprivileged processes must pass through to its folder.
chmod 711 "$work"
cleanup() {
  "$root/tests/peers/dovecot/dovecot-peer.sh" stop "$work/dovecot" || true
  "$root/tests/peers/keyring/keyring-peer.sh" stop "$work/keyring" || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Both peers also stop on their own should this script die without its clean-up.
address=$("$root/tests/peers/keyring/keyring-peer.sh" start "$work/keyring" $$ | sed -n 's/^address=//p')
export DBUS_SESSION_BUS_ADDRESS="$address"
"$root/tests/peers/dovecot/dovecot-peer.sh" start "$work/dovecot" $$ >/dev/null

xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/run.mjs" "$build_dir" "$work"
