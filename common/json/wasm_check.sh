#!/usr/bin/env bash
# Compiles every source of the JSON core for wasm32-wasi without exceptions, as the engine does
# (clang-16 spells C++23 as c++2b).
# Usage: wasm_check.sh [CLANG++] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cxx=${1:-clang++-16}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
pids=()
for source in "$here"/json_*.cpp; do
  case "$source" in *_test.cpp) continue ;; esac
  name=$(basename "$source" .cpp)
  "$cxx" --target=wasm32-wasi -std=c++2b -fno-exceptions -fno-rtti -O1 -Wall -Wextra -Werror \
    -nostdlibinc -isystem /usr/include/wasm32-wasi/c++/v1 -isystem /usr/include/wasm32-wasi \
    -I "$here/.." -c "$source" -o "$out/$name.o" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
