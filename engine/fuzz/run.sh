#!/usr/bin/env bash
# Builds the engine fuzz target with libFuzzer, ASan and UBSan and runs it for a bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# Seeds are the arguments of the fixture tables (written to OUT_DIR/seeds); new inputs go to
# OUT_DIR/corpus and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input
# crashes or leaks.
#
# clang-16 with libstdc++ 12 has no std::expected, so the target builds against libc++; Debian's
# libFuzzer runtime itself uses libstdc++, hence -lstdc++ as well.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(cd "$here/.." && pwd)
root=$(cd "$engine/.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
cxx=${CXX_FUZZ:-clang++-16}

mkdir -p "$out/corpus" "$out/seeds" "$out/generated"
out=$(cd "$out" && pwd)
mapfile -t engine_sources < <(find "$engine/src" -name '*.cpp' ! -name '*_wasm.cpp' | sort)
mapfile -t json_sources < <(find "$root/common/json" -maxdepth 1 -name 'json_*.cpp' ! -name '*_test.cpp' | sort)

node "$root/tools/generate_unicode_case_tables.mjs" /usr/share/unicode "$out/generated/unicode_case_tables.cpp"
node "$engine/glue/generate_glue.mjs" --table "$engine/glue/exports.json" --runtime "$engine/glue/glue_runtime.js" \
  --dispatch "$out/generated/export_dispatch.cpp" --sources "${engine_sources[@]}"

# One seed per fixture case: the export's index byte, then its arguments separated by NUL.
node --input-type=module - "$engine" "$out/generated/export_dispatch.cpp" "$out/seeds" <<'SEEDS'
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
const [engine, dispatch, seeds] = process.argv.slice(2);
const built = [...readFileSync(dispatch, 'utf8').matchAll(/^    \{"(\w+)", \{/gm)].map((m) => m[1]);
const fixtures = join(engine, 'tests/fixtures');
let n = 0;
for (const file of readdirSync(fixtures).filter((f) => f.endsWith('.json'))) {
  for (const row of JSON.parse(readFileSync(join(fixtures, file), 'utf8'))) {
    const index = built.indexOf(row.call);
    if (index < 0) continue;
    const args = row.args.map((a) => (typeof a === 'string' ? Buffer.from(a) : Buffer.from([0, 0, 0, a & 255])));
    const parts = [Buffer.from([index])];
    args.forEach((a, i) => parts.push(...(i ? [Buffer.from([0]), a] : [a])));
    writeFileSync(join(seeds, `seed-${n++}`), Buffer.concat(parts));
    if (typeof row.args[0] === 'string') writeFileSync(join(seeds, `seed-${n++}`), Buffer.concat([Buffer.from([built.length]), Buffer.from(row.args[0])]));
  }
}
SEEDS

binary="$out/engine_fuzz"
# Rebuild only when an input is newer than the binary.
stale=1
if [[ -x "$binary" ]]; then
  newer=$(find "$engine/src" "$engine/glue" "$here" "$root/common/json" "$out/generated" -maxdepth 3 \
    -newer "$binary" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.sh' \) -print -quit)
  [[ -z "$newer" ]] && stale=0
fi
if ((stale)); then
  "$cxx" -std=c++2b -stdlib=libc++ -O1 -g -fno-omit-frame-pointer -fno-exceptions \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Werror -I "$engine/src" -I "$engine/glue" -I "$root/common" \
    "$here/engine_fuzz.cpp" "${engine_sources[@]}" "${json_sources[@]}" \
    "$out/generated/unicode_case_tables.cpp" "$out/generated/export_dispatch.cpp" -o "$binary.tmp" -Wl,-lstdc++
  mv "$binary.tmp" "$binary"
fi

UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
  "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "$out/seeds"
