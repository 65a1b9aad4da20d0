#!/bin/sh
# The desktop file-opening test in a virtual X server: run.sh [BUILD_DIR]
# In the real window a person picks the program that opens files under "Desktop App", then opens
# a file of the files view; the native download_and_open command hands the file to that program,
# a stand-in on PATH that keeps a copy of what it got.
# Results: BUILD_DIR/test-results/desktop-files.xml.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring
