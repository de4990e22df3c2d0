#!/usr/bin/env bash
# Installs everything the build, the tests and the client need (Debian 12, as root).
# Idempotent: packages already present are left alone; a missing package fails loudly.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh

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

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# apt_install PACKAGE...: one update of the package lists, then the packages.
apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  [ "$(id -u)" -eq 0 ] || fail apt "installing $* needs root (run this as root, or install them with sudo apt-get install $*)"
  apt-get update -qq || fail apt "the package lists could not be fetched (is the network reachable?)"
  apt-get install -y -qq --no-install-recommends "$@" || fail apt "installing $* failed (see the messages above)"
}

step "Checking the ${#PACKAGES[@]} Debian packages the build needs"
missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "Installing ${#missing[@]} Debian packages with apt-get (first set-up only): ${missing[*]}"
  apt_install "${missing[@]}"
fi
for p in "${PACKAGES[@]}"; do
  installed "$p" || fail apt "package $p is missing after installation"
done

# npm ships with the nodejs package of some sources and separately in Debian's.
if ! command -v npm >/dev/null 2>&1; then
  step "Installing npm with apt-get (for the font Baloo 2)"
  apt_install nodejs npm
fi
command -v npm >/dev/null 2>&1 || fail npm "npm is missing after installation"

# Baloo 2 is not packaged by Debian; the fontsource package ships WOFF2/WOFF files,
# which the build turns into TTF (woff2_decompress) and embeds.
if [ ! -d third_party/node_modules/@fontsource/baloo-2 ]; then
  registry="$(npm config get registry 2>/dev/null || echo 'the npm registry')"
  step "Fetching the font Baloo 2 (@fontsource/baloo-2) from $registry into third_party/"
  mkdir -p third_party
  log=third_party/npm-install.log
  # Few, short retries and a bound on each fetch: without a network, or on one
  # that drops packets, this ends in about a minute, not npm's five per try.
  if ! ( cd third_party && npm install --no-audit --no-fund --loglevel=error --fetch-retries=2 \
           --fetch-retry-mintimeout=2000 --fetch-retry-maxtimeout=10000 --fetch-timeout=20000 \
           --prefix . @fontsource/baloo-2@5 ) \
         > "$log" 2>&1; then
    if grep -Eq 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ESOCKETTIMEDOUT|ERR_SOCKET_TIMEOUT|network timeout|ENETUNREACH|EHOSTUNREACH' "$log"; then
      fail npm "registry not reachable ($registry): the first set-up needs the network once (details: $log)"
    fi
    tail -n 20 "$log" >&2
    fail npm "installing @fontsource/baloo-2 failed (details: $log)"
  fi
fi
[ -d third_party/node_modules/@fontsource/baloo-2 ] \
  || fail npm "the package @fontsource/baloo-2 is missing after installation"
