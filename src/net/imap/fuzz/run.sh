#!/usr/bin/env bash
# Builds the IMAP response parser's fuzz target and runs it for a bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# The seed corpus is src/net/imap/fuzz/corpus (never written to); new inputs go to OUT_DIR/corpus
# and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input crashes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
imap=$(cd "$here/.." && pwd)
src=$(cd "$imap/../.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
. "$src/../tools/fuzz-target.sh"

mkdir -p "$out/corpus"
out=$(cd "$out" && pwd)
# The parser is plain C++ without asio or OpenSSL: only these sources take part.
sources=("$imap/imap_response.cpp" "$imap/imap_response_grammar.cpp" "$imap/imap_response_parser.cpp")

binary="$out/imap_response_fuzz"
build_fuzz_target "$binary" "$here/imap_response_fuzz.cpp" "$0" "${sources[@]}" "$imap"/imap_response*.hpp \
  -- -I "$src" "$here/imap_response_fuzz.cpp" "${sources[@]}"
run_fuzz_target "$binary" "$out" "$seconds" -max_len=8192 -dict="$here/imap.dict" "$out/corpus" "$here/corpus"
