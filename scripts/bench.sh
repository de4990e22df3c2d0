#!/usr/bin/env bash
# Builds the benchmarks in release mode (build-release/), runs each of them
# RUNS times (default 5) under one Xvfb, and prints one table: each figure's
# median and range, and its ratio against the baseline measured in the same
# run (the median of the per-run ratios). Timings on a busy machine are noise:
# CI builds the benchmarks but never runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
step "Set-up: Debian packages and the font Baloo 2"
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
JOBS="${JOBS:-4}"
RUNS="${RUNS:-5}"
root="$PWD"
bin="$root/build-release/bin"

# The start needs a backend that answers (the start screen checks it): the
# build points at the demo backend on a port of its own.
PORT="${BENCH_PORT:-18766}"
ORIGIN="http://127.0.0.1:${PORT}"
step "Configuring the release build in build-release/"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTAVREL_API_BASE_URL="${ORIGIN}/api/" -DTAVREL_REACHABILITY_PROBES="${ORIGIN}/" > build-release-configure.log 2>&1 \
  || { cat build-release-configure.log >&2; fail configure "cmake failed (log: build-release-configure.log)"; }
step "Compiling the client and the benchmarks (the first build takes a while)"
cmake --build build-release -j"$JOBS" --target Tavrel App tavrel_demo_backend tavrel_bare_window tavrel_paint_probe \
  tavrel_list_bench tavrel_memory_bench tavrel_overhead_bench tavrel_terminal_bench tavrel_chart_bench tavrel_editor_bench \
  tavrel_visit_bench tavrel_screen_bench \
  || fail compile "the build failed (the compiler's messages are above)"

