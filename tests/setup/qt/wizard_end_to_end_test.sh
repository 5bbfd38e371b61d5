#!/usr/bin/env bash
# The setup program driven as a user drives it, on a virtual X server with no
# window manager (clicks go to window coordinates, keys to a focused window):
#   - page 1: two manuals opened through a stand-in viewer that records its
#     argument; each is the carried member, written to $TEMP
#   - the build chosen, Next to the drive page; Esc asks "Confirm", Esc answers no
#   - Next: the building page with a partly blue bar, then "Setup is complete"
#   - Finish: the program ends with status 0; the diskette image behind drive
#     A: equals the carried diskette and boots in an emulated PC
#   - "Image file..." in the drive list: the save dialog, the question before
#     an earlier file is replaced, and the image file written in its place
#   - at 200 % scaling the window is twice the size, drawn the same way
# Each page is checked on a screenshot by pixel probes.
#
#   wizard_end_to_end_test.sh SETUP_PROGRAM DISKETTE_IMAGE MEMBER_DIR BOOT_TEST
# With WIZARD_TEST_SCREENSHOTS set to a directory, the screenshots are kept there.
set -euo pipefail

program=$1
diskette=$2
members=$3
boot_test=$4
limit=${WIZARD_TEST_LIMIT:-30}

source "$(dirname "$(readlink -f "$0")")/../../common/window_session.sh"
require_tools Xvfb xdotool import convert mkfs.fat
[ -x "$program" ] || { echo "FAIL: no setup program at $program" >&2; exit 1; }

