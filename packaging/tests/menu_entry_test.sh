#!/usr/bin/env bash
# The setup program starts from the desktop's menu entry: installed into a
# DESTDIR whose share and bin folders stand first in XDG_DATA_DIRS and PATH,
# the entry is found where a menu looks for it and started with dex on a
# virtual X server. The window "Quillon <version>" appears, belongs to the
# installed program, and shows the wizard's first page as the manuals'
# picture of it does.
#
#   menu_entry_test.sh BUILD_DIR VERSION SCREENSHOT
# SCREENSHOT receives the picture of the screen with the window on it.
set -euo pipefail

build=$1
version=$2
screenshot=$3
limit=${MENU_TEST_LIMIT:-30}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$(readlink -f "$0")")/../../tests/common/window_session.sh"
require_tools Xvfb xdotool dex import compare identify

work=$(mktemp -d)
app_pid=""
cleanup() {
  end_session
  rm -rf "$work"
}
trap cleanup EXIT

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
prefix=$work/root/usr

start_xvfb 1024x768x24
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
export XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export PATH="$prefix/bin:$PATH"

# The entry, looked up by its name along XDG_DATA_DIRS as a menu does.
entry=""
IFS=: read -ra data_dirs <<<"$XDG_DATA_DIRS"
for dir in "${data_dirs[@]}"; do
  if [ -f "$dir/applications/quillon-setup.desktop" ]; then
    entry=$dir/applications/quillon-setup.desktop
    break
  fi
done
[ "$entry" = "$prefix/share/applications/quillon-setup.desktop" ] || fail "the menu finds the entry at '$entry'"

dex "$entry" >"$work/dex.log" 2>&1 || { cat "$work/dex.log" >&2; fail "dex could not start the entry"; }
window=$(timeout "$limit" xdotool search --sync --onlyvisible --name "^Quillon $version\$" | head -n 1) ||
  { cat "$work/dex.log" >&2; fail "no window 'Quillon $version' within ${limit}s"; }
app_pid=$(xdotool getwindowpid "$window") || fail "the window names no process"
[ "$(readlink "/proc/$app_pid/exe")" = "$prefix/bin/quillon-setup" ] ||
  fail "the window belongs to $(readlink "/proc/$app_pid/exe"), not the installed program"

# The first page once drawn: the window's inside against the manuals' picture
# of it, taken offscreen from the same window; a few shades of the text's
# smoothing may differ.
reference=$build/payload/manuals/pictures/wizard-page-1.png
size=$(identify -format '%wx%h' "$reference")
matched=""
for _ in $(seq $((limit * 2))); do
  sleep 0.5
  import -window "$window" "$work/window.png" 2>/dev/null || continue
  [ "$(identify -format '%wx%h' "$work/window.png")" = "$size" ] || continue
  differing=$(compare -metric AE -fuzz 10% "$work/window.png" "$reference" null: 2>&1 || true)
  differing=${differing%% *}
  if [ "${differing%.*}" -lt $(( ${size%x*} * ${size#*x} / 100 )) ] 2>/dev/null; then
    matched=$differing
    break
  fi
done
import -window root "$screenshot" || fail "no screenshot of the screen"
[ -n "$matched" ] || fail "the window (${differing:-no picture}, size $(identify -format '%wx%h' "$work/window.png" 2>/dev/null)) is not the first page of the wizard ($size); see $screenshot"
echo "PASS: the menu entry started $prefix/bin/quillon-setup; its window 'Quillon $version' ($size) shows the first page ($matched pixels differ); screenshot $screenshot"
