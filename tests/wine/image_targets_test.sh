#!/usr/bin/env bash
# Image file targets that Windows never lets the build write are refused
# before the build, with the real reason, and nothing is left behind: device
# names (also with an extension), bare drive names, a folder, the program
# itself, and a read-only file (the user's "do not touch"), which keeps its
# bytes.
#   image_targets_test.sh SETUP_EXE
set -euo pipefail
setup_exe=$(readlink -f "$1")
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=-all
work=$(mktemp -d "$(dirname "$setup_exe")/targets-test.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp "$setup_exe" "$work/setup.exe"
mkdir "$work/folder"
printf 'keep me\n' >"$work/readonly.img"
(cd "$work" && wine attrib +r readonly.img >/dev/null 2>&1)
before=$(md5sum <"$work/setup.exe")

device="a name that Windows keeps for a device"
drive="is not a diskette drive; the diskette drives are A: and B:"
# target | the reason the message gives
cases=(
  "NUL|$device" "CON|$device" "COM1|$device" "LPT1|$device" "AUX|$device"
  "nul.img|$device" "CON.txt|$device" '\\.\C:|'"$device"
  "C:|$drive" "Z:|$drive" 'C:\|'"$drive"
  "folder|Is a directory"
  "setup.exe|this setup program's own file"
  "readonly.img|a read-only file"
)
for entry in "${cases[@]}"; do
  target=${entry%%|*}
  reason=${entry#*|}
  set +e
  output=$(cd "$work" && wine "$work/setup.exe" --build-diskette "$target" 2>&1 | tr -d '\r')
  status=$?
  set -e
  if [ "$reason" = "$drive" ]; then
    # A drive other than A: or B: is a mistyped argument.
    [ "$status" -eq 2 ] || fail "$target: ended with $status, not 2: $output"
  else
    [ "$status" -eq 1 ] || fail "$target: ended with $status, not 1: $output"
    grep -qF "Unable to create the image file." <<<"$output" || fail "$target: $output"
  fi
  grep -qF "$reason" <<<"$output" || fail "$target: the reason is not '$reason': $output"
  leftovers=$(find "$work" -name '*.tmp' | head -n 1)
  [ -z "$leftovers" ] || fail "$target: $leftovers was left behind"
done
[ "$(md5sum <"$work/setup.exe")" = "$before" ] || fail "the program's own file changed"
[ "$(cat "$work/readonly.img")" = "keep me" ] || fail "the read-only file changed"
echo "setup.exe: ${#cases[@]} targets Windows never writes refused before the build"