work=$(mktemp -d)
app_pid=""
cleanup() {
  end_session
  if [ -n "${WIZARD_TEST_SCREENSHOTS:-}" ]; then
    mkdir -p "$WIZARD_TEST_SCREENSHOTS" && cp "$work"/*.png "$WIZARD_TEST_SCREENSHOTS"/ 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  show_program_log
  exit 1
}

# ---- The X server -------------------------------------------------------------
start_xvfb
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- The user's machine -------------------------------------------------------
mkfs.fat -C "$work/a.img" 1440 >/dev/null
export QUILLON_DRIVE_A="$work/a.img"
export TEMP="$work/temp"
mkdir "$TEMP"
cat >"$work/viewer.sh" <<'EOF'
#!/bin/sh
# Records what it was asked to open: the argument count, then each argument.
{ echo "$#"; for a in "$@"; do echo "$a"; done; } >>"${0%/*}/opened.txt"
EOF
chmod +x "$work/viewer.sh"
export QUILLON_OPENER="$work/viewer.sh"
# Slows each step of the build down enough to see the bar move.
export QUILLON_TEST_PUMP_DELAY_MS=40

# ---- Helpers ------------------------------------------------------------------
# A press of Next or Back within a double-click's time of a page change is
# taken for the second click of a double-click and ignored: a user looks first.
look() { sleep 0.6; }

shot() {  # NAME -> $work/NAME.png, the wizard window's client area
  import -window "$win" "$work/$1.png" 2>/dev/null
}

pixel() {  # NAME X Y -> RRGGBB
  convert "$work/$1.png" -format "%[hex:u.p{$2,$3}]" info:
}

# The share of pure blue pixels in a region of a screenshot, as 0 or more.
blue_share() {  # NAME X Y WIDTH HEIGHT
  convert "$work/$1.png" -crop "$4x$5+$2+$3" +repage -fill black +opaque '#0000FF' -fill white \
    -opaque '#0000FF' -format '%[fx:mean]' info:
}
has_blue() { [ "$(blue_share "$@")" != 0 ]; }

expect_pixel() {  # NAME X Y RRGGBB WHAT
  local actual
  actual=$(pixel "$1" "$2" "$3")
  [ "$actual" = "$4" ] || fail "$5: pixel ($2,$3) of $1 is #$actual, not #$4"
}

# Probes every page shares: the grey form, the separator, the white panel, the banner.
expect_frame() {  # NAME
  expect_pixel "$1" 300 351 EFEFEF "the form's colour, the button face of Qt's Fusion style"
  expect_pixel "$1" 300 312 808080 "the separator's shadow line"
  expect_pixel "$1" 300 313 FFFFFF "the separator's highlight line"
  expect_pixel "$1" 560 290 FFFFFF "the white panel"
  local banner
  banner=$(pixel "$1" 4 300)
  [ "$banner" = 000080 ] || [ "$banner" = 0000FF ] || fail "the banner's blue at (4,300) is #$banner"
}

# Page signatures: pure blue text on page 1 (the install note) and page 4 (the
# thanks), the blue bar on page 3, no blue at all on page 2.
page1_shown() { shot page1 && has_blue page1 179 134 397 28 && ! has_blue page1 179 176 397 43; }
page2_shown() { shot page2 && ! has_blue page2 163 0 413 312; }
bar_partly_blue() {
  shot page3 && [ "$(pixel page3 185 103)" = 0000FF ] && [ "$(pixel page3 555 103)" != 0000FF ]
}
page4_shown() { shot page4 && has_blue page4 179 176 397 43 && ! has_blue page4 163 90 413 26; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
lines_recorded() { [ -f "$work/opened.txt" ] && [ "$(wc -l <"$work/opened.txt")" -ge "$1" ]; }

# Window coordinates of the controls the user clicks.
next_x=440 next_y=336
choice_x=200
manual_advanced_pdf_y=270
build_choice_y=287

# ---- Page 1, the manuals ---------------------------------------------------------
"$program" >"$work/program.log" 2>&1 &
app_pid=$!
wait_until "the window \"Quillon 1.01k\" did not appear" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
geometry=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 577x356 ] || fail "the window's client area is $geometry, not 577x356"
wait_until "page 1 was not shown" page1_shown
expect_frame page1

click "$next_x" "$next_y"  # the first choice, checked at start: the Getting Started Manual in HTML
wait_until "the viewer was not started for the first manual" lines_recorded 2
click "$choice_x" "$manual_advanced_pdf_y"
click "$next_x" "$next_y"
wait_until "the viewer was not started for the second manual" lines_recorded 4
expected=$(printf '1\n%s\n1\n%s' "$TEMP/Quillon Getting Started Manual.htm" "$TEMP/Quillon Advanced Manual.pdf")
[ "$(cat "$work/opened.txt")" = "$expected" ] || fail "the viewer was asked to open: $(cat "$work/opened.txt")"
cmp -s "$TEMP/Quillon Getting Started Manual.htm" "$members/Quillon Getting Started Manual.htm" ||
  fail "the extracted HTML manual differs from the carried member"
cmp -s "$TEMP/Quillon Advanced Manual.pdf" "$members/Quillon Advanced Manual.pdf" ||
  fail "the extracted PDF manual differs from the carried member"
page1_shown || fail "opening a manual left page 1"

# ---- Page 2, the drive --------------------------------------------------------------
click "$choice_x" "$build_choice_y"
click "$next_x" "$next_y"
wait_until "page 2 was not shown" page2_shown
look
expect_frame page2
xdotool windowfocus --sync "$win" key Escape
wait_until "Esc brought no \"Confirm\" box" window_present '^Confirm$'
box=$(find_window '^Confirm$')
xdotool windowfocus --sync "$box" key Escape  # no
wait_until "the \"Confirm\" box did not close" eval '! window_present "^Confirm$"'
kill -0 "$app_pid" 2>/dev/null || fail "answering no ended the program"

# ---- Page 3, building; page 4, complete ---------------------------------------------
click "$next_x" "$next_y"
wait_until "the building page never showed a partly blue bar" bar_partly_blue
expect_frame page3
wait_until "\"Setup is complete\" (page 4) was not shown" page4_shown
look
expect_frame page4
cmp -s "$work/a.img" "$diskette" || fail "the diskette in drive A: differs from the carried diskette"

click "$next_x" "$next_y"  # Finish
wait_until "Finish did not end the program" program_ended
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "pages 1 to 4 shown and probed; two manuals opened; the diskette written"

# ---- The diskette boots -------------------------------------------------------------
"$boot_test" "$work/a.img" serial || fail "the written diskette did not boot"

# ---- "Image file...": the save dialog, an existing file replaced ---------------------
target="$work/images/quillon-setup.img"
mkdir "$work/images"
echo "an earlier file" >"$target"
"$program" >"$work/program.log" 2>&1 &
app_pid=$!
wait_until "the window did not appear again" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
wait_until "page 1 was not shown again" page1_shown
click "$choice_x" "$build_choice_y"
click "$next_x" "$next_y"
wait_until "page 2 was not shown again" page2_shown
look
xdotool windowfocus --sync "$win"
click 200 157  # the drive list
xdotool key End Return  # its last entry, "Image file..."
click "$next_x" "$next_y"
dialog_title='^Save the Quillon Setup diskette image$'
wait_until "Next with \"Image file...\" brought no save dialog" window_present "$dialog_title"
dialog=$(find_window "$dialog_title")
xdotool windowfocus --sync "$dialog" key ctrl+a
xdotool type --delay 10 "$target"
xdotool key Return
# The dialog asks before it replaces the earlier file: a second window of its title.
other_box() { [ -n "$(xdotool search --name "$dialog_title" 2>/dev/null | grep -vx "$dialog" | head -n 1)" ]; }
wait_until "replacing an existing file was not confirmed first" other_box
replace=$(xdotool search --name "$dialog_title" | grep -vx "$dialog" | head -n 1)
xdotool windowfocus --sync "$replace" key alt+y
wait_until "\"Setup is complete\" was not shown after writing the image file" page4_shown
cmp -s "$target" "$diskette" || fail "the image file written through the save dialog differs from the carried diskette"
look
leftovers=$(find "$work/images" -mindepth 1 ! -name quillon-setup.img)
[ -z "$leftovers" ] || fail "the build left files beside the image: $leftovers"
click "$next_x" "$next_y"  # Finish
wait_until "Finish did not end the program" program_ended
wait "$app_pid" || fail "the program ended with a failure status after the image file"
app_pid=""
echo "\"Image file...\": the save dialog replaced the earlier file with the diskette image"

# ---- 200 % scaling ----------------------------------------------------------------------
QT_SCALE_FACTOR=2 "$program" >"$work/program.log" 2>&1 &
app_pid=$!
wait_until "the window did not appear at 200 %" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
scaled_page1() { shot scaled && [ "$(identify -format '%wx%h' "$work/scaled.png")" = 1154x712 ] && has_blue scaled 358 268 794 56; }
wait_until "page 1 at 200 % is not 1154x712 with its blue note" scaled_page1
expect_pixel scaled 600 702 EFEFEF "the form's button face at 200 %"
expect_pixel scaled 600 624 808080 "the separator at 200 %"
expect_pixel scaled 600 626 FFFFFF "the separator's highlight at 200 %"
expect_pixel scaled 1120 580 FFFFFF "the white panel at 200 %"
xdotool windowfocus --sync "$win" key Escape
wait_until "Esc brought no \"Confirm\" box at 200 %" window_present '^Confirm$'
xdotool windowfocus --sync "$(find_window '^Confirm$')" key Return  # yes
wait_until "answering yes did not end the program" program_ended
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status at 200 %"
echo "200 %: the window is 1154x712 device pixels, drawn the same way"
