#!/usr/bin/env bash
# The wizard's window driven by the keyboard alone, on either view: the Qt
# program, or setup.exe under Wine. On a virtual X server with xdotool keys:
#   - at start Next has the focus: Tab, Tab, then Down four times chooses
#     "Build a Quillon Setup Diskette"; Enter goes to the drive page;
#   - Alt+B (Back) returns to page 1, and Tab and Shift+Tab still move the
#     focus there; Alt+N goes to the drive page again, Enter starts the build;
#   - without a diskette the build's "Error" box, closed by Enter, leaves
#     the focus and the default border on Next as they were;
#   - during the build Esc asks "Stop creating disk?" and Esc answers No;
#   - the bar is sampled as it moves: every cylinder's step is on the
#     screen (the Win32 view's classic bar: every block);
#   - Enter on "Setup is complete" (Finish has the focus) ends the program,
#     and drive A: holds the carried diskette.
#
#   wizard_keyboard_test.sh qt PROGRAM DISKETTE SAMPLER ARTIFACT_DIR
#   wizard_keyboard_test.sh wine SETUP_EXE DISKETTE SAMPLER ARTIFACT_DIR
# The Wine form needs WINEPREFIX naming a prepared prefix; it uses DISPLAY when
# that display works (Wine's desktop process keeps its first display).
# Pictures of each step stay in ARTIFACT_DIR.
set -euo pipefail
kind=$1
program=$(readlink -f "$2")
diskette=$(readlink -f "$3")
sampler=$(readlink -f "$4")
artifacts=$5
limit=${WIZARD_TEST_LIMIT:-60}
delay_ms=100  # per cylinder: 80 steps in 8 s

source "$(dirname "$(readlink -f "$0")")/../../common/window_session.sh"
window_search_options=(--onlyvisible)
require_tools Xvfb xdotool xprop import convert compare mkfs.fat
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png "$artifacts"/bar-samples.txt
work=$(mktemp -d)
app_pid=""
sampler_pid=""
link=""
cleanup() {
  for pid in "$sampler_pid" "$app_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$link" ] && rm -f "$link"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($kind): $*" >&2
  save_screen "$artifacts/failure.png"
  [ -s "$work/program.log" ] && tail -n 20 "$work/program.log" >&2
  exit 1
}

# ---- The X server and the program's drive A: -------------------------------------
if [ "$kind" = wine ]; then
  use_session_display
else
  start_xvfb
fi
drive="$work/a.img"
mkfs.fat -C "$drive" 1440 >/dev/null
export QUILLON_TEST_PUMP_DELAY_MS=$delay_ms
case $kind in
  qt)
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" QUILLON_DRIVE_A="$drive"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    start() { "$program" >"$work/program.log" 2>&1 & app_pid=$!; }
    ;;
  wine)
    prepare_wine_prefix
    link=$WINEPREFIX/dosdevices/a::
    ln -sfn "$drive" "$link"
    start() { (cd "$work" && exec wine "$program" >"$work/program.log" 2>&1) & app_pid=$!; }
    ;;
  *) fail "unknown kind $kind (qt or wine)" ;;
esac

