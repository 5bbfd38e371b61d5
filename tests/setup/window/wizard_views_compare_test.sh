#!/usr/bin/env bash
# The same wizard on both views, side by side at 96 dpi: the Qt program and
# setup.exe under Wine (with the window's fonts in the prefix) each show page
# 1 and, by keys, page 2; the pictures are compared where they must agree:
#   - the banner: not one pixel may differ (one picture, drawn once);
#   - the headings ("Welcome to the Quillon", "Disk Builder and Manuals",
#     "Please select the floppy drive to build", "a Quillon Setup disk"): the
#     ink's width and top within 3 and 1 px; the maker's name "Tessaly": its
#     top within 1 px;
#   - the drive list: the same width within 2 px;
#   - the buttons: their differing pixels are counted and reported (each view
#     draws buttons in its system's style).
# The pictures and the difference images stay in ARTIFACT_DIR.
#
#   wizard_views_compare_test.sh QT_PROGRAM SETUP_EXE ARTIFACT_DIR
# Needs WINEPREFIX naming a prepared prefix; uses DISPLAY when that display
# works (Wine's desktop process keeps its first display).
set -euo pipefail
qt_program=$(readlink -f "$1")
setup_exe=$(readlink -f "$2")
artifacts=$3
limit=${WIZARD_TEST_LIMIT:-60}

source "$(dirname "$(readlink -f "$0")")/../../common/window_session.sh"
window_search_options=(--onlyvisible)
require_tools Xvfb xdotool import convert compare
mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prepare_wine_prefix
use_session_display
caption='^Quillon 1\.01k$'

# Pictures of pages 1 and 2 of one view, one window at a time (an X server
# without compositing has no picture of a covered window).
take_pictures() {  # VIEW COMMAND...
  local view=$1
  shift
  "$@" >"$work/$view.log" 2>&1 &
  app_pid=$!
  wait_until "the $view window did not appear" window_present "$caption"
  local win
  win=$(find_window "$caption")
  sleep 1.5
  import -window "$win" "$artifacts/$view-page1.png"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key --delay 80 Tab Tab Down Down Down Down
  sleep 0.7
  xdotool key Return
  sleep 1
  import -window "$win" "$artifacts/$view-page2.png"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  wait_until "the $view window did not go" window_gone "$caption"
}

take_pictures qt env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" QUILLON_DRIVE_A="$work/none.img" "$qt_program"
take_pictures win32 sh -c 'cd "$1" && exec wine "$2"' sh "$work" "$setup_exe"

for view in qt win32; do
  for page in 1 2; do
    size=$(identify -format '%wx%h' "$artifacts/$view-page$page.png")
    [ "$size" = 577x356 ] || fail "$view-page$page.png is $size, not 577x356"
  done
done

# Differing pixels in a region (X Y WIDTH HEIGHT); the difference image is kept.
differing() {  # PAGE NAME X Y WIDTH HEIGHT
  compare -metric AE -crop "$5x$6+$3+$4" "$artifacts/qt-page$1.png" "$artifacts/win32-page$1.png" \
    "$artifacts/difference-page$1-$2.png" 2>&1 | cut -d' ' -f1
}
# The box around the ink (pixels darker than mid-grey) of a region: W H X Y.
ink() {  # PICTURE X Y WIDTH HEIGHT
  convert "$artifacts/$1.png" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 50% \
    -format '%@' info: | sed 's/[x+]/ /g'
}

banner=$(differing 1 banner 0 0 163 312)
echo "banner: $banner differing pixels"
[ "$banner" = 0 ] || fail "the banners differ in $banner pixels (difference-page1-banner.png)"

failed=""
# Heading places: panel at 163,0; labels at 16,18 and 16,43, 397 x 23.
# "Tessaly" (16 px) has its width reported only: at 16 px and below Wine
# draws Tahoma from the bitmap strikes that fonts-wine's files carry, narrower
# than the outline Windows and Qt draw.
while read -r page name x y w h check_width; do
  read -r qw qh qx qy <<<"$(ink "qt-page$page" "$x" "$y" "$w" "$h")"
  read -r ww wh wx wy <<<"$(ink "win32-page$page" "$x" "$y" "$w" "$h")"
  echo "$name: ink Qt ${qw}x$qh at +$qx+$qy, Win32 ${ww}x$wh at +$wx+$wy"
  if [ "$check_width" = yes ]; then
    [ $((qw > ww ? qw - ww : ww - qw)) -le 3 ] || failed+=" $name's width (Qt $qw, Win32 $ww px)"
  fi
  [ $((qy > wy ? qy - wy : wy - qy)) -le 1 ] || failed+=" $name's top (Qt $qy, Win32 $wy)"
done <<'LIST'
1 Label6 179 18 397 23 yes
1 Label7 179 43 397 23 yes
2 Label2 179 18 397 23 yes
2 Label3 179 43 397 23 yes
1 Label19 13 325 161 23 no
LIST

# The drive list: the extent of its frame across the row through its middle.
list_width() {  # PICTURE
  convert "$artifacts/$1.png" -crop 397x1+163+157 +repage txt:- |
    awk -F'[,: ]+' 'NR > 1 && !/#FFFFFF/ { if (first == "") first = $1; last = $1 }
                    END { print (first == "" ? 0 : last - first + 1) }'
}
qt_list=$(list_width qt-page2)
win32_list=$(list_width win32-page2)
echo "drive list: Qt $qt_list px, Win32 $win32_list px wide"
[ $((qt_list > win32_list ? qt_list - win32_list : win32_list - qt_list)) -le 2 ] ||
  failed+=" the drive list's width (Qt $qt_list, Win32 $win32_list px)"

for button in "BBack 329" "BNext 403" "BCancel 489"; do
  read -r name x <<<"$button"
  echo "$name: $(differing 1 "$name" "$x" 325 74 22) of $((74 * 22)) pixels differ (the systems' button styles)"
done
[ -z "$failed" ] || fail "the views differ:$failed"
echo "Qt and Win32 views agree: banner, headings, drive list (pictures in $artifacts)"
