#!/usr/bin/env bash
# The module may import exactly the four host functions, all from "./tervalo_engine_bg.js";
# anything else (a WASI import pulled in by stdio, a clock, an exception runtime) would make the
# page fail to instantiate it.
set -euo pipefail
module=${1:?usage: check_imports.sh tervalo_engine_bg.wasm}
expected='./tervalo_engine_bg.js.tervalo_console_error
./tervalo_engine_bg.js.tervalo_now_ms
./tervalo_engine_bg.js.tervalo_random
./tervalo_engine_bg.js.tervalo_raise'
actual=$(wasm-objdump -x -j Import "$module" | sed -n 's/.*<- \(.*\)$/\1/p' | sort)
if [[ "$actual" != "$(sort <<<"$expected")" ]]; then
  echo "unexpected imports:" >&2
  echo "$actual" >&2
  exit 1
fi
echo "imports: $(wc -l <<<"$actual") host functions from ./tervalo_engine_bg.js"
