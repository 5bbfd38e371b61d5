#!/usr/bin/env bash
# setup.exe under each Windows version Wine can pretend to be, in one prefix:
# for win98, win2k, winxp and win10, `--list-drives` names drive A: with the
# way the program reaches it, and `--build-diskette A:` writes the demo
# diskette to a formatted image behind drive A:. Under win98 the build goes
# through VWIN32 (every cylinder an INT 26h call, in Wine's trace), under the
# others through the volume device (no VWIN32 call at all); `--help` speaks of
# drive letters, not device files. Then the window,
# under win98: caption, client size, and a build to A: through it.
#   windows_versions_test.sh SETUP_EXE DEMO_DISKETTE
# Needs WINEPREFIX pointing at a prepared prefix (scripts/test.sh makes one).
# The version is set for a copy of the program under a name of its own, so
# that the other tests sharing the prefix, running setup.exe meanwhile, keep
# seeing the NT family.
set -euo pipefail
setup_exe=$(readlink -f "$1")
demo=$(readlink -f "$2")
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=-all
limit=${SETUP_TEST_LIMIT:-60}
source "$(dirname "$(readlink -f "$0")")/../common/window_session.sh"
window_search_options=(--onlyvisible)
click_settle=0.3

build_dir=$(dirname "$setup_exe")
work=$(mktemp -d "$build_dir/versions-test.XXXXXX")
cp "$setup_exe" "$work/versions-setup.exe"
setup_exe=$work/versions-setup.exe
app_key='HKCU\Software\Wine\AppDefaults\versions-setup.exe'
drives_key='HKLM\Software\Wine\Drives'
devices=$WINEPREFIX/dosdevices
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wine reg delete "$app_key" /f >/dev/null 2>&1 || true
  wine reg delete "$drives_key" /v a: /f >/dev/null 2>&1 || true
  rm -f "$devices/a:" "$devices/a::"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  save_screen "$build_dir/versions-test-failure.png"
  exit 1
}

# Drive A: as Windows 95/98/Me needs it too: a folder for the drive's root
# (the volume lock looks for it), typed as a floppy drive, and the image as
# the raw device.
mkdir -p "$work/a-root"
ln -sfn "$work/a-root" "$devices/a:"
wine reg add "$drives_key" /v a: /d floppy /f >/dev/null 2>&1
image=$work/drive-a.img
fresh_diskette() {
  rm -f "$image"
  mkfs.fat -C "$image" 1440 >/dev/null
  ln -sfn "$image" "$devices/a::"
}

help=$(wine "$setup_exe" --help | tr -d '\r')
grep -qF -- '--build-diskette A:' <<<"$help" && grep -qF '\\.\A:' <<<"$help" && ! grep -q '/dev/' <<<"$help" ||
  fail "--help does not describe Windows: $help"

for version in win98 win2k winxp win10; do
  echo "-- $version"
  wine reg add "$app_key" /v Version /d "$version" /f >/dev/null 2>&1
  listing=$(wine "$setup_exe" --list-drives 2>&1 | tr -d '\r')
  if [ "$version" = win98 ]; then
    expected=$'A:\tA:\tDiskette drive A: (VWIN32)'
  else
    expected=$'A:\tA:\tDiskette drive A: (volume device \\\\.\\A:)'
  fi
  grep -qxF "$expected" <<<"$listing" || fail "$version: --list-drives said '$listing', not '$expected'"

  # A: as people type it; under win98 and winxp also as its root and as the
  # volume device's name.
  targets=("A:")
  [ "$version" = win98 ] && targets+=('a:\')
  [ "$version" = winxp ] && targets+=('\\.\A:')
  for target in "${targets[@]}"; do
    fresh_diskette
    set +e
    WINEDEBUG=+vxd wine "$setup_exe" --build-diskette "$target" >"$work/out.txt" 2>"$work/trace.txt"
    status=$?
    set -e
    [ "$status" -eq 0 ] ||
      fail "$version: --build-diskette $target ended with $status: $(grep -v ':trace:' "$work/trace.txt")"
    grep -qF "quillon-setup: Wrote the Quillon Setup diskette to $target." "$work/trace.txt" ||
      fail "$version: no report of the diskette written to $target"
    [ ! -s "$work/out.txt" ] || fail "$version: the build wrote to standard output: $(cat "$work/out.txt")"
    cmp "$image" "$demo" >/dev/null || fail "$version: the diskette in $target differs from the demo diskette"
    writes=$(grep -c "Control 'VWIN32_DIOC_DOS_INT26'" "$work/trace.txt" || true)
    locks=$(grep -c "Control 'VWIN32_DIOC_DOS_IOCTL': eax=0x0000440d, ebx=0x00000001, ecx=0x0000084a" "$work/trace.txt" || true)
    if [ "$version" = win98 ]; then
      [ "$writes" -eq 80 ] && [ "$locks" -eq 1 ] ||
        fail "win98: $writes VWIN32 writes and $locks volume locks for $target, expected 80 and 1"
    else
      [ "$writes" -eq 0 ] && [ "$locks" -eq 0 ] || fail "$version: VWIN32 was called on the NT family"
    fi
  done
done

echo "-- the window under win98"
wine reg add "$app_key" /v Version /d win98 /f >/dev/null 2>&1
use_session_display 1600x1200x24


fresh_diskette
(cd "$work" && WINEDEBUG=+vxd exec wine "$setup_exe" >"$work/window.log" 2>&1) &
program=$!
wait_for "the window" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "577x356" ] || fail "win98: client size $geometry, expected 577x356"
click 200 287   # "Build a Quillon Setup Diskette"
click 440 336   # Next
click 185 155   # the drive list: "A:"
xdotool key Home Return
sleep 0.3
click 440 336   # Next: the build
wait_for "the diskette in drive A:" cmp -s "$image" "$demo"
# Finish, once the last page is up: until then the button is the disabled Next.
for _ in $(seq $((limit / 2))); do
  kill -0 "$program" 2>/dev/null || { wait "$program" || true; program=""; break; }
  xdotool mousemove --window "$win" 440 336 click 1 >/dev/null 2>&1 || true  # the window may just have gone
  sleep 2
done
[ -z "$program" ] || fail "win98: Finish did not close the window"
writes=$(grep -c "Control 'VWIN32_DIOC_DOS_INT26'" "$work/window.log" || true)
[ "$writes" -eq 80 ] || fail "win98: the window's build made $writes VWIN32 writes, not 80"
echo "setup.exe under win98, win2k, winxp and win10: drives listed, diskette built to A:; the window under win98 passed"
