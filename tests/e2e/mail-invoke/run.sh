#!/usr/bin/env bash
# The mail commands end to end through the command-line invoker: run.sh [BUILD_DIR]
# Every step is a fresh `tervalo-invoke` process (the program's own dispatcher, account store
# and keyring) against a private Dovecot, keyring and XDG folders made here and removed after.
# Results: BUILD_DIR/test-results/mail-invoke.xml, and a closing line "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
invoke=$build_dir/tervalo-invoke
results=$build_dir/test-results
mkdir -p "$results"

work=$(mktemp -d "${TMPDIR:-/tmp}/tervalo-mail-invoke-XXXXXX")
# Dovecot's unprivileged processes must reach the peer's folder inside.
chmod 755 "$work"
smtp_pid=
cleanup() {
  [[ -n $smtp_pid ]] && kill "$smtp_pid" 2>/dev/null
  bash "$root/tests/peers/dovecot/dovecot-peer.sh" stop "$work/dovecot" >/dev/null 2>&1 || true
  bash "$root/tests/peers/keyring/keyring-peer.sh" stop "$work/keyring" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

passed=0
failed=0
cases=""
# record NAME FAILURE: FAILURE empty means the case passed.
record() {
  local name=$1 failure=$2
  if [[ -z $failure ]]; then
    passed=$((passed + 1))
    cases+="<testcase classname=\"mail-invoke\" name=\"$name\"/>"
    echo "ok: $name"
  else
    failed=$((failed + 1))
    local escaped
    escaped=$(printf '%s' "$failure" | python3 -c 'import sys, html; print(html.escape(sys.stdin.read()), end="")')
    cases+="<testcase classname=\"mail-invoke\" name=\"$name\"><failure message=\"$escaped\"/></testcase>"
    echo "FAILED: $name: $failure"
  fi
}

finish() {
  printf '<testsuite name="mail-invoke" tests="%d" failures="%d">%s</testsuite>\n' \
    $((passed + failed)) "$failed" "$cases" >"$results/mail-invoke.xml"
  echo "$passed passed, $failed failed"
  ((failed == 0))
  exit $?
}

if [[ ! -x $invoke ]]; then
  record "the invoker is built" "$invoke is missing"
  finish
fi

# The invoker uses the same folders and keyring as the program: give it private ones.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
DBUS_SESSION_BUS_ADDRESS=$(bash "$root/tests/peers/keyring/keyring-peer.sh" start "$work/keyring" | sed -n 's/^address=//p')
export DBUS_SESSION_BUS_ADDRESS

declare -A dovecot
while IFS='=' read -r key value; do
  dovecot[$key]=$value
done < <(bash "$root/tests/peers/dovecot/dovecot-peer.sh" start "$work/dovecot" $$)
if [[ -z ${dovecot[port]:-} ]]; then
  record "Dovecot starts" "$(cat "$work/dovecot/start.log" 2>/dev/null)"
  finish
fi
export SSL_CERT_FILE=${dovecot[trust]}

for number in 1 2 3 4 5 6 7; do
  printf 'From: Ann <ann@example.org>\r\nTo: tester@localhost\r\nSubject: Message %s\r\nDate: Mon, 0%s Jan 2024 10:00:00 +0000\r\n\r\nBody %s.\r\n' \
    "$number" "$number" "$number" |
    doveadm -c "${dovecot[config]}" save -u "${dovecot[user]}" -m INBOX
done

# check NAME PYTHON-CONDITION COMMAND ARGS: runs the invoker; the condition sees `out` (its
# output) and `code` (its exit status) and must hold.
check() {
  local name=$1 condition=$2
  shift 2
  local out code
  out=$("$invoke" "$@" 2>&1)
  code=$?
  local verdict
  verdict=$(OUT=$out CODE=$code python3 -c '
import json, os, sys
out, code = os.environ["OUT"], int(os.environ["CODE"])
def keys_ascending(value):
    if isinstance(value, dict):
        return list(value) == sorted(value) and all(keys_ascending(v) for v in value.values())
    if isinstance(value, list):
        return all(keys_ascending(v) for v in value)
    return True
def answer():
    return json.loads(out)
try:
    ok = eval(sys.argv[1])
except Exception as error:
    ok = False
print("" if ok else "unexpected output (exit %d): %s" % (code, out[:600]))
' "$condition")
  record "$name" "$verdict"
  last_output=$out
}

config=$(python3 -c 'import json, sys; print(json.dumps({"name": "Dovecot", "email": "tester@localhost",
  "imap_host": "localhost", "imap_port": int(sys.argv[1]), "username": sys.argv[2], "password": sys.argv[3]}))' \
  "${dovecot[port]}" "${dovecot[user]}" "${dovecot[password]}")

check "imap_add_account answers the new account's id" \
  'code == 0 and list(answer()) == ["id"]' imap_add_account "{\"config\":$config}"
account=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["id"])' "$last_output" 2>/dev/null)
in_inbox="\"accountId\":\"$account\",\"mailbox\":\"INBOX\""

check "a later run lists the account without its password" \
  "code == 0 and [(a['id'], a['password']) for a in answer()] == [('$account', '')]" imap_list_accounts '{}'

check "imap_list_mailboxes prints INBOX and the special-use mailboxes" \
  'code == 0 and keys_ascending(answer()) and sorted((m["path"], m["mailbox_type"]) for m in answer()) == [("Drafts", "drafts"), ("INBOX", "inbox"), ("Junk", "junk"), ("Sent", "sent"), ("Trash", "trash")]' \
  imap_list_mailboxes "{\"accountId\":\"$account\"}"

