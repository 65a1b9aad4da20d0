#!/bin/sh
# The desktop mail test in a virtual X server: run.sh [BUILD_DIR]
# With an account saved against a private Dovecot and its password in a private Secret Service,
# the program indexes the account at start-up and watches its INBOX, and a new message's event
# reaches the page.
# Results: BUILD_DIR/test-results/desktop-mail.xml.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring dovecot
