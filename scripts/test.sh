#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, the Windows build
# under Wine, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# and each fuzzer for a bounded time.
#   scripts/test.sh                 every part, in this order
#   scripts/test.sh PART...         only these: plain, windows, asan, fuzz
#                                   (windows needs the plain build: setup.exe
#                                   carries its qarc, payload and banner)
# Nothing is dropped quietly: a configuration that leaves out a test or program
# ("Left out: ..."), a missing setup.exe or fuzzer, or a tree without tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${QUILLON_FUZZ_SECONDS:-60}

fail() {
  echo "test.sh: $*" >&2
  exit 1
}

# cmake -S . -B DIR ARGS..., showing what the configuration says (notices and
# warnings; CMake's routine "-- " lines only in DIR/configure.log).
configure() {
  local dir=$1
  shift
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    fail "configuring $dir failed"
  fi
  grep -v '^-- ' "$dir/configure.log" || true
  if grep -q '^Left out:' "$dir/configure.log"; then
    fail "the configuration of $dir leaves out what the tests need (the 'Left out:' lines above)"
  fi
}

run_plain() {
  echo "== build (plain)"
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$jobs"
  echo "== tests (plain)"
  (cd build && ctest --output-on-failure --no-tests=error -j"$jobs")
}

run_windows() {
  echo "== build (Windows: mingw-w64 cross build)"
  # The toolchain is named for a new tree only: the tree keeps it, and CMake
  # calls it an unused variable when it is named again.
  local toolchain=()
  [ -f build-win32/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake)
  # setup.exe carries the plain build's qarc, payload and banner.
  configure build-win32 "${toolchain[@]}" -DCMAKE_BUILD_TYPE=MinSizeRel -DQUILLON_NATIVE_BUILD_DIR="$root/build"
  cmake --build build-win32 -j"$jobs"
  [ -f build-win32/setup.exe ] || fail "the Windows build made no setup.exe"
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
  [ -n "$xvfb" ] || fail "no free X display for the Windows tests"
  trap 'wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  wineserver -p >/dev/null 2>&1
  # Wine's own helper processes live on: they must not hold this script's output open.
  wineboot -i >/dev/null 2>&1
  # The window's fonts ("MS Sans Serif", "Tahoma" and its bold face), as Windows has them.
  tests/wine/install_fonts.sh
  (cd build-win32 && ctest --output-on-failure --no-tests=error -j"$jobs")
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  trap - EXIT
  unset WINEPREFIX WINEARCH WINEDEBUG DISPLAY
}

run_asan() {
  echo "== build (ASan + UBSan)"
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
  cmake --build build-asan -j"$jobs"
  echo "== tests (ASan + UBSan)"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd build-asan && ctest --output-on-failure --no-tests=error -j"$jobs" -LE no-sanitizer)
  unset ASAN_OPTIONS UBSAN_OPTIONS
}

run_fuzz() {
  echo "== fuzzers (${fuzz_seconds}s each)"
  configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j"$jobs"
  # Each fuzz/AREA/fuzz_NAME.cpp is the fuzzer fuzz_NAME: every one must be built.
  local fuzzers=() source fuzzer
  for source in fuzz/*/fuzz_*.cpp; do
    [ -f "$source" ] || fail "no fuzz targets in fuzz/"
    fuzzers+=("build-fuzz/fuzz/$(basename "$(dirname "$source")")/$(basename "$source" .cpp)")
  done
  for fuzzer in "${fuzzers[@]}"; do
    if [ ! -f "$fuzzer" ] || [ ! -x "$fuzzer" ]; then
      fail "the fuzzer $fuzzer was not built"
    fi
  done
  for fuzzer in "${fuzzers[@]}"; do
    local name work seeds status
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
    [ "$status" -eq 0 ] || fail "fuzzer $name found a fault (exit $status)"
  done
}

parts=("$@")
[ "${#parts[@]}" -gt 0 ] || parts=(plain windows asan fuzz)
for part in "${parts[@]}"; do
  case $part in
    plain | windows | asan | fuzz) ;;
    *) fail "unknown part '$part' (plain, windows, asan, fuzz)" ;;
  esac
done

scripts/install-deps.sh
for part in "${parts[@]}"; do
  "run_$part"
done
if [ "$#" -eq 0 ]; then
  echo "== all tests passed"
else
  echo "== tests passed: ${parts[*]}"
fi
