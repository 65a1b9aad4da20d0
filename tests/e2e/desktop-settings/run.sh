#!/bin/sh
# The desktop settings test in a virtual X server: run.sh [BUILD_DIR]
# In the real window a person adds an IMAP account of a private Dovecot under "External Accounts",
# tests its connection, gives it a wrong password and removes it; its password lives only in a
# private Secret Service.
# Results: BUILD_DIR/test-results/desktop-settings.xml.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring dovecot
