#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan in
# a build folder of their own, and runs each for the given time (seconds, 60
# by default). New inputs go to build-fuzz/corpus/<target>/; an input that
# breaks a target is written to build-fuzz/findings/<target>/ and belongs in
# tests/fuzz/corpus/<target>/ once seen. Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reply stored_entry product german_date deep_link push form)

command -v clang++ >/dev/null 2>&1 || { echo "fuzz: clang++ is missing (scripts/install-deps.sh)" >&2; exit 1; }
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
jobs="${FUZZ_JOBS:-3}"
# clang 14 cannot compile coroutines under UBSan's function-type check
# ("Cannot represent a difference across sections"); C++ code barely needs it.
flags="-O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-sanitize=function"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTAVREL_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  > build-fuzz-configure.log 2>&1 || { cat build-fuzz-configure.log; exit 1; }
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  echo "== fuzz_$t for ${seconds}s"
  # The work corpus first: new inputs are written there, the seeds stay as they are.
  # A forked worker per run, so that one finding does not end the search.
  if ! build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
      -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      > "build-fuzz/fuzz_$t.log" 2>&1 || [ -n "$(ls -A "build-fuzz/findings/$t")" ]; then
    status=1
    echo "fuzz_$t: finding, see build-fuzz/fuzz_$t.log and build-fuzz/findings/$t/"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|DONE' "build-fuzz/fuzz_$t.log" || tail -5 "build-fuzz/fuzz_$t.log"
done
exit $status
