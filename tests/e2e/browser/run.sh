#!/bin/sh
# The browser tests: the built web application (WebContent/dist, with the engine) served by the
# simulated groupware server, driven in Debian's Chromium; the message frame also in WebKitGTK.
# Usage: run.sh [BUILD_DIR]
# Results: BUILD_DIR/test-results/e2e-browser.xml and e2e-browser-*.png.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(realpath -m "${1:-$here/../../../build}")
export TERVALO_RESULTS_DIR="$build_dir/test-results"
mkdir -p "$TERVALO_RESULTS_DIR"
exec node --test --test-concurrency=2 \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$TERVALO_RESULTS_DIR/e2e-browser.xml" \
  "$here"/*.test.mjs
