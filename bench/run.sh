#!/usr/bin/env bash
# Runs every benchmark against a built tree (default: build) and prints their figures.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && realpath -m "${1:-build}")
echo "=== startup"
bash "$root/bench/startup/run-startup-bench.sh" "$build"
if [[ -f "$root/bench/engine_json/run.mjs" ]]; then
  echo "=== engine_json"
  node "$root/bench/engine_json/run.mjs" "$build/engine-wasm"
fi
if [[ -f "$root/bench/engine_mail/run.mjs" ]]; then
  echo "=== engine_mail"
  node "$root/bench/engine_mail/run.mjs" "$build/engine-wasm"
fi
if [[ -f "$root/bench/engine_cache/run.mjs" ]]; then
  echo "=== engine_cache"
  node "$root/bench/engine_cache/run.mjs" "$build/engine-wasm"
fi
if [[ -x "$build/bench/imap_list/imap_list_bench" ]]; then
  echo "=== imap_list"
  "$build/bench/imap_list/imap_list_bench"
fi
if [[ -x "$build/bench/imap_sync/imap_sync_bench" ]]; then
  echo "=== imap_sync"
  "$build/bench/imap_sync/imap_sync_bench"
fi
if [[ -f "$root/bench/mail_view/run.mjs" && -f "$root/WebContent/dist/tervalo_engine_bg.wasm" ]]; then
  echo "=== mail_view"
  node "$root/bench/mail_view/run.mjs" "$root/WebContent/dist"
fi
if [[ -f "$root/bench/calendar_view/run.mjs" && -f "$root/WebContent/dist/tervalo_engine_bg.wasm" ]]; then
  echo "=== calendar_view"
  node "$root/bench/calendar_view/run.mjs" "$root/WebContent/dist"
fi
if [[ -x "$build/bench/conversion/conversion_bench" ]]; then
  echo "=== conversion"
  "$build/bench/conversion/conversion_bench"
  node "$root/bench/conversion/engine_html_to_text.mjs" "$build/engine-wasm"
fi
