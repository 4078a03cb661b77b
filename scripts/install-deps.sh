#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent: installs only what is missing.
set -euo pipefail
PACKAGES=(
  build-essential clang libclang-rt-14-dev cmake ninja-build ccache lld pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libqt6core5compat6-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6-dev libgl-dev
  libxlsxwriter-dev libminizip-dev libfreexl-dev libshp-dev
  libbenchmark-dev fonts-noto-cjk
  postgresql
)
# Further packages, one file per need (e.g. data a generator reads).
for f in "$(dirname "$0")"/packages.d/*.txt; do
  [ -f "$f" ] || continue
  while read -r p; do [ -n "$p" ] && [ "${p#\#}" = "$p" ] && PACKAGES+=("$p"); done < "$f"
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
