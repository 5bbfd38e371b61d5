#!/usr/bin/env bash
# Builds the project and starts the setup program with the demonstration
# payload: the wizard's window where a display is available, else the
# unattended mode, which writes the demo setup diskette as an image file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

program=build/quillon-setup
out=build/run
mkdir -p "$out"

echo "== the members $program carries"
"$program" --list

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== starting the setup wizard: $program"
  echo "Without a floppy drive, choose \"Image file...\" in the drive list to write a diskette image."
  exec "$program"
fi

echo "== no display"
echo "DISPLAY and WAYLAND_DISPLAY are not set, so the wizard's window cannot open."
echo "Writing the demo setup diskette with the unattended mode instead:"
echo "  $program --build-diskette $out/quillon-setup.img"
"$program" --build-diskette "$out/quillon-setup.img"
build/tools/qarc/qarc probe "$out/quillon-setup.img"
echo "Boot it with:"
echo "  qemu-system-i386 -drive file=$out/quillon-setup.img,format=raw,if=floppy"
echo "or without a display, reading its serial port:"
echo "  qemu-system-i386 -drive file=$out/quillon-setup.img,format=raw,if=floppy -display none -serial stdio"