newest_five='code == 0 and keys_ascending(answer()) and [(m["uid"], m["subject"]) for m in answer()] == [(str(n), "Message %d" % n) for n in (7, 6, 5, 4, 3)] and all(list(m) == ["cc", "date", "flags", "from", "has_attachments", "mailbox", "preview", "size", "subject", "to", "uid"] for m in answer())'
check "imap_list_messages prints five MessageSummary records, newest first" \
  "$newest_five" imap_list_messages "{$in_inbox,\"limit\":5}"
check "a second listing, from the message cache, prints the same five" \
  "$newest_five" imap_list_messages "{$in_inbox,\"limit\":5}"

check "imap_get_message prints the whole message" \
  'code == 0 and keys_ascending(answer()) and answer()["subject"] == "Message 7" and answer()["text_body"].startswith("Body 7.") and answer()["from"] == [{"email": "ann@example.org", "name": "Ann"}]' \
  imap_get_message "{$in_inbox,\"uid\":\"7\"}"

check "a UID sent as a JSON number is refused with the argument error" \
  'code == 1 and out == "error: invalid args `uid` for command `imap_get_message`: invalid type: integer `7`, expected a string"' \
  imap_get_message "{$in_inbox,\"uid\":7}"

check "an unknown account answers account not found" \
  'code == 1 and out == "error: account not found"' \
  imap_list_messages '{"accountId":"nobody","mailbox":"INBOX"}'

check "imap_set_flags answers null" 'code == 0 and out == "null"' \
  imap_set_flags "{$in_inbox,\"uid\":\"7\",\"flags\":[\"Flagged\"]}"
check "imap_search_messages finds the flagged message" \
  'code == 0 and [m["uid"] for m in answer()] == ["7"] and answer()[0]["flags"] == ["Flagged"]' \
  imap_search_messages "{\"accountId\":\"$account\",\"q\":\"FLAGGED\",\"field\":\"raw\"}"

# The composer's send through the account: the SMTP submission peer takes the account's login
# over STARTTLS, spools what it receives and delivers it to Dovecot's "other" user.
mkdir -p "$work/spool"
/usr/bin/python3 "$root/tests/peers/smtp/smtp-peer.py" --spool "$work/spool" --user "${dovecot[user]}" --password "${dovecot[password]}" \
  --cert "${dovecot[dir]}/tls/localhost.pem" --key "${dovecot[dir]}/tls/localhost.key" --lmtp "${dovecot[lmtp_socket]}" \
  >"$work/smtp.out" 2>"$work/smtp.log" &
smtp_pid=$!
for _ in $(seq 100); do
  grep -q '^port=' "$work/smtp.out" 2>/dev/null && break
  sleep 0.2
done
smtp_port=$(sed -n 's/^port=//p' "$work/smtp.out")
# A stored message with a PDF, which the reply forwards a part of and attaches whole.
doveadm -c "${dovecot[config]}" mailbox create -u "${dovecot[user]}" Stored
pdf=$(printf '%%PDF-1.4\n\x00\x01\xfe\xff binary\n%%%%EOF\n' | base64)
printf 'From: Ann <ann@example.org>\r\nTo: tester@localhost\r\nSubject: Figures\r\nMessage-ID: <figures@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nThe figures.\r\n--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename="figures.pdf"\r\nContent-Transfer-Encoding: base64\r\n\r\n%s\r\n--b--\r\n' "$pdf" |
  doveadm -c "${dovecot[config]}" save -u "${dovecot[user]}" -m Stored
send_config=$(python3 -c 'import json, sys; c = json.loads(sys.argv[1]); c.update(name="Sender", smtp_host="localhost", smtp_port=int(sys.argv[2] or 0)); print(json.dumps(c))' \
  "$config" "$smtp_port")
recipient_config=$(python3 -c 'import json, sys; c = json.loads(sys.argv[1]); c.update(name="Other", email="other@localhost", username="other", password="other-pw"); print(json.dumps(c))' \
  "$config")
send_out=$(cd "$root/WebContent" && TERVALO_INVOKE=$invoke TERVALO_IMAP_CONFIG=$send_config TERVALO_IMAP_RECIPIENT_CONFIG=$recipient_config \
  TERVALO_SMTP_SPOOL=$work/spool TERVALO_STORED_MAILBOX=Stored TERVALO_ENGINE_DIR=$build_dir/engine-wasm \
  npx vitest run src/services/mail/composer/imapSend.native.test.ts 2>&1)
if [[ -n $smtp_port ]] && grep -q 'Tests .*1 passed' <<<"$send_out"; then
  record "a reply with attachments goes out through SMTP and lands in Dovecot byte for byte" ""
else
  record "a reply with attachments goes out through SMTP and lands in Dovecot byte for byte" \
    "$(cat "$work/smtp.log" 2>/dev/null | tail -5; tail -60 <<<"$send_out")"
fi

# The page's IMAP client with this invoker as its command bridge, against the same Dovecot.
client_out=$(cd "$root/WebContent" && TERVALO_INVOKE=$invoke TERVALO_IMAP_CONFIG=$config \
  npx vitest run src/services/mail/imap/client.native.test.ts 2>&1)
if grep -q 'Tests .*2 passed' <<<"$client_out"; then
  record "the page's IMAP client drives the mail commands" ""
else
  record "the page's IMAP client drives the mail commands" "$(tail -40 <<<"$client_out")"
fi

finish
