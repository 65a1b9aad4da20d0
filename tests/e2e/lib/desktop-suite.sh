#!/bin/sh
# Runs one desktop suite's driver in a virtual X server with the peers it asks for:
#   desktop-suite.sh DRIVER BUILD_DIR [keyring] [dovecot] [session-bus]
# keyring: a private Secret Service on its own session bus; dovecot: a private Dovecot under
# WORK_DIR/dovecot; session-bus: only a session bus of its own, as a desktop session has.
# The driver is run as `node DRIVER BUILD_DIR WORK_DIR`; WORK_DIR is removed afterwards.
# The screen is large enough for the window at 1920 x 1080.
set -eu
driver=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
build_dir=$(cd "${2:-$root/build}" && pwd)
shift 2

. "$root/tests/e2e/lib/headless-webkit.sh"

keyring=no dovecot=no session_bus=no
for peer in "$@"; do
  case $peer in
    keyring) keyring=yes ;;
    dovecot) dovecot=yes ;;
    session-bus) session_bus=yes ;;
    *) echo "desktop-suite.sh: unknown peer $peer" >&2; exit 2 ;;
  esac
done

name=$(basename "$(dirname "$driver")")
work=$(mktemp -d "${TMPDIR:-/tmp}/tervalo-$name-XXXXXX")
cleanup() {
  [ $dovecot = no ] || "$root/tests/peers/dovecot/dovecot-peer.sh" stop "$work/dovecot" || true
  [ $keyring = no ] || "$root/tests/peers/keyring/keyring-peer.sh" stop "$work/keyring" || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The peers also stop on their own should this script die without its clean-up.
if [ $keyring = yes ]; then
  address=$("$root/tests/peers/keyring/keyring-peer.sh" start "$work/keyring" $$ | sed -n 's/^address=//p')
  export DBUS_SESSION_BUS_ADDRESS="$address"
fi
if [ $dovecot = yes ]; then
  # Dovecot's unprivileged processes must pass through to its folder.
  chmod 711 "$work"
  "$root/tests/peers/dovecot/dovecot-peer.sh" start "$work/dovecot" $$ >/dev/null
fi

screen="-screen 0 2000x1200x24"
if [ $session_bus = yes ]; then
  unset DBUS_SESSION_BUS_ADDRESS
  dbus-run-session -- xvfb-run -a -s "$screen" node "$driver" "$build_dir" "$work"
else
  xvfb-run -a -s "$screen" node "$driver" "$build_dir" "$work"
fi
