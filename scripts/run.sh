#!/usr/bin/env bash
# Installs what is needed, builds the client against the demo backend
# (tools/demo_backend) and starts both; the backend stops when the client exits.
# Registers the build as the handler of tavrel: links. Sign in with "demo" /
# "tavrel-demo". DEMO_PORT=N picks another port than 8765.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

step "Set-up: Debian packages and the font Baloo 2"
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"

DEMO_PORT="${DEMO_PORT:-8765}"
DEMO_ORIGIN="http://127.0.0.1:${DEMO_PORT}"
BUILD=build-demo
step "Configuring the build in $BUILD/ against the demo backend at $DEMO_ORIGIN"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTAVREL_API_BASE_URL="${DEMO_ORIGIN}/api/" \
  -DTAVREL_REACHABILITY_PROBES="${DEMO_ORIGIN}/" > "$BUILD-configure.log" 2>&1 \
  || { cat "$BUILD-configure.log" >&2; fail configure "cmake failed (log: $BUILD-configure.log)"; }
step "Compiling the client and the demo backend (the first build takes several minutes, later ones seconds)"
cmake --build "$BUILD" -j"$(nproc)" --target Tavrel App tavrel_demo_backend \
  || fail compile "the build failed (the compiler's messages are above)"

# Let the browser hand tavrel: links to this build: a desktop entry of the
# user's own, registered only where the desktop's tools are present.
if command -v xdg-mime >/dev/null 2>&1; then
  apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  step "Registering this build as the handler of tavrel: links ($apps/tavrel.desktop)"
  mkdir -p "$apps"
  sed "s|^Exec=.*|Exec=\"$PWD/$BUILD/bin/Tavrel\" %u|" resources/tavrel.desktop > "$apps/tavrel.desktop"
  xdg-mime default tavrel.desktop x-scheme-handler/tavrel >/dev/null 2>&1 || true
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database -q "$apps" || true; fi
fi

step "Starting the demo backend on port $DEMO_PORT"
log="$BUILD/demo-backend.log"
"$BUILD/bin/tavrel_demo_backend" --port "$DEMO_PORT" > "$log" 2>&1 &
backend=$!
trap 'kill "$backend" 2>/dev/null || true; wait "$backend" 2>/dev/null || true' EXIT
# Its own ready line, not just a listening port: another program on the port
# would answer too, and the client would sign in against a stranger.
ready=""
for _ in $(seq 1 100); do
  if grep -q '^Demo-Backend läuft auf ' "$log"; then ready=1; break; fi
  kill -0 "$backend" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$ready" ]; then
  if grep -q 'ist belegt' "$log"; then
    fail "demo backend" "port $DEMO_PORT is taken by another program (ss -ltnp 'sport = :$DEMO_PORT' shows which);\
 stop it, or use another port: DEMO_PORT=8790 bash scripts/run.sh"
  fi
  cat "$log" >&2
  fail "demo backend" "it did not start (log: $log)"
fi
sed -n '1,2p' "$log"
echo "The demo backend's requests are logged in $log."

step "Starting the client"
status=0
"$BUILD/bin/Tavrel" "$@" || status=$?
exit "$status"
