#!/usr/bin/env bash
# Sets Quillmarch up on Debian bookworm: installs the packages the build and
# the tests need, builds, then either starts the program (run) or runs every
# test (test). Run it as root or as a user who may use sudo.
#
# sanitize: builds every test with AddressSanitizer and UndefinedBehavior-
# Sanitizer in its own folder (build-san) and runs them all; any report
# fails the run.
set -euo pipefail
cd "$(dirname "$0")"

what="${1:-run}"
case "$what" in run|test|build|sanitize) ;; *) echo "usage: $0 run|test|build|sanitize" >&2; exit 2 ;; esac

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-multimedia-dev
  qt6-webengine-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libsqlcipher-dev sqlcipher qtkeychain-qt6-dev nettle-dev zlib1g-dev libzip-dev mdbtools-dev libical-dev
  libxcb1-dev libx11-dev libicu-dev libbenchmark-dev
  python3 openssl python3-cryptography poppler-utils python3-vobject python3-icalendar python3-dateutil python3-yaml mdbtools python3-docx libreoffice-writer-nogui khard khal todoman vdirsyncer sox fonts-noto-cjk fonts-wqy-microhei qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
  gdb universal-ctags
  # an X server, a window manager and xdotool: the program walked by mouse
  # and keys on a machine without a display
  xvfb openbox xdotool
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

# QM_JOBS caps the parallel compile and test jobs on a shared machine.
jobs="${QM_JOBS:-$(nproc)}"
if [ "$what" = sanitize ]; then
  # The vptr check is left out: Qt's and the web engine's own classes of
  # hidden visibility (the engine's render windows) have no type information
  # it can see, so any event filter that looks at them would be reported.
  san="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS="$san" -DCMAKE_C_FLAGS="$san" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQM_PRECOMPILED_HEADERS=OFF
  cmake --build build-san -j "$jobs"
  # Leaks are not checked: Qt, fontconfig and the media framework keep
  # process-lifetime allocations that the leak checker reports at exit. The
  # sized-delete check is off: the web engine's Chromium frees some of its own
  # objects through a base of another size, which it reports inside the engine.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd build-san && exec ctest --output-on-failure -j "$jobs"
fi
# The library compiles in batches of files (QM_UNITY_BUILD), which shortens a
# clean build such as CI's; bench/build-time.sh builds the same way.
# The test command also builds the benchmarks and runs each once at a small
# size (bench/run-all --quick), so a bench that no longer runs is seen; its
# figures mean nothing there.
# The test command (CI's) also fails on any warning in the project's own
# code; building to run the program does not.
bench=OFF
werror=OFF
[ "$what" = test ] && bench=ON && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_UNITY_BUILD=ON -DQM_BUILD_BENCH=$bench \
  -DQM_WARNINGS_AS_ERRORS=$werror
cmake --build build -j "$jobs"

case "$what" in
  run) exec ./build/quillmarch ;;
  test)
    ./bench/run-all --quick build
    cd build && exec ctest --output-on-failure -j "$jobs" ;;
  build) ;;
esac
