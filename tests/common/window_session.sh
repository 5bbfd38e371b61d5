# Helpers of the tests that drive a window on a virtual X server, sourced by
# them. The sourcing script has set `work` (its temporary folder) and `limit`
# (the seconds a wait may take) and defined `fail MESSAGE`, which ends the
# test. `window_search_options` are the options `find_window` gives xdotool
# (`--onlyvisible` where a withdrawn window must not count); `click_settle` the
# seconds a click is given to take effect.
window_search_options=()
click_settle=0
xvfb_pid=""

# Ends the test when a tool it runs is missing.
require_tools() {  # TOOL...
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
}

# A private X server on a free display; DISPLAY names it, xvfb_pid is its process.
start_xvfb() {  # [SCREEN]
  local tries
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-1280x1024x24}" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for tries in $(seq $((limit * 10))); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "the X server did not start"; }
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "the X server gave no display number within ${limit}s"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY
}

# Ends the program in `app_pid` and the private X server, each waited for.
end_session() {
  if [ -n "${app_pid:-}" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

# The end of the program's output (in $work/program.log), shown on a failure.
show_program_log() {
  if [ -s "$work/program.log" ]; then
    echo "-- the program's output:" >&2
    tail -n 20 "$work/program.log" >&2
  fi
}

# The session's display when it works (Wine's desktop process keeps the
# display it started with), else a private one.
use_session_display() {  # [SCREEN]
  if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
    unset WAYLAND_DISPLAY
  else
    start_xvfb "$@"
  fi
}

# Waits until COMMAND succeeds; fails with WHAT after `limit` seconds.
wait_until() {  # WHAT COMMAND...
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "$what (waited ${limit}s)"
}
wait_for() {  # WHAT COMMAND...
  local what=$1
  shift
  wait_until "timed out waiting for $what" "$@"
}

# The first window whose caption matches PATTERN, or nothing.
find_window() {  # PATTERN
  xdotool search "${window_search_options[@]}" --name "$1" 2>/dev/null | head -n 1
}
window_present() { [ -n "$(find_window "$1")" ]; }
window_gone() { [ -z "$(find_window "$1")" ]; }

# Clicks the point X,Y of the client area of the window in `win`.
click() {  # X Y
  xdotool mousemove --window "$win" "$1" "$2" click 1
  [ "$click_settle" = 0 ] || sleep "$click_settle"
}

# The whole screen into FILE, for a failure to be looked at.
save_screen() {  # FILE
  [ -n "${DISPLAY:-}" ] && import -display "$DISPLAY" -window root "$1" 2>/dev/null || true
}

# Wine's prefix for a test: WINEPREFIX must name a prepared one; the window's
# fonts are put in it as Windows has them.
prepare_wine_prefix() {
  : "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
  export WINEDEBUG=${WINEDEBUG:--all}
  "$(dirname "${BASH_SOURCE[0]}")/../wine/install_fonts.sh"
}

# setup.exe started under Wine in `work`, led by mouse to its save dialog:
# "Build a Quillon Setup Diskette", Next, "Image file...", Next. Sets
# `program` (its process), `win` (the wizard) and `dialog` (the dialog, focused).
wine_setup_to_save_dialog() {  # SETUP_EXE
  (cd "$work" && exec wine "$1" >"$work/setup.log" 2>&1) &
  program=$!
  wait_for "the window" window_present '^Quillon 1\.01k$'
  win=$(find_window '^Quillon 1\.01k$')
  sleep 0.5
  click 200 287  # "Build a Quillon Setup Diskette"
  click 440 336  # Next
  click 185 155  # the drive list
  xdotool key Home Down Down Return  # "Image file..."
  # A press within a double-click's time of the page change is taken for the
  # second click of a double-click: a user looks at the page first.
  sleep 0.7
  click 440 336  # Next
  wait_for "the save dialog" window_present '^Save As$'
  dialog=$(find_window '^Save As$')
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
}
