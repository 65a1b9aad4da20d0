#!/usr/bin/env bash
# A private Dovecot for tests, on 127.0.0.1 with implicit TLS (imaps) and a test CA.
#
#   dovecot-peer.sh start [--sent-mailbox NAME] [--layout fs] DIR [OWNER_PID]
#                                makes DIR (must not exist or be empty), writes the config,
#                                starts Dovecot and prints KEY=VALUE lines:
#                                  port, lmtp_socket, config, ca, trust, pid, dir, user, password
#                                (also written to DIR/peer.env). With OWNER_PID, Dovecot is
#                                stopped when that process ends, even by a crash or SIGKILL.
#                                --sent-mailbox names the mailbox marked \Sent (default "Sent");
#                                --layout fs keeps every mailbox in a folder of its own name, so
#                                names may hold "." (Maildir++ takes "." for its separator).
#   dovecot-peer.sh stop DIR     kills the master pid and waits until it is gone
#
# Mail goes in with: doveadm -c DIR/dovecot.conf save -u USER -m MAILBOX < file.eml
# Users (passwd-file, PLAIN): "tester" with password 'sec"ret\pw' (a quote and a backslash, so
# clients must quote it), and "other" with password "other-pw".
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../owner-watch.sh"
# The system interpreter starts faster than a version manager's shim.
python=/usr/bin/python3
[[ -x $python ]] || python=python3

free_port() {
  "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Mail files belong to an unprivileged uid: Dovecot refuses to run mail processes as root.
mail_ids() {
  if [[ $(id -u) -eq 0 ]]; then
    echo "$(id -u nobody):$(id -g nobody)"
  else
    echo "$(id -u):$(id -g)"
  fi
}

write_config() {
  local dir=$1 port=$2 ids=$3 sent_mailbox=$4 layout=$5
  local mail_location="maildir:~/Maildir"
  [[ -n $layout ]] && mail_location+=":LAYOUT=$layout"
  local internal_user=dovecot login_user=dovenull
  if [[ $(id -u) -ne 0 ]]; then
    internal_user=$(id -un)
    login_user=$(id -un)
  fi
  cat >"$dir/dovecot.conf" <<EOF
instance_name = tervalo-test-$(basename "$dir")
base_dir = $dir/run
state_dir = $dir/state
log_path = $dir/dovecot.log
info_log_path = $dir/dovecot.log
listen = 127.0.0.1
protocols = imap lmtp
default_internal_user = $internal_user
default_login_user = $login_user
first_valid_uid = 1
first_valid_gid = 1

ssl = required
ssl_cert = <$dir/tls/localhost.pem
ssl_key = <$dir/tls/localhost.key
ssl_min_protocol = TLSv1.2

# A connection's process title names its user and the command it runs ("IDLE"), so a test can
# wait until a watcher idles instead of guessing how long it takes.
verbose_proctitle = yes

auth_mechanisms = plain login
# Tests of wrong passwords need not wait the default two seconds.
auth_failure_delay = 0
disable_plaintext_auth = yes
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $dir/users
}

mail_location = $mail_location
namespace inbox {
  inbox = yes
  separator = /
  mailbox Drafts {
    special_use = \\Drafts
    auto = create
  }
  mailbox "$sent_mailbox" {
    special_use = \\Sent
    auto = create
  }
  mailbox Trash {
    special_use = \\Trash
    auto = create
  }
  mailbox Junk {
    special_use = \\Junk
    auto = create
  }
}

service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $port
    ssl = yes
  }
}
service lmtp {
  unix_listener lmtp-socket {
    mode = 0666
  }
}
service stats {
  unix_listener stats-reader {
    mode = 0666
  }
  unix_listener stats-writer {
    mode = 0666
  }
}
EOF
}