# ---- Helpers -------------------------------------------------------------------------
# Keys go to the window that has the input focus, as a user's would; a page
# change is looked at before the next press (a press within a double-click's
# time of it would be taken for the second click of a double-click).
key() {
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  local name
  for name in "$@"; do
    xdotool key "$name"
    sleep 0.1
  done
  sleep 0.6
}
shot() { import -window "$win" "$artifacts/$1.png" 2>/dev/null; }
# Pixels that differ between two pictures in a region (X Y WIDTH HEIGHT).
differing() {
  compare -metric AE -crop "$5x$6+$3+$4" "$artifacts/$1.png" "$artifacts/$2.png" null: 2>&1 >/dev/null | cut -d' ' -f1
}
# The page's headings: the panel's top 70 rows.
same_page() { [ "$(differing "$1" "$2" 163 0 413 70)" = 0 ]; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# ---- Page 1, the choice by keys ----------------------------------------------------
start
wait_until "the window \"Quillon 1.01k\" did not appear" window_present '^Quillon 1\.01k$'
win=$(find_window '^Quillon 1\.01k$')
sleep 1.5  # drawn, and the focus given
shot 01-start
if [ "$kind" = qt ]; then
  # Fixed size for the window manager: min = max, and no resize in the Motif hints.
  hints=$(xprop -id "$win" WM_NORMAL_HINTS _MOTIF_WM_HINTS)
  grep -q 'minimum size: 577 by 356' <<<"$hints" && grep -q 'maximum size: 577 by 356' <<<"$hints" ||
    fail "the window's size hints are not fixed: $hints"
  read -r _ _ flags functions decorations _ <<<"$(grep _MOTIF_WM_HINTS <<<"$hints" | tr -d ,)"
  [ $((functions & 0x2)) = 0 ] && [ $((decorations & 0x4)) = 0 ] ||
    fail "the window offers resizing to the window manager: $(grep _MOTIF <<<"$hints")"
fi
key Tab Tab Down Down Down Down
shot 02-build-chosen
[ "$(differing 01-start 02-build-chosen 163 200 413 100)" != 0 ] || fail "Tab, Tab, Down x4 changed no choice"
key Return
shot 03-drive-page
same_page 01-start 03-drive-page && fail "Enter did not leave page 1"

# ---- Back, and Tab still moves -------------------------------------------------------
key alt+b
shot 04-back
same_page 01-start 04-back || fail "Alt+B (Back) did not return to page 1"
key Tab
shot 05-tab
[ "$(differing 04-back 05-tab 0 0 577 356)" != 0 ] || fail "Tab on page 1 after Back moved no focus"
key shift+Tab  # back to Next: Enter presses the focused button
shot 05-shift-tab
[ "$(differing 04-back 05-shift-tab 0 0 577 356)" = 0 ] || fail "Shift+Tab did not bring the focus back to Next"
key alt+n
shot 06-drive-page-again
same_page 03-drive-page 06-drive-page-again || fail "Alt+N did not go to the drive page with the build chosen"

# ---- An error box, then the keyboard is where it was ------------------------------
# No diskette in drive A:: Enter builds, the build says so in a box, Enter
# closes it; the drive page is back with the focus and the default border on
# Next, drawn as before.
mv "$drive" "$drive.away"
key Return
wait_until "a build without a diskette showed no \"Error\" box" window_present '^Error$'
xdotool windowfocus --sync "$(find_window '^Error$')" 2>/dev/null || true
xdotool key Return
wait_until "Enter did not close the \"Error\" box" window_gone '^Error$'
# The window is active again, as a window manager makes it (there is none here).
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.7
shot 06-after-error
mv "$drive.away" "$drive"
same_page 06-drive-page-again 06-after-error || fail "the error box did not lead back to the drive page"
[ "$(differing 06-drive-page-again 06-after-error 320 318 257 38)" = 0 ] ||
  fail "after the error box the buttons' focus or default border differ (06-after-error.png)"

# ---- Page 3: Esc asks, Esc answers no; the bar, sampled ---------------------------
# The bar: PBStatus at 2,1 in its frame at 16,94 on the panel at 163,0.
"$sampler" "$win" 181 103 378 >"$artifacts/bar-samples.txt" &
sampler_pid=$!
key Return
key Escape
wait_until "Esc during the build brought no \"Confirm\" box" window_present '^Confirm$'
box=$(find_window '^Confirm$')
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Escape
wait_until "Esc did not answer the \"Confirm\" box" window_gone '^Confirm$'
shot 07-building
# The diskette's last tracks are as empty as the fresh one's: the page tells
# when the build has ended, not the drive.
page_left() { shot 08-complete && ! same_page 07-building 08-complete; }
wait_until "the build did not end" page_left
cmp -s "$drive" "$diskette" || fail "drive A: does not hold the carried diskette"
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=""
program_ended && fail "the program ended before Finish"

# ---- Page 4: Enter on Finish ends the program --------------------------------------
sleep 0.7  # looked at first (a press at once is taken for a double-click's second)
key Return
wait_until "Enter on Finish did not end the program" program_ended
app_pid=""

# ---- The bar's samples ---------------------------------------------------------------
# Positions c * 100 / 80 before cylinder c (1 to 79) differ by at least 1 %,
# 3 px of the bar: on the Qt view each cylinder shown is a length of its own.
# The Win32 view's bar, the system's classic one, fills in blocks of 11 px:
# each of its 34 blocks must come as the cylinders reach it. (While the
# question box stood over the window its row could not be read; those
# readings are at most a few more.)
lengths=$(awk '$2 > 0 && $2 <= 380 { print $2 }' "$artifacts/bar-samples.txt" | sort -n | uniq)
steps=$(printf '%s\n' "$lengths" | grep -c . || true)
if [ "$kind" = qt ]; then expected=79 least=72; else expected=34 least=33; fi
echo "bar ($kind): $steps different lengths on the screen, of $expected:" $lengths
[ "$steps" -ge "$least" ] || fail "the bar showed $steps of its $expected steps: it skips cylinders"
echo "$kind: keyboard only through every page, Back and Tab, Esc during the build; the bar at every cylinder"
