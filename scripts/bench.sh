#!/usr/bin/env bash
# Builds the benchmarks in release mode (build-release/) and prints their figures as a table.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
JOBS="${JOBS:-4}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > build-release-configure.log 2>&1 \
  || { cat build-release-configure.log; exit 1; }
cmake --build build-release -j"$JOBS" --target tavrel_list_bench
export QT_QPA_PLATFORM=offscreen
out="$(build-release/bin/tavrel_list_bench)"
echo "Product list (offscreen, release build)"
echo "$out" | awk '
  { value[$2, $1] = $3; if (!($2 in seen)) { seen[$2] = 1; order[n++] = $2 } }
  END {
    printf "%8s | %22s | %24s | %20s\n", "products", "first full paint (ms)", "memory vs 10 rows (MB)", "scroll frame (ms)"
    printf "%8s-+-%22s-+-%24s-+-%20s\n", "--------", "----------------------", "------------------------", "--------------------"
    for (i = 0; i < n; i++) {
      r = order[i]
      printf "%8s | %22s | %24s | %20s\n", r, value[r, "first_paint_ms"], value[r, "rss_growth_mb"], value[r, "scroll_frame_ms"]
    }
  }'
