#!/usr/bin/env bash
# Builds the IMAP response parser's fuzz target with libFuzzer, ASan and UBSan and runs it for a
# bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# The seed corpus is src/net/imap/fuzz/corpus (never written to); new inputs go to OUT_DIR/corpus
# and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input crashes.
#
# clang-16 with libstdc++ 12 has no std::expected, so the target builds against libc++
# (package libc++-16-dev); Debian's libFuzzer runtime itself uses libstdc++, hence -lstdc++.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
imap=$(cd "$here/.." && pwd)
src=$(cd "$imap/../.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
cxx=${CXX_FUZZ:-clang++-16}

mkdir -p "$out/corpus"
out=$(cd "$out" && pwd)
# The parser is plain C++ without asio or OpenSSL: only these sources take part.
sources=("$imap/imap_response.cpp" "$imap/imap_response_grammar.cpp" "$imap/imap_response_parser.cpp")

binary="$out/imap_response_fuzz"
stale=1
if [[ -x "$binary" ]]; then
  stale=0
  for file in "$here/imap_response_fuzz.cpp" "$0" "${sources[@]}" "$imap"/imap_response*.hpp; do
    if [[ "$file" -nt "$binary" ]]; then stale=1; fi
  done
fi
if ((stale)); then
  "$cxx" -std=c++2b -stdlib=libc++ -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Werror -I "$src" \
    "$here/imap_response_fuzz.cpp" "${sources[@]}" -o "$binary.tmp" -Wl,-lstdc++
  mv "$binary.tmp" "$binary"
fi

UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$here/imap.dict" -artifact_prefix="$out/" "$out/corpus" "$here/corpus"
