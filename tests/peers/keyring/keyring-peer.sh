#!/usr/bin/env bash
# A private Secret Service for tests: its own D-Bus session bus with an unlocked gnome-keyring,
# all files inside DIR, so test processes can run side by side.
#
#   keyring-peer.sh start DIR [OWNER_PID]
#                               makes DIR's folders, starts the bus and the keyring and prints
#                               KEY=VALUE lines: address, bus_pid, keyring_pid; with OWNER_PID,
#                               both are stopped once that process is gone
#   keyring-peer.sh stop DIR    kills the keyring and the bus by their pids and waits for them
#
# Clients reach it with DBUS_SESSION_BUS_ADDRESS set to the printed address.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../owner-watch.sh"

# A process is gone when /proc has no entry for it or only a zombie is left.
wait_gone() {
  local pid=$1
  for _ in $(seq 1 100); do
    [[ -r /proc/$pid/stat ]] || return 0
    [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) == Z ]] && return 0
    sleep 0.05
  done
}

stop_pids() {
  local dir=$1 pid
  for name in keyring_pid bus_pid; do
    [[ -f $dir/$name ]] || continue
    pid=$(head -n1 "$dir/$name")
    [[ -n $pid ]] || continue
    kill "$pid" 2>/dev/null || true
    wait_gone "$pid"
  done
}

start() {
  local dir=$1 owner=${2:-}
  mkdir -p "$dir/home" "$dir/data" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  dbus-daemon --session --fork --address="unix:path=$dir/bus" \
    --print-address=3 --print-pid=4 3>"$dir/address" 4>"$dir/bus_pid"
  local address bus_pid keyring_pid
  address=$(head -n1 "$dir/address")
  bus_pid=$(head -n1 "$dir/bus_pid")

  export DBUS_SESSION_BUS_ADDRESS=$address HOME=$dir/home XDG_DATA_HOME=$dir/data \
    XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/runtime
  # --unlock reads the new login keyring's password from standard input and makes it the default
  # collection. --daemonize may return before the daemon owns its bus name: wait for the name,
  # or the first client would have the bus start a second, locked keyring.
  printf 'tervalo-test' | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true && break
    sleep 0.025
  done
  keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.freedesktop.secrets | awk '{print $2}')
  printf '%s\n' "$keyring_pid" >"$dir/keyring_pid"
  if [[ -n $owner ]]; then watch_owner "$owner" "$bus_pid" "$dir" stop_pids "$dir"; fi
  printf 'address=%s\nbus_pid=%s\nkeyring_pid=%s\n' "$address" "$bus_pid" "$keyring_pid"
}

stop() {
  stop_pids "$1"
}

case ${1:-} in
  start) start "$2" "${3:-}" ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start DIR [OWNER_PID] | stop DIR" >&2; exit 2 ;;
esac
