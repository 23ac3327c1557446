#!/usr/bin/env bash
# Times a clean build and the whole test run the way a small CI runner sees
# them: two cores (taskset -c 0,1), the compiler cache off, a fresh build
# folder. Prints the machine load before and after, since the figures only
# compare between runs on an equally loaded machine.
#   bench/build-time.sh [source-folder] [build-folder] [cmake options...]
# The build folder is deleted first; it defaults to a temporary one. Without
# cmake options it configures as setup.sh does for CI (-DQM_UNITY_BUILD=ON);
# given options replace those (e.g. -DQM_UNITY_BUILD=OFF for a build of one
# file at a time).
set -euo pipefail

src="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
build="${2:-$(mktemp -d /tmp/qm-build-time.XXXXXX)}"
shift $(($# < 2 ? $# : 2))
options=("$@")
[ "${#options[@]}" -gt 0 ] || options=(-DQM_UNITY_BUILD=ON)
cores="0,1"
jobs=2

case "$build" in /|"$src"|"$HOME") echo "refusing to clear $build" >&2; exit 2 ;; esac
rm -rf "$build"
mkdir -p "$build"

export CCACHE_DISABLE=1
stamp() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { s = b - a; printf "%d min %04.1f s", s / 60, s - 60 * int(s / 60) }'; }

echo "source: $src ($(git -C "$src" rev-parse --short HEAD 2>/dev/null || echo '?'))"
echo "options: ${options[*]}"
echo "load before: $(uptime)"

t0=$(stamp)
taskset -c "$cores" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >"$build/configure.log"
t1=$(stamp)
taskset -c "$cores" ninja -C "$build" -j "$jobs" >"$build/build.log"
t2=$(stamp)
echo "load after build: $(uptime)"
set +e
(cd "$build" && taskset -c "$cores" ctest -j "$jobs" --output-on-failure >"$build/test.log" 2>&1)
tests_rc=$?
set -e
t3=$(stamp)
echo "load after tests: $(uptime)"

echo "configure: $(span "$t0" "$t1")"
echo "build:     $(span "$t1" "$t2")"
echo "tests:     $(span "$t2" "$t3") ($(grep -E 'tests passed' "$build/test.log" || echo "see $build/test.log"))"
echo "total:     $(span "$t0" "$t3")"
exit "$tests_rc"