write_users() {
  local dir=$1 ids=$2
  local uid=${ids%%:*} gid=${ids##*:}
  # passwd-file: user:password:uid:gid:gecos:home:shell:extra
  cat >"$dir/users" <<EOF
tester:{PLAIN}sec"ret\\pw:$uid:$gid::$dir/home/tester::
other:{PLAIN}other-pw:$uid:$gid::$dir/home/other::
EOF
  mkdir -p "$dir/home/tester" "$dir/home/other"
  chown -R "$uid:$gid" "$dir/home"
}

wait_for_pid_file() {
  local file=$1
  for _ in $(seq 1 200); do
    if [[ -s $file ]]; then
      cat "$file"
      return 0
    fi
    sleep 0.05
  done
}

wait_until_listening() {
  local port=$1 pid=$2
  for _ in $(seq 1 200); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

start() {
  local sent_mailbox=Sent layout=""
  while [[ ${1:-} == --* ]]; do
    case $1 in
      --sent-mailbox) sent_mailbox=${2:?--sent-mailbox needs a name} ;;
      --layout) layout=${2:?--layout needs a layout} ;;
      *)
        echo "unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
  done
  local dir=${1:?usage: dovecot-peer.sh start [OPTIONS] DIR [OWNER_PID]} owner=${2:-}
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  # Dovecot's unprivileged processes must reach the config, certificates and mail folders.
  chmod 755 "$dir"
  mkdir -p "$dir/run" "$dir/state"
  "$here/../tls/make-test-certs.sh" "$dir/tls"
  chmod 755 "$dir/tls"
  # Dovecot reads the key as root, before dropping privileges.
  local ids
  ids=$(mail_ids)
  write_users "$dir" "$ids"

  # A free port can be taken by someone else before Dovecot binds it: try a few.
  local port pid=""
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    write_config "$dir" "$port" "$ids" "$sent_mailbox" "$layout"
    if dovecot -c "$dir/dovecot.conf" 2>>"$dir/start.log"; then
      # The daemon writes its pid file after the starting process has returned.
      pid=$(wait_for_pid_file "$dir/run/master.pid")
      if [[ -n $pid ]] && wait_until_listening "$port" "$pid"; then
        break
      fi
      [[ -n $pid ]] && stop_pid "$pid"
    fi
    pid=""
  done
  if [[ -z $pid ]]; then
    echo "dovecot did not start; see $dir/start.log and $dir/dovecot.log" >&2
    exit 1
  fi

  if [[ -n $owner ]]; then watch_owner "$owner" "$pid" "$dir" stop_pid "$pid"; fi

  {
    echo "port=$port"
    echo "lmtp_socket=$dir/run/lmtp-socket"
    echo "config=$dir/dovecot.conf"
    echo "ca=$dir/tls/ca.pem"
    echo "trust=$dir/tls/trust.pem"
    echo "pid=$pid"
    echo "dir=$dir"
    echo "user=tester"
    echo "password=sec\"ret\\pw"
  } | tee "$dir/peer.env"
}

# Waits until the process is gone or a zombie, so its port is free again.
stop_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 200); do
    [[ -r /proc/$pid/stat ]] || return 0
    local state
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo gone)
    [[ $state == Z || $state == gone ]] && return 0
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
}

# Also stops a Dovecot whose start did not finish (no peer.env yet) through its pid file.
stop() {
  local dir=$1 pid=""
  if [[ -r $dir/peer.env ]]; then
    pid=$(sed -n 's/^pid=//p' "$dir/peer.env")
  elif [[ -r $dir/run/master.pid ]]; then
    pid=$(cat "$dir/run/master.pid")
  fi
  if [[ -n $pid ]]; then stop_pid "$pid"; fi
}

case ${1:-} in
  start)
    shift
    start "$@"
    ;;
  stop) stop "${2:?usage: dovecot-peer.sh stop DIR}" ;;
  *)
    echo "usage: dovecot-peer.sh start [OPTIONS] DIR [OWNER_PID] | stop DIR" >&2
    exit 2
    ;;
esac
