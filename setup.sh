#!/usr/bin/env bash
# Sets Quillmarch up on Debian bookworm: installs the packages the build and
# the tests need, builds, then either starts the program (run) or runs every
# test (test). Run it as root or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")"

what="${1:-run}"
case "$what" in run|test|build) ;; *) echo "usage: $0 run|test|build" >&2; exit 2 ;; esac

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-multimedia-dev
  qt6-webengine-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libsqlcipher-dev sqlcipher qtkeychain-qt6-dev nettle-dev zlib1g-dev libzip-dev mdbtools-dev
  libxcb1-dev libx11-dev libicu-dev libbenchmark-dev
  poppler-utils sox fonts-noto-cjk fonts-wqy-microhei qt6-translations-l10n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

case "$what" in
  run) exec ./build/quillmarch ;;
  test) cd build && exec ctest --output-on-failure -j "$jobs" ;;
  build) ;;
esac
