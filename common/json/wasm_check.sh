#!/usr/bin/env bash
# Compiles every source of the JSON core for wasm32-wasi without exceptions, as the engine does.
# Usage: wasm_check.sh [CLANG++] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cxx=${1:-clang++-16}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
status=0
for source in "$here"/json_*.cpp; do
  case "$source" in *_test.cpp) continue ;; esac
  name=$(basename "$source" .cpp)
  if ! "$cxx" --target=wasm32-wasi -std=c++2b -fno-exceptions -fno-rtti -O2 -Wall -Wextra -Werror \
      -nostdlibinc -isystem /usr/include/wasm32-wasi/c++/v1 -isystem /usr/include/wasm32-wasi \
      -I "$here/.." -c "$source" -o "$out/$name.o"; then
    status=1
  fi
done
exit $status
