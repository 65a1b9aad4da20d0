# Sourced by the peer scripts whose daemons detach from their starter: a test process that dies
# without its clean-up would leave them behind.
#
# watch_owner OWNER PID DIR STOP...: a detached watcher that, once OWNER is gone while PID still
# runs, runs STOP... and removes DIR. It ends by itself when PID ends first.
watch_owner() {
  local owner=$1 pid=$2 dir=$3
  shift 3
  (
    exec </dev/null >/dev/null 2>&1
    while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
    if ! kill -0 "$owner" 2>/dev/null; then
      "$@"
      rm -rf "$dir"
    fi
  ) &
  disown
}
