#!/usr/bin/env bash
# setup.exe in places whose names the ANSI code page cannot hold, or that
# are longer than its path records: it must still find itself, or refuse,
# and never take a best-fit name for another file.
#  1. in "Łódź" beside a planted "Lódz\setup.exe" (the best-fit name of its
#     folder), `--list` lists its own members;
#  2. `--build-diskette Łukasz.img` is refused with status 2, and neither
#     that name nor "Lukasz.img" appears;
#  3. in a folder whose path is 294 characters long, `--list` lists them too.
#   program_path_test.sh SETUP_EXE DEMO_DISKETTE
set -euo pipefail
setup_exe=$(readlink -f "$1")
demo=$(readlink -f "$2")
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
export WINEDEBUG=-all
work=$(mktemp -d "$(dirname "$setup_exe")/path-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
members() { tr -d '\r' | grep -c ' diskbldr\.img$\| Quillon .* Manual\.\(htm\|pdf\)$' || true; }

echo "-- a folder the code page cannot name, beside its best-fit name"
mkdir "$work/Łódź" "$work/Lódz"
cp "$setup_exe" "$work/Łódź/setup.exe"
cp "$demo" "$work/Lódz/setup.exe"  # no archive at all: listing it fails
listed=$(cd "$work" && wine "Z:$work/Łódź/setup.exe" --list 2>&1 | members)
[ "$listed" -eq 5 ] || fail "setup.exe in Łódź listed $listed of its 5 members"

echo "-- a target name the code page cannot hold"
set +e
(cd "$work" && wine "Z:$work/Łódź/setup.exe" --build-diskette Łukasz.img >"$work/out.txt" 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || fail "--build-diskette Łukasz.img ended with $status, not 2: $(cat "$work/out.txt")"
grep -q 'code page cannot hold' "$work/out.txt" || fail "no reason given: $(cat "$work/out.txt")"
[ ! -e "$work/Łukasz.img" ] && [ ! -e "$work/Lukasz.img" ] || fail "an image was written"

echo "-- a program path longer than the path records"
long="$work/$(printf 'a%.0s' $(seq 100))/$(printf 'b%.0s' $(seq 100))/$(printf 'c%.0s' $(seq 40))"
mkdir -p "$long"
cp "$setup_exe" "$long/setup.exe"
windows_path="Z:$long/setup.exe"
[ "${#windows_path}" -gt 258 ] || fail "the long path is only ${#windows_path} characters"
listed=$(wine "$windows_path" --list 2>&1 | members)
[ "$listed" -eq 5 ] || fail "setup.exe at a path of ${#windows_path} characters listed $listed of its 5 members"
echo "setup.exe: its own path through the code page and beyond 255 characters, and a lossy target refused: passed"
