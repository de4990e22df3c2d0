#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan in
# a build folder of their own, and runs each for the given time (seconds, 60
# by default), FUZZ_PARALLEL of them at the same time (1 by default). New
# inputs go to build-fuzz/corpus/<target>/; an input that breaks a target is
# written to build-fuzz/findings/<target>/ and belongs in
# tests/fuzz/corpus/<target>/ once seen.
# Usage: [FUZZ_PARALLEL=N] [FUZZ_JOBS=N] scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(reply stored_entry product german_date deep_link push form console_frame terminal_feed screen_values)
parallel="${FUZZ_PARALLEL:-1}"
[[ "$parallel" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: FUZZ_PARALLEL must be a positive number" >&2; exit 2; }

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

# One target's run; its verdict goes to build-fuzz/fuzz_<target>.status.
run() {
  local t="$1"
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  # The work corpus first: new inputs are written there, the seeds stay as they are.
  # A forked worker per run, so that one finding does not end the search.
  if build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
      -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      > "build-fuzz/fuzz_$t.log" 2>&1 && [ -z "$(ls -A "build-fuzz/findings/$t")" ]; then
    echo ok > "build-fuzz/fuzz_$t.status"
  else
    echo finding > "build-fuzz/fuzz_$t.status"
  fi
}

report() {
  local t="$1"
  echo "== fuzz_$t, ${seconds}s: $(ls "build-fuzz/corpus/$t" | wc -l) inputs in the work corpus"
  if [ "$(cat "build-fuzz/fuzz_$t.status" 2>/dev/null)" != ok ]; then
    echo "fuzz_$t: finding, see build-fuzz/fuzz_$t.log and build-fuzz/findings/$t/"
  fi
  # The forked runs' last summary: "#<executions>: cov: ... corp: <inputs> ...".
  local summary
  summary="$(grep -E '^#[0-9]+: cov:|^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/fuzz_$t.log" | tail -1 || true)"
  if [ -n "$summary" ]; then echo "$summary"; else tail -5 "build-fuzz/fuzz_$t.log"; fi
}

running=0
for t in "${targets[@]}"; do
  rm -f "build-fuzz/fuzz_$t.status"
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "== fuzz_$t started for ${seconds}s"
  run "$t" &
  running=$((running + 1))
done
wait || true

status=0
for t in "${targets[@]}"; do
  report "$t"
  [ "$(cat "build-fuzz/fuzz_$t.status" 2>/dev/null)" = ok ] || status=1
done
exit $status