probe="$(find "$root/build-release" -name '*tavrel_paint_probe.so' | head -n 1)"
[ -n "$probe" ] || { echo "bench.sh: the paint probe was not built" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
backend_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$backend_pid" ]; then kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# One X server for every window of every run; it tells its display number.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "bench.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

step "Starting the demo backend on port $PORT"
"$bin/tavrel_demo_backend" --port "$PORT" >"$work/backend.log" 2>&1 &
backend_pid=$!
# Its own ready line: another program on the port would answer too.
for _ in $(seq 100); do
  grep -q '^Demo-Backend läuft auf ' "$work/backend.log" && break
  if ! kill -0 "$backend_pid" 2>/dev/null; then
    cat "$work/backend.log" >&2
    grep -q 'ist belegt' "$work/backend.log" \
      && fail "demo backend" "port $PORT is taken by another program (BENCH_PORT=N picks another)"
    fail "demo backend" "it ended at its start (its messages are above)"
  fi
  sleep 0.1
done
grep -q '^Demo-Backend läuft auf ' "$work/backend.log" || fail "demo backend" "it did not start within 10 s"
# No session bus: the key ring is unreachable the same way on every machine.
export DBUS_SESSION_BUS_ADDRESS="disabled:"

# A fresh home for each program start: no stored session, no running instance.
fresh_home() {
  local home
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  echo "$home"
}

# probe_start KEY WIDGET PROGRAM: start to the settled WIDGET, with the probe preloaded.
probe_start() {
  local key="$1" widget="$2" program="$3" home out
  home="$(fresh_home)"
  out="$work/probe.out"
  rm -f "$out"
  (
    export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" \
      LD_PRELOAD="$probe" TAVREL_PROBE_WIDGET="$widget" TAVREL_PROBE_OUT="$out"
    export TAVREL_PROBE_T0_NS="$(date +%s%N)"
    exec timeout 120 "$program" >/dev/null 2>"$work/$key.err"
  ) || true
  if [ ! -s "$out" ]; then
    echo "bench.sh: $key did not settle" >&2
    cat "$work/$key.err" >&2
    return 1
  fi
  sed "s/^/${key}_/" "$out" >> "$results"
}

# in_home KEY PROGRAM ARGS...: a program that prints "figure value" lines.
in_home() {
  local key="$1" home
  shift
  home="$(fresh_home)"
  (
    export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
      XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home"
    exec timeout 300 "$@" 2>"$work/$key.err"
  ) > "$work/$key.out" || { echo "bench.sh: $key failed" >&2; cat "$work/$key.err" >&2; return 1; }
  sed "s/^/${key}_/" "$work/$key.out" >> "$results"
}

results="$work/results"
: > "$results"
for run in $(seq "$RUNS"); do
  echo "run $run of $RUNS ..." >&2
  echo "run $run" >> "$results"
  # Baseline and product alternate, so a busy moment hits both alike.
  probe_start bare bareLabel "$bin/tavrel_bare_window"
  probe_start app loginScreen "$bin/Tavrel"
  in_home mem200 "$bin/tavrel_memory_bench" --products 200
  in_home mem5000 "$bin/tavrel_memory_bench" --products 5000
  # list_bench prints "figure rows value"; make it "figure_rows value".
  in_home list "$bin/tavrel_list_bench"
  sed -i -E 's/^(list_[a-z_]+) ([0-9]+) /\1_\2 /' "$results"
  in_home screens "$bin/tavrel_screen_bench"
  in_home net "$bin/tavrel_overhead_bench"
  in_home term "$bin/tavrel_terminal_bench"
  in_home chart "$bin/tavrel_chart_bench"
  in_home editor10 "$bin/tavrel_editor_bench" --mb 10
  in_home editor50 "$bin/tavrel_editor_bench" --mb 50
  # Ten screens opened and closed in turn, 100 times: memory every 10 rounds.
  in_home visit "$bin/tavrel_visit_bench" --rounds 100
done

echo
echo "Tavrel benchmarks: release build, $RUNS runs, Xvfb $DISPLAY, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
awk '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
  if (n == 0) return ""
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function lo(list,    n, a, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
function hi(list,    n, a, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 > m + 0) m = a[i]; return m }
# Per-run ratios (or differences) of a figure against its baseline.
function paired(key, base, diff,    r, out) {
  out = ""
  for (r = 1; r <= runs; r++)
    if ((r, key) in v && (r, base) in v && (diff || v[r, base] + 0 > 0))
      out = out " " (diff ? v[r, key] - v[r, base] : v[r, key] / v[r, base])
  return out
}
function row(name, key, unit, base, goal,    m, rat, b) {
  if (!(key in all)) { printf "%-44s | %10s | %-20s | %10s | %8s | %s\n", name, "n/a", "did not run", "", "", goal; return }
  m = median(all[key])
  b = base != "" && (base in all) ? sprintf("%.2f", median(all[base])) : ""
  rat = base != "" ? median(paired(key, base, 0)) : ""
  printf "%-44s | %10.2f | %8.2f .. %-8.2f | %10s | %8s | %s\n", name " (" unit ")", m, lo(all[key]), hi(all[key]), b,
         rat == "" ? "" : sprintf("%.2fx", rat), goal
}
function diffrow(name, key, base, unit, goal,    d) {
  if (!(key in all) || !(base in all)) { printf "%-44s | %10s | %-20s | %10s | %8s | %s\n", name, "n/a", "did not run", "", "", goal; return }
  d = paired(key, base, 1)
  printf "%-44s | %10.2f | %8.2f .. %-8.2f | %10s | %8s | %s\n", name " (" unit ")", median(d), lo(d), hi(d), "", "", goal
}
/^run / { run = $2; runs = run; next }
{ v[run, $1] = $2; all[$1] = all[$1] " " $2 }
END {
  printf "%-44s | %10s | %-20s | %10s | %8s | %s\n", "figure", "median", "range", "baseline", "ratio", "goal"
  printf "%s\n", "---------------------------------------------+------------+----------------------+------------+----------+-----------------"
  row("start: window mapped", "app_mapped_ms", "ms", "bare_mapped_ms", "bare window")
  row("start: login screen settled", "app_settled_ms", "ms", "bare_settled_ms", "≤ 1.1×")
  row("start: CPU until settled", "app_cpu_ms", "ms", "bare_cpu_ms", "bare window")
  row("bare window: settled", "bare_settled_ms", "ms", "", "baseline")
  row("memory: RSS, dashboard, 200 products", "mem200_rss_mb", "MB", "bare_rss_mb", "≤ 1.5×")
  row("memory: PSS, dashboard, 200 products", "mem200_pss_mb", "MB", "bare_pss_mb", "bare window")
  row("memory: RSS, dashboard, 5,000 products", "mem5000_rss_mb", "MB", "bare_rss_mb", "bare window")
  row("memory: PSS, dashboard, 5,000 products", "mem5000_pss_mb", "MB", "bare_pss_mb", "bare window")
  diffrow("memory: RSS 5,000 above 200", "mem5000_rss_mb", "mem200_rss_mb", "MB", "≤ 15 MB")
  split("10 100 1000 5000 20000", sizes, " ")
  for (i = 1; i <= 5; i++)
    row("list: " sizes[i] " products to painted", "list_first_paint_ms_" sizes[i], "ms", "list_first_paint_ms_10",
        sizes[i] == 5000 ? "≤ 100 ms, linear" : "linear")
  for (i = 1; i <= 5; i++)
    row("list: scroll frame, " sizes[i] " products", "list_scroll_frame_ms_" sizes[i], "ms", "list_scroll_frame_ms_10", "< 8 ms")
  row("list: RSS growth, 20,000 products", "list_rss_growth_mb_20000", "MB", "", "vs 10 products")
  split("conversation 1000 250 conversation|transactions 10000 2500 transactions|users 10000 2500 staff users|files 5000 1250 files|dns 2000 500 DNS records", screens, "|")
  for (i = 1; i <= 5; i++) {
    split(screens[i], f, " ")
    what = f[4]; for (j = 5; j in f; j++) what = what " " f[j]
    for (k = 2; k <= 3; k++) {
      row(what " " f[k] ": open to frame", "screens_open_ms_" f[1] "_" f[k], "ms", "", "≤ 150 ms")
      row(what " " f[k] ": longest block", "screens_block_ms_" f[1] "_" f[k], "ms", "", "≤ 50 ms")
    }
  }
  row("sign-in: longest block to settled dashboard", "screens_block_ms_signin_200", "ms", "", "≤ 50 ms")
  row("console: libvterm alone, same stream", "term_vterm_mb_s", "MB/s", "", "baseline")
  row("console: stream through the view", "term_view_mb_s", "MB/s", "term_vterm_mb_s", "≥ 0.5×")
  row("console: longest UI block while fed", "term_longest_block_ms", "ms", "", "≤ 16 ms")
  row("console: 10 MB burst unbroken, libvterm", "term_vterm_burst_ms", "ms", "", "block if unsliced")
  row("console: scroll-back, 10,000 x 120", "term_scrollback_mb", "MB", "", "< 8 MB")
  row("console: repaint while scrolling", "term_repaint_frame_ms", "ms", "", "")
  row("client: one operation (check + call)", "net_op_us", "us", "net_bare_us", "≤ 1.2×")
  diffrow("client: own time of an operation", "net_op_us", "net_bare_us", "us", "< 1000 us")
  row("chart: one repaint, full history", "chart_repaint_us", "us", "", "< 2000 us")
  row("chart: new value and repaint", "chart_frame_us", "us", "", "")
  for (i = 1; i <= 2; i++) {
    mb = i == 1 ? 10 : 50
    row("editor: " mb " MB file, longest UI block", "editor" mb "_block_ms", "ms", "", "< 50 ms")
    row("editor: " mb " MB file, open to text shown", "editor" mb "_load_ms", "ms", "", "")
    row("editor: " mb " MB file, memory after", "editor" mb "_mem_x", "x file", "", "< 4x")
    row("editor: " mb " MB file, memory at peak", "editor" mb "_peak_x", "x file", "", "")
  }
  row("visits: RSS before the first round", "visit_rss_mb_0", "MB", "", "main screen")
  row("visits: RSS after 1 round", "visit_rss_mb_1", "MB", "visit_rss_mb_0", "fonts, icons")
  for (r = 10; r <= 100; r += 10)
    row("visits: RSS after " r " rounds", "visit_rss_mb_" r, "MB", "visit_rss_mb_1", "levels off")
  diffrow("visits: RSS growth, rounds 50 to 100", "visit_rss_mb_100", "visit_rss_mb_50", "MB", "≈ 0")
  diffrow("visits: heap growth, rounds 50 to 100", "visit_heap_mb_100", "visit_heap_mb_50", "MB", "≈ 0")
  row("visits: objects after 100 rounds", "visit_objects_100", "count", "visit_objects_1", "as after 1 round")
}' "$results"
echo
echo "Ratios are medians of per-run ratios against the baseline column's figure of the same run."
echo "n/a: the benchmark of that figure did not run or printed nothing (see the messages above the table)."
