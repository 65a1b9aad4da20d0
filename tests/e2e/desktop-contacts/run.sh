#!/bin/sh
# The contacts and chat screens in the real window, in a virtual X server: run.sh [BUILD_DIR]
# A person opens the address book, adds a contact and sees its card, then chats with a second
# user whom the test signs in to the simulated server itself.
# Results: BUILD_DIR/test-results/desktop-contacts.xml and desktop-contacts-*.png.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../lib/desktop-suite.sh" "$here/run.mjs" "${1:-}" keyring
