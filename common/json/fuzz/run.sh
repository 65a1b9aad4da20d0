#!/usr/bin/env bash
# Builds the JSON fuzz target with libFuzzer, ASan and UBSan and runs it for a bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# The seed corpus is common/json/fuzz/corpus (never written to); new inputs go to OUT_DIR/corpus
# and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input crashes.
#
# clang-16 with libstdc++ 12 has no std::expected, so the target builds against libc++
# (package libc++-16-dev); clang-16 spells C++23 as c++2b. Debian's libFuzzer runtime itself uses
# libstdc++, hence -lstdc++ as well (the two libraries live in different namespaces).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
json=$(cd "$here/.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
cxx=${CXX_FUZZ:-clang++-16}

mkdir -p "$out/corpus"
out=$(cd "$out" && pwd)
sources=()
for source in "$json"/json_*.cpp; do
  case "$source" in *_test.cpp) ;; *) sources+=("$source") ;; esac
done

# Rebuild only when a source or this script is newer than the binary.
binary="$out/json_parse_fuzz"
stale=1
if [[ -x "$binary" ]]; then
  stale=0
  for file in "$here/json_parse_fuzz.cpp" "$0" "${sources[@]}" "$json"/json_*.hpp; do
    if [[ "$file" -nt "$binary" ]]; then stale=1; fi
  done
fi
if ((stale)); then
  "$cxx" -std=c++2b -stdlib=libc++ -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Werror -I "$json/.." \
    "$here/json_parse_fuzz.cpp" "${sources[@]}" -o "$binary.tmp" -Wl,-lstdc++
  mv "$binary.tmp" "$binary"
fi

UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$here/json.dict" -artifact_prefix="$out/" "$out/corpus" "$here/corpus"
