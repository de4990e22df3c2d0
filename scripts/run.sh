#!/usr/bin/env bash
# Installs what is needed, builds and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > build-run-configure.log 2>&1 \
  || { cat build-run-configure.log; exit 1; }
cmake --build build-run -j"$(nproc)" --target Tavrel App
exec build-run/bin/Tavrel "$@"
