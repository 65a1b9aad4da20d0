# Sourced by the fuzz targets' run scripts: builds a target with libFuzzer, ASan and UBSan and
# runs it for a bounded time.
#
# clang-16 with libstdc++ 12 has no std::expected, so the targets build against libc++ (package
# libc++-16-dev); clang-16 spells C++23 as c++2b. Debian's libFuzzer runtime itself uses
# libstdc++, hence -lstdc++ as well (the two libraries live in different namespaces).
fuzz_cxx=${CXX_FUZZ:-clang++-16}
fuzz_library=${BASH_SOURCE[0]}

# build_fuzz_target BINARY INPUT... -- COMPILER_ARGUMENT...
# Builds BINARY from the compiler arguments (flags and sources) unless it is newer than every
# INPUT and than this file.
build_fuzz_target() {
  local binary=$1
  shift
  local inputs=("$fuzz_library")
  while [[ $1 != -- ]]; do
    inputs+=("$1")
    shift
  done
  shift
  if [[ -x $binary ]]; then
    local stale=0 input
    for input in "${inputs[@]}"; do
      if [[ $input -nt $binary ]]; then stale=1; fi
    done
    ((stale)) || return 0
  fi
  "$fuzz_cxx" -std=c++2b -stdlib=libc++ -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Werror "$@" -o "$binary.tmp" -Wl,-lstdc++
  mv "$binary.tmp" "$binary"
}

# run_fuzz_target BINARY OUT_DIR SECONDS LIBFUZZER_ARGUMENT... CORPUS_DIR...
# Crashes go to OUT_DIR/crash-*; exits non-zero when an input crashes.
run_fuzz_target() {
  local binary=$1 out=$2 seconds=$3
  shift 3
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$@"
}
