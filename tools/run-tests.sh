#!/usr/bin/env bash
# Runs every test suite, each writing JUnit XML into BUILD/test-results, and ends with one line
# "N passed, N failed" that sums them all. A suite that fails without writing a report counts as
# one failed test, so a broken runner cannot pass unnoticed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && realpath -m "${1:-build}")
results="$build/test-results"
rm -rf "$results"
mkdir -p "$results"
jobs=$(nproc)
failed_suites=()

suite() {
  local name=$1
  shift
  echo "=== $name"
  if ! "$@"; then
    failed_suites+=("$name")
    if ! ls "$results/$name"*.xml >/dev/null 2>&1; then
      printf '<testsuite name="%s" tests="1" failures="1"><testcase name="%s"><failure message="suite failed without a report"/></testcase></testsuite>\n' \
        "$name" "$name" >"$results/$name-runner.xml"
    fi
  fi
}

# The native unit tests, also under AddressSanitizer and UndefinedBehaviorSanitizer. A test that
# fails runs once more: the servers and time limits of some tests meet a loaded machine. Every test
# that failed once is named at the end, so an intermittent fault stays in sight.
ctest_suite() {
  local name=$1 dir=$2
  shift 2
  suite "$name" bash -c 'set -o pipefail; "$@" 2>&1 | tee "'"$results/$name.log"'"' _ \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --output-junit "$results/$name.xml" \
    --repeat until-pass:2 "$@"
}
ctest_suite native "$build"
suite asan-build bash -c "cmake -S '$root' -B '$build/asan' -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTERVALO_SANITIZE=ON -DTERVALO_BUILD_APP=OFF >/dev/null && cmake --build '$build/asan' -j $jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest_suite asan "$build/asan" -LE needs-app

# The C++ sources keep the one layout .clang-format describes.
suite cpp-format bash -c "'$root/tools/check-format.sh' && printf '<testsuite name=\"cpp-format\" tests=\"1\"><testcase name=\"cpp-format\"/></testsuite>\n' >'$results/cpp-format.xml'"

# Each fuzzer runs briefly; a crash fails its suite.
fuzz_suite() {
  local name=$1 script=$2
  [[ -x "$script" ]] || return 0
  suite "$name" bash -c "'$script' '$build/fuzz/$name' 20 && printf '<testsuite name=\"%s\" tests=\"1\"><testcase name=\"%s\"/></testsuite>\n' $name $name >'$results/$name.xml'"
}
fuzz_suite fuzz-json "$root/common/json/fuzz/run.sh"
fuzz_suite fuzz-imap "$root/src/net/imap/fuzz/run.sh"
fuzz_suite fuzz-engine "$root/engine/fuzz/run.sh"

if [[ -f "$root/WebContent/package.json" ]]; then
  suite web-typecheck bash -c "cd '$root/WebContent' && npm run --silent typecheck && printf '<testsuite name=\"typecheck\" tests=\"1\"><testcase name=\"typecheck\"/></testsuite>\n' >'$results/web-typecheck.xml'"
  suite web bash -c "cd '$root/WebContent' && npm test --silent"
  suite web-lint bash -c "cd '$root/WebContent' && npm run --silent lint && npm run --silent format:check && printf '<testsuite name=\"lint\" tests=\"1\"><testcase name=\"lint\"/></testsuite>\n' >'$results/web-lint.xml'"
  suite web-sim bash -c "cd '$root/WebContent' && npm run --silent test:sim"
fi

suite desktop-smoke bash "$root/tests/e2e/desktop-smoke/run-desktop-smoke.sh" "$build"
suite e2e-browser bash "$root/tests/e2e/browser/run.sh" "$build"
suite desktop-login bash "$root/tests/e2e/desktop-login/run.sh" "$build"
suite desktop-mail bash "$root/tests/e2e/desktop-mail/run.sh" "$build"
suite desktop-settings bash "$root/tests/e2e/desktop-settings/run.sh" "$build"
suite desktop-files bash "$root/tests/e2e/desktop-files/run.sh" "$build"
suite desktop-tour bash "$root/tests/e2e/desktop-tour/run.sh" "$build"
suite desktop-calendar bash "$root/tests/e2e/desktop-calendar/run.sh" "$build"
suite desktop-reading bash "$root/tests/e2e/desktop-reading/run.sh" "$build"
suite desktop-contacts bash "$root/tests/e2e/desktop-contacts/run.sh" "$build"
suite desktop-userday bash "$root/tests/e2e/desktop-userday/run.sh" "$build"
suite mail-invoke bash "$root/tests/e2e/mail-invoke/run.sh" "$build"

python3 "$root/tools/sum-junit.py" "$results"
status=$?
for log in "$results"/native.log "$results"/asan.log; do
  [[ -f "$log" ]] || continue
  grep -E 'Test +#[0-9]+: .*\*\*\*(Failed|Exception|Timeout)' "$log" |
    sed -E "s/.*Test +#[0-9]+: ([^ ]+).*/failed once in $(basename "$log" .log): \1/" | sort -u
done
if ((${#failed_suites[@]})); then
  echo "failed suites: ${failed_suites[*]}" >&2
  status=1
fi
python3 "$root/tools/sum-junit.py" --line "$results"
exit $status
