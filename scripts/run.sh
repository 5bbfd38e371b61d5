#!/usr/bin/env bash
# Builds the project and runs its main job as far as it exists today: the
# payload archive the setup program carries is built, listed and checked, and
# the demo setup diskette is written back out of it, ready to boot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

qarc=build/tools/qarc/qarc
archive=build/payload/quillon-payload.arc
out=build/run
mkdir -p "$out"

echo "== the payload archive: $archive"
"$qarc" list "$archive"
"$qarc" test "$archive"

echo "== the setup diskette, from archive member 1"
"$qarc" extract "$archive" -C "$out" diskbldr.img
"$qarc" unimage "$out/diskbldr.img" "$out/quillon-setup.img"
"$qarc" probe "$out/quillon-setup.img"
echo "Wrote $out/quillon-setup.img (1.44 MB). Boot it with:"
echo "  qemu-system-i386 -drive file=$out/quillon-setup.img,format=raw,if=floppy"
echo "or without a display, reading its serial port:"
echo "  qemu-system-i386 -drive file=$out/quillon-setup.img,format=raw,if=floppy -display none -serial stdio"
