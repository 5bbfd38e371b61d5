#!/usr/bin/env bash
# setup.exe as a user drives it, under Xvfb and Wine, with xdotool:
#  1. the window opens with its caption and client size;
#  2. Next with the first manual chosen extracts it into the temporary directory;
#  3. Close asks "Are you sure you wish exit?", and No keeps the window;
#  4. a build to "Image file..." through the save dialog writes the demo
#     diskette, which boots in QEMU; Finish closes the window;
#  5. a build to drive A:, which Wine maps to an image file through the
#     prefix's "a::" link, writes the same diskette.
#   setup_exe_test.sh SETUP_EXE DEMO_DISKETTE BOOT_TEST_SCRIPT [BANNER_2X]
# Needs WINEPREFIX pointing at a prepared prefix (scripts/test.sh makes one).
set -euo pipefail
setup_exe=$(readlink -f "$1")
demo=$(readlink -f "$2")
boot_test=$(readlink -f "$3")
banner_2x=${4:+$(readlink -f "$4")}  # the banner drawn for 200 %, compared at 192 dpi
limit=${SETUP_TEST_LIMIT:-60}
source "$(dirname "$(readlink -f "$0")")/../common/window_session.sh"
window_search_options=(--onlyvisible)
click_settle=0.3
prepare_wine_prefix

work=$(mktemp -d "$(dirname "$setup_exe")/setup-test.XXXXXX")
program=""
link=$WINEPREFIX/dosdevices/a::
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$link"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  save_screen "$(dirname "$setup_exe")/setup-test-failure.png"
  exit 1
}

use_session_display 1600x1200x24

# Waits until the command succeeds, at most `limit` seconds.

start_setup() {
  (cd "$work" && exec wine "$setup_exe" >"$work/setup.log" 2>&1) &
  program=$!
  wait_for "the window" window_present '^Quillon 1\.01k$'
  win=$(find_window '^Quillon 1\.01k$')
  # Mapped is not yet ready for input: on a busy machine a key pressed at
  # once can be lost before the window has the focus.
  sleep 1
}

# Keys go to the window that has the input focus, as a user's would.
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  shift
  xdotool key "$@"
  sleep 0.3
}


wait_exit() {
  for _ in $(seq $((limit * 5))); do
    kill -0 "$program" 2>/dev/null || { wait "$program" || true; program=""; return 0; }
    sleep 0.2
  done
  fail "setup.exe did not end"
}

# The drive page's list: choose the entry `downs` steps below "A:".
choose_drive() {
  click 185 155  # CBDrive, on Panel3 at 16,147
  xdotool key Home
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  sleep 0.3
}

# Places of the controls (client pixels): panels start at 163,0.
next_button=(440 336)
close_button=(526 336)
build_choice=(200 287)

echo "-- the unattended mode"
[ "$(wine "$setup_exe" --version | tr -d '\r')" = "Quillon 1.01k" ] || fail "--version"
wine "$setup_exe" --list | tr -d '\r' | grep -q ' diskbldr\.img$' || fail "--list names no setup image"
set +e
wine "$setup_exe" --no-such-option >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "a bad argument ended with $status, not 2"

echo "-- the window"
start_setup
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "577x356" ] || fail "client size $geometry, expected 577x356"

echo "-- a manual into the temporary directory"
find "$WINEPREFIX/drive_c/users" -name 'Quillon Getting Started Manual.htm' -delete
press "$win" Return  # Next, with the first manual chosen
wait_for "the extracted manual" sh -c \
  "find '$WINEPREFIX/drive_c/users' -path '*Temp*' -name 'Quillon Getting Started Manual.htm' | grep -q ."
xdotool search --onlyvisible --name '^Quillon 1\.01k$' >/dev/null || fail "the window did not stay"

echo "-- the close query"
click "${close_button[@]}"
wait_for "the close question" window_present '^Confirm$'
# The box's buttons are Yes, No from left to right at its bottom edge.
box=$(find_window '^Confirm$')
sleep 0.5  # drawn and ready for input
read -r box_width box_height < <(xdotool getwindowgeometry "$box" | sed -n 's/ *Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p')
xdotool mousemove --window "$box" $((box_width - 57)) $((box_height - 22)) click 1
wait_for "the question to go" sh -c "! xdotool search --onlyvisible --name '^Confirm\$'"
kill -0 "$program" 2>/dev/null || fail "No closed the window"

echo "-- a build to an image file"
image="$work/built.img"
click "${build_choice[@]}"
click "${next_button[@]}"
choose_drive 2  # "Image file..."
click "${next_button[@]}"
wait_for "the save dialog" window_present '^Save As$'
dialog=$(find_window '^Save As$')
press "$dialog" ctrl+a
xdotool type "Z:${image//\//\\}"
xdotool key Return
wait_for "the written image" test -f "$image"
sleep 1
cmp "$image" "$demo" || fail "the image differs from the demo diskette"
click "${next_button[@]}"  # Finish: closes without a question
wait_exit

echo "-- the image boots"
"$boot_test" "$image" no-serial

echo "-- a build to drive A:"
drive="$work/drive-a.img"
mkfs.fat -C "$drive" 1440 >/dev/null
ln -sfn "$drive" "$link"
start_setup
click "${build_choice[@]}"
click "${next_button[@]}"
choose_drive 0  # "A:"
click "${next_button[@]}"
finished() { cmp -s "$drive" "$demo"; }
wait_for "the diskette in drive A:" finished
sleep 1
click "${next_button[@]}"  # Finish
wait_exit
rm -f "$link"

echo "-- at 192 dots per inch the layout doubles"
dpi_key='HKCU\Control Panel\Desktop'
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
start_setup
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "1154x712" ] || fail "client size $geometry at 192 dpi, expected 1154x712"
# The banner drawn for twice the size, pixel for pixel, above the separator.
if [ -n "$banner_2x" ]; then
  sleep 1
  shot="$(dirname "$setup_exe")/window-tests/setup-exe-192dpi.png"
  mkdir -p "$(dirname "$shot")"
  import -window "$win" "$shot"
  convert "$shot" -crop 326x624+0+0 +repage "$work/shown.png"
  convert "$banner_2x" -crop 326x624+0+0 +repage "$work/drawn.png"
  banner_differs=$(compare -metric AE "$work/shown.png" "$work/drawn.png" null: 2>&1 | cut -d' ' -f1)
  [ "$banner_differs" = 0 ] || fail "at 192 dpi the banner differs from banner@2x.bmp in $banner_differs pixels"
fi
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=""
echo "setup.exe under Wine: unattended mode, window, manual, close query, image file and drive A: builds, 192 dpi passed"
