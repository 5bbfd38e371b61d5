#!/usr/bin/env bash
# The wizard writes a bootable CD image through its save dialog, driven as a
# user drives it on a virtual X server: "Image file..." in the drive list,
# Next, in the save dialog the type "Bootable CD image (*.iso)" chosen and a
# name typed without an extension. The chosen type gives the name ".iso"
# before the dialog asks about replacing the earlier file of that name; the
# file written is the CD image, its boot image the carried diskette.
#
#   wizard_cd_image_test.sh SETUP_PROGRAM DISKETTE_IMAGE
set -euo pipefail

program=$1
diskette=$2
limit=${WIZARD_TEST_LIMIT:-30}

source "$(dirname "$(readlink -f "$0")")/../../common/window_session.sh"
require_tools Xvfb xdotool import convert xorriso
[ -x "$program" ] || { echo "FAIL: no setup program at $program" >&2; exit 1; }

work=$(mktemp -d)
app_pid=""
cleanup() {
  end_session
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  show_program_log
  exit 1
}
# Page 1 shows pure blue text on its panel (the install note); page 2 none.
panel_has_blue() {
  import -window "$win" "$work/shot.png" 2>/dev/null &&
    [ "$(convert "$work/shot.png" -crop 413x312+163+0 +repage -fill black +opaque '#0000FF' -fill white \
         -opaque '#0000FF' -format '%[fx:mean]' info:)" != 0 ]
}
page2_shown() { ! panel_has_blue; }

start_xvfb
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

mkdir "$work/images"
target="$work/images/setup.iso"
echo "an earlier file" >"$target"
"$program" >"$work/program.log" 2>&1 &
app_pid=$!
wait_until "the window \"Quillon 1.01k\" did not appear" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
wait_until "page 1 was not shown" panel_has_blue
click 200 287  # "Build a Quillon Setup Diskette"
click 440 336  # Next
wait_until "page 2 was not shown" page2_shown
xdotool windowfocus --sync "$win"
click 200 157  # the drive list
xdotool key End Return  # its last entry, "Image file..."
# A press within a double-click's time of the page change is taken for the
# second click of a double-click: a user looks at the page first.
sleep 0.7
click 440 336  # Next
dialog_title='^Save the Quillon Setup diskette image$'
wait_until "Next with \"Image file...\" brought no save dialog" window_present "$dialog_title"
dialog=$(find_window "$dialog_title")
# From the name to the file type, the second type; back to the name, typed without an extension.
xdotool windowfocus --sync "$dialog" key Tab Down
sleep 0.3
xdotool key alt+n ctrl+a
xdotool type --delay 10 "$work/images/setup"
xdotool key Return
other_box() { [ -n "$(xdotool search --name "$dialog_title" 2>/dev/null | grep -vx "$dialog" | head -n 1)" ]; }
wait_until "the dialog did not ask before replacing setup.iso: the chosen type gave no extension" other_box
replace=$(xdotool search --name "$dialog_title" | grep -vx "$dialog" | head -n 1)
xdotool windowfocus --sync "$replace" key alt+y
# The image takes its name only when complete; then page 4's Finish ends the program.
written() { [ "$(stat -c %s "$target")" -gt 1474560 ]; }
wait_until "no CD image was written to $target" written
finished() { click 440 336; sleep 0.3; ! kill -0 "$app_pid" 2>/dev/null; }
wait_until "Finish did not end the program" finished
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

leftovers=$(find "$work/images" -mindepth 1 ! -name setup.iso)
[ -z "$leftovers" ] || fail "the build left files beside the image: $leftovers"
report=$(xorriso -indev "$target" -report_el_torito plain 2>&1) || fail "xorriso could not read $target: $report"
printf '%s\n' "$report" | grep -Eq '^El Torito boot img : +1 +BIOS +y +fd1\.4 ' || fail "no diskette-emulating boot entry: $report"
cmp -s <(dd if="$target" bs=2048 skip=27 count=720 2>/dev/null) "$diskette" ||
  fail "the CD image's boot image differs from the carried diskette"
echo "the save dialog's \"Bootable CD image (*.iso)\" type wrote the CD image to setup.iso, replacing the earlier file"
