#!/usr/bin/env bash
# setup.exe's save dialog with names the ANSI code page cannot hold: the
# dialog must never hand the build a best-fit name, which names another file.
#  1. "Łódź\disk.img": a folder the code page cannot name and a new name it
#     can: the image is written there, and nothing appears in "Lodz";
#  2. "Łukasz.img": a new name the code page cannot hold is refused with a
#     message, and neither that name nor "Lukasz.img" appears.
#   save_dialog_names_test.sh SETUP_EXE
set -euo pipefail
setup_exe=$(readlink -f "$1")
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=-all
limit=${SETUP_TEST_LIMIT:-60}
work=$(mktemp -d "$(dirname "$setup_exe")/save-dialog-test.XXXXXX")
source "$(dirname "$(readlink -f "$0")")/../common/window_session.sh"
window_search_options=(--onlyvisible)
click_settle=0.3
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  save_screen "$(dirname "$setup_exe")/save-dialog-test-failure.png"
  exit 1
}
require_tools xdotool wine
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
use_session_display 1600x1200x24
wait_for "the X server" xdotool getdisplaygeometry

mkdir "$work/Łódź" "$work/Lodz"
cp "$setup_exe" "$work/setup.exe"
# Through the wizard to the save dialog, and NAME typed into it.
save_as() {  # NAME
  wine_setup_to_save_dialog "$work/setup.exe"
  xdotool key alt+n ctrl+a
  xdotool type "$1"
  xdotool key Return
}
finish() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
}

echo "-- a new name in a folder the code page cannot name"
save_as "$(windows_path "$work/Łódź/disk.img")"
written() { [ -f "$work/Łódź/disk.img" ] && [ "$(stat -c %s "$work/Łódź/disk.img")" -eq 1474560 ]; }
wait_for "the image in Łódź" written
[ -z "$(ls -A "$work/Lodz")" ] || fail "something was written to the best-fit folder Lodz: $(ls -A "$work/Lodz")"
finish

echo "-- a new name the code page cannot hold"
save_as "$(windows_path "$work/Łukasz.img")"
box() { xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1; }
wait_for "the message that the name cannot be taken" box
sleep 1
[ ! -e "$work/Łukasz.img" ] && [ ! -e "$work/Lukasz.img" ] || fail "an image was written for Łukasz.img"
finish
echo "setup.exe's save dialog: a folder the code page cannot name taken by its short form, a lossy name refused"
