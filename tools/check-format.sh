#!/usr/bin/env bash
# Fails when a C++ source of the repository is not laid out as .clang-format says, naming each
# such file. With --fix it rewrites them instead. clang-format 16 goes with the clang 16 that
# builds the engine; other versions lay out some constructs differently.
# Usage: check-format.sh [--fix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${CLANG_FORMAT:-clang-format-16}
if ! command -v "$clang_format" >/dev/null; then
  echo "$clang_format is missing: run tools/install-deps.sh" >&2
  exit 1
fi

cd "$root"
mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp')
if [[ ${1:-} == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$clang_format" -i --style=file
  exit 0
fi
# clang-format names each offending line "FILE:LINE:COL: error: code should be clang-formatted";
# a failure without such lines (a broken configuration) is shown as it came.
status=0
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 50 -P "$(nproc)" "$clang_format" --style=file --dry-run -Werror 2>&1 >/dev/null) ||
  status=$?
((status == 0)) && exit 0
unformatted=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
if [[ -n $unformatted ]]; then
  echo "not formatted (run tools/check-format.sh --fix):" >&2
  echo "$unformatted" >&2
else
  echo "$report" >&2
fi
exit 1
