#!/usr/bin/env bash
# Installs what is needed, builds the tests with AddressSanitizer and UBSan,
# and runs the whole suite headless under them: a sanitizer report (a leak
# included) fails its test. The fuzzers' corpora are replayed as tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

step "Set-up: Debian packages and the font Baloo 2"
bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tavrel-ccache}"
step "Configuring the test build in build-sanitize/ (AddressSanitizer and UBSan)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTAVREL_WARNINGS_AS_ERRORS=ON \
  -DTAVREL_SANITIZE=ON > build-configure.log 2>&1 \
  || { cat build-configure.log >&2; fail configure "cmake failed (log: build-configure.log)"; }
step "Compiling the client and the tests (the first build takes a while, later ones are quick)"
cmake --build build-sanitize -j"$(nproc)" || fail compile "the build failed (the compiler's messages are above)"
step "Running the test suite headless"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" || fail test "some tests failed (listed above)"
