#!/bin/sh
# The desktop user's-day test in a virtual X server: run.sh [BUILD_DIR]
# A person's day on the main road of mail, in the real window, against a private Dovecot with an
# SMTP submission peer and the simulated groupware server.
# Results: BUILD_DIR/test-results/desktop-userday.xml and desktop-userday-*.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring dovecot
