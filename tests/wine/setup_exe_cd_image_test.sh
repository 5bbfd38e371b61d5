#!/usr/bin/env bash
# setup.exe writes the bootable CD image under Wine:
#  1. `setup.exe --build-diskette Z:\...\unattended.iso`: the image that
#     xorriso and isoinfo read, its boot image the demo diskette, its manuals
#     the carried members; from its boot image on, the same bytes as the
#     native program's image (the two builds' dates differ, nothing else);
#  2. through the save dialog, as a user: "Image file...", Next, the type
#     "Bootable CD image (*.iso)" chosen and a name typed without an
#     extension. The dialog gives it ".iso", asks before replacing the
#     earlier file of that name, and the build writes the same bytes as the
#     unattended mode.
#   setup_exe_cd_image_test.sh SETUP_EXE NATIVE_BUILD_DIR
# Needs WINEPREFIX pointing at a prepared prefix (scripts/test.sh makes one).
set -euo pipefail
setup_exe=$(readlink -f "$1")
native=$(readlink -f "$2")
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=${WINEDEBUG:--all}
limit=${SETUP_TEST_LIMIT:-60}
source "$(dirname "$(readlink -f "$0")")/../common/window_session.sh"
window_search_options=(--onlyvisible)
click_settle=0.3
demo=$native/payload/diskette/quillon-demo-diskette.img
members=$native/payload/members

for tool in xorriso isoinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "$(dirname "$setup_exe")/setup-cd-test.XXXXXX")
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  save_screen "$(dirname "$setup_exe")/setup-cd-test-failure.png"
  exit 1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "-- the unattended mode"
unattended=$work/unattended.iso
out=$(wine "$setup_exe" --build-diskette "$(windows_path "$unattended")" 2>&1 >/dev/null | tr -d '\r') ||
  fail "the build failed: $out"
[ "$out" = "quillon-setup: Wrote the Quillon Setup CD image to $(windows_path "$unattended")." ] || fail "the build said: $out"
report=$(xorriso -indev "$unattended" -report_el_torito plain 2>&1) || fail "xorriso could not read the image: $report"
printf '%s\n' "$report" | grep -Eq '^El Torito boot img : +1 +BIOS +y +fd1\.4 +0x0000 +0x00 +1 +27$' ||
  fail "no 1.44 MB diskette emulation at sector 27: $report"
isoinfo -d -i "$unattended" | grep -qx 'Volume id: QUILLON_SETUP' || fail "isoinfo shows another volume"
cmp -s <(dd if="$unattended" bs=2048 skip=27 count=720 2>/dev/null) "$demo" || fail "the boot image differs from the demo diskette"
for name in "Quillon Getting Started Manual.htm" "Quillon Getting Started Manual.pdf" \
            "Quillon Advanced Manual.htm" "Quillon Advanced Manual.pdf"; do
  cmp -s <(isoinfo -J -i "$unattended" -x "/$name") "$members/$name" || fail "$name differs from the member"
done
"$native/quillon-setup" --build-diskette "$work/native.iso" >/dev/null || fail "the native program failed"
cmp -s <(tail -c +$((27 * 2048 + 1)) "$unattended") <(tail -c +$((27 * 2048 + 1)) "$work/native.iso") ||
  fail "from its boot image on, setup.exe's image differs from the native program's"
for sector in 17 19 20 21 22 23 24; do  # the sectors that hold no date
  cmp -s <(dd if="$unattended" bs=2048 skip=$sector count=1 2>/dev/null) \
         <(dd if="$work/native.iso" bs=2048 skip=$sector count=1 2>/dev/null) ||
    fail "sector $sector differs from the native program's"
done

echo "-- through the save dialog"
use_session_display 1600x1200x24
wait_for "the X server" xdotool getdisplaygeometry

target=$work/dialog.iso
echo "an earlier file" >"$target"
wine_setup_to_save_dialog "$setup_exe"
xdotool key Tab Down  # from the name to the file type: the second type
sleep 0.3
xdotool key alt+n ctrl+a
xdotool type "$(windows_path "$work/dialog")"
xdotool key Return
# The question before replacing dialog.iso: a window besides the wizard and the dialog.
question() {
  xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx -e "$win" -e "$dialog" | head -n 1 | grep -q .
}
wait_for "the question before replacing dialog.iso (the chosen type gave the name no extension)" question
box=$(xdotool search --onlyvisible --name '.' | grep -vx -e "$win" -e "$dialog" | head -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
xdotool key Return  # Yes, the default
written() { [ "$(stat -c %s "$target")" -gt 1474560 ]; }
wait_for "the CD image at dialog.iso" written
sleep 1
cmp -s "$target" "$unattended" || fail "the image written through the dialog differs from the unattended mode's"
[ ! -e "$work/dialog" ] && [ ! -e "$work/dialog.img" ] || fail "the build wrote another name than dialog.iso"
click 440 336  # Finish
for _ in $(seq $((limit * 5))); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$program" 2>/dev/null && fail "Finish did not close setup.exe"
wait "$program" || true
program=""
echo "setup.exe under Wine wrote the CD image unattended and through the save dialog's CD type"
