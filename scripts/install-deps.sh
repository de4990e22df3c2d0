#!/usr/bin/env bash
# Installs everything the build, the tests and the client need (Debian 12, as root).
# Idempotent: packages already present are left alone; a missing package fails loudly.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-translations-l10n
  qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev libvterm-dev libcpp-httplib-dev
  libgl-dev
  fonts-manrope fonts-material-design-icons-iconfont fonts-noto-color-emoji woff2
  xvfb xauth libxcb1-dev
  xdg-utils
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || { echo "install-deps: package $p is missing after installation" >&2; exit 1; }
done

# npm ships with the nodejs package of some sources and separately in Debian's.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends nodejs npm
fi
command -v npm >/dev/null 2>&1 || { echo "install-deps: npm is missing" >&2; exit 1; }

# Baloo 2 is not packaged by Debian; the fontsource package ships WOFF2/WOFF files,
# which the build turns into TTF (woff2_decompress) and embeds.
if [ ! -d third_party/node_modules/@fontsource/baloo-2 ]; then
  mkdir -p third_party
  ( cd third_party && npm install --silent --no-audit --no-fund --prefix . @fontsource/baloo-2@5 )
fi
[ -d third_party/node_modules/@fontsource/baloo-2 ] \
  || { echo "install-deps: npm package @fontsource/baloo-2 is missing" >&2; exit 1; }
