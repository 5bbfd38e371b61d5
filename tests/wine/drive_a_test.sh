#!/usr/bin/env bash
# Drive A: for real under Wine: a fresh 1.44 MB FAT image behind the prefix's
# "a::" device link, which Wine opens raw for "\\.\A:", then the floppy
# tests that use the drive. Passes only when those tests ran and passed.
set -euo pipefail
exe=$1
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the Windows tests}"
here=$(cd "$(dirname "$0")" && pwd)
image=$(dirname "$(readlink -f "$exe")")/drive-a.img
link=$WINEPREFIX/dosdevices/a::

rm -f "$image"
mkfs.fat -C "$image" 1440 >/dev/null
log=$(mktemp)
ln -sfn "$image" "$link"
trap 'rm -f "$link" "$log"' EXIT

QUILLON_WINE_DRIVE_A_IMAGE="Z:${image//\//\\}" \
  "$here/run_gtest.sh" "$exe" --gtest_filter='NtDriveUnderWine.*' | tee "$log"
if ! grep -q '^\[       OK \] NtDriveUnderWine\.' "$log" || grep -q '^\[  SKIPPED \]' "$log"; then
  echo "the drive A: tests did not run against $image" >&2
  exit 1
fi
