#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, the same suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, and each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${QUILLON_FUZZ_SECONDS:-60}

scripts/install-deps.sh

echo "== build (plain)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
echo "== tests (plain)"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== build (Windows: mingw-w64 cross build)"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build build-win32 -j"$jobs"
echo "== tests (Windows, under Wine)"
# A fresh prefix each run; one persistent server for all the test programs.
export WINEPREFIX="$root/build-win32/wineprefix" WINEARCH=win32 WINEDEBUG=-all
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One virtual display for the whole session: Wine's desktop process starts
# with the first program and keeps the display it found then.
xvfb=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    break
  fi
done
[ -n "$xvfb" ] || { echo "no free X display for the Windows tests" >&2; exit 1; }
trap 'wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
wineserver -p >/dev/null 2>&1
# Wine's own helper processes live on: they must not hold this script's output open.
wineboot -i >/dev/null 2>&1
# The window's fonts ("MS Sans Serif", "Tahoma" and its bold face), as Windows has them.
tests/wine/install_fonts.sh
(cd build-win32 && ctest --output-on-failure -j"$jobs")
wineserver -k >/dev/null 2>&1 || true
kill "$xvfb" 2>/dev/null || true
trap - EXIT
unset WINEPREFIX WINEARCH WINEDEBUG DISPLAY

echo "== build (ASan + UBSan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== tests (ASan + UBSan)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$jobs" -LE no-sanitizer)

echo "== fuzzers (${fuzz_seconds}s each)"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$jobs"
shopt -s nullglob
for fuzzer in build-fuzz/fuzz/*/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work="$root/build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  [ -d "build-fuzz/seeds/$name" ] && seeds+=("build-fuzz/seeds/$name")
  echo "-- $name"
  set +e
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "${seeds[@]}" 2>&1 | tail -n 12
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    echo "fuzzer $name found a fault (exit $status)" >&2
    exit 1
  fi
done
echo "== all tests passed"
