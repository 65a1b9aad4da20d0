#!/usr/bin/env bash
# Builds the JSON fuzz target and runs it for a bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# The seed corpus is common/json/fuzz/corpus (never written to); new inputs go to OUT_DIR/corpus
# and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input crashes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
json=$(cd "$here/.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
. "$json/../../tools/fuzz-target.sh"

mkdir -p "$out/corpus"
out=$(cd "$out" && pwd)
sources=()
for source in "$json"/json_*.cpp; do
  case "$source" in *_test.cpp) ;; *) sources+=("$source") ;; esac
done

binary="$out/json_parse_fuzz"
build_fuzz_target "$binary" "$here/json_parse_fuzz.cpp" "$0" "${sources[@]}" "$json"/json_*.hpp \
  -- -I "$json/.." "$here/json_parse_fuzz.cpp" "${sources[@]}"
run_fuzz_target "$binary" "$out" "$seconds" -max_len=4096 -dict="$here/json.dict" "$out/corpus" "$here/corpus"
