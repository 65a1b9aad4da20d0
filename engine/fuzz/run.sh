#!/usr/bin/env bash
# Builds the engine fuzz target and runs it for a bounded time.
# Usage: run.sh OUT_DIR [SECONDS]   (SECONDS defaults to 20)
# Seeds are the arguments of the fixture tables (written to OUT_DIR/seeds); new inputs go to
# OUT_DIR/corpus and crashes to OUT_DIR/crash-*. Exits non-zero when the build fails or an input
# crashes or leaks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
engine=$(cd "$here/.." && pwd)
root=$(cd "$engine/.." && pwd)
out=${1:?usage: run.sh OUT_DIR [SECONDS]}
seconds=${2:-20}
. "$root/tools/fuzz-target.sh"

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
mapfile -t inputs < <(find "$engine/src" "$engine/glue" "$here" "$root/common/json" "$out/generated" -maxdepth 3 \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.sh' \))
build_fuzz_target "$binary" "${inputs[@]}" -- -fno-exceptions -I "$engine/src" -I "$engine/glue" -I "$root/common" \
  "$here/engine_fuzz.cpp" "${engine_sources[@]}" "${json_sources[@]}" \
  "$out/generated/unicode_case_tables.cpp" "$out/generated/export_dispatch.cpp"
ASAN_OPTIONS=detect_leaks=1 run_fuzz_target "$binary" "$out" "$seconds" -max_len=8192 "$out/corpus" "$out/seeds"
