#!/bin/sh
# The desktop reading test in a virtual X server: run.sh [BUILD_DIR]
# In the real window a person opens the attachments of a groupware message and of an IMAP
# message of a private Dovecot with the desktop's program for text files.
# Results: BUILD_DIR/test-results/desktop-reading.xml and desktop-reading-*.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring dovecot
