#!/usr/bin/env bash
# Installs what is needed, builds the tests with AddressSanitizer and UBSan,
# and runs the whole suite headless under them: a sanitizer report (a leak
# included) fails its test. The fuzzers' corpora are replayed as tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTAVREL_WARNINGS_AS_ERRORS=ON \
  -DTAVREL_SANITIZE=ON > build-configure.log 2>&1 \
  || { cat build-configure.log; exit 1; }
cmake --build build-sanitize -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
