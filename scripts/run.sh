#!/usr/bin/env bash
# Installs what is needed, builds the client against the demo backend
# (tools/demo_backend) and starts both; the backend stops when the client exits.
# Sign in with "demo" / "tavrel-demo".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"

DEMO_PORT=8765
DEMO_ORIGIN="http://127.0.0.1:${DEMO_PORT}"
BUILD=build-demo
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTAVREL_API_BASE_URL="${DEMO_ORIGIN}/api/" \
  -DTAVREL_REACHABILITY_PROBES="${DEMO_ORIGIN}/" > "$BUILD-configure.log" 2>&1 \
  || { cat "$BUILD-configure.log"; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" --target Tavrel App tavrel_demo_backend

# Let the browser hand tavrel: links to this build: a desktop entry of the
# user's own, registered only where the desktop's tools are present.
if command -v xdg-mime >/dev/null 2>&1; then
  apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  mkdir -p "$apps"
  sed "s|^Exec=.*|Exec=\"$PWD/$BUILD/bin/Tavrel\" %u|" resources/tavrel.desktop > "$apps/tavrel.desktop"
  xdg-mime default tavrel.desktop x-scheme-handler/tavrel >/dev/null 2>&1 || true
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database -q "$apps" || true; fi
fi

"$BUILD/bin/tavrel_demo_backend" --port "$DEMO_PORT" &
backend=$!
trap 'kill "$backend" 2>/dev/null || true; wait "$backend" 2>/dev/null || true' EXIT
# Wait until it listens (or has given up, e.g. because the port is taken).
for _ in $(seq 1 50); do
  if ! kill -0 "$backend" 2>/dev/null; then
    echo "The demo backend did not start (is port $DEMO_PORT in use?)." >&2
    exit 1
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$DEMO_PORT") 2>/dev/null; then break; fi
  sleep 0.1
done

status=0
"$BUILD/bin/Tavrel" "$@" || status=$?
exit "$status"
