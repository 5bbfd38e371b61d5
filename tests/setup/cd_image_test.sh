#!/usr/bin/env bash
# The bootable CD image that `quillon-setup --build-diskette FILE.iso` writes,
# read by independent tools and booted in an emulated PC:
#   - two runs write the same bytes; no file is left beside the image
#   - xorriso: one El Torito boot entry, 1.44 MB diskette emulation, 720
#     blocks of 2 KiB (2,880 sectors of 512 bytes) from sector 27
#   - isoinfo: the volume "QUILLON_SETUP" with Joliet names and El Torito;
#     isovfy finds no error in its structure
#   - isoinfo (Joliet and 8.3 names), xorriso and bsdtar extract each manual
#     equal to the carried member; 7z lists them and the boot image, which
#     equals the carried diskette
#   - QEMU boots the CD from its emulated CD drive: the banner reaches the
#     serial port
#   - a target in a missing folder fails with status 1 and leaves nothing
#
#   cd_image_test.sh SETUP_PROGRAM MEMBER_DIR DISKETTE_IMAGE
set -euo pipefail

program=$1
members=$2
diskette=$3
limit=${BOOT_TEST_LIMIT:-20}

for tool in xorriso isoinfo isovfy 7z bsdtar qemu-system-i386; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
qemu_pid=""
cleanup() {
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

manuals=("Quillon Getting Started Manual.htm" "Quillon Getting Started Manual.pdf"
         "Quillon Advanced Manual.htm" "Quillon Advanced Manual.pdf")
short_names=(GETSTART.HTM GETSTART.PDF ADVANCED.HTM ADVANCED.PDF)

# ---- Written twice, the same bytes -------------------------------------------------
mkdir "$work/out"
iso="$work/out/quillon-setup.iso"
out=$("$program" --build-diskette "$iso" 2>"$work/err.txt") || { cat "$work/err.txt" >&2; fail "the build failed"; }
[ -z "$out" ] || fail "the build wrote to standard output: $out"
said=$(grep -v '^quillon-setup: warning' "$work/err.txt")
[ "$said" = "quillon-setup: Wrote the Quillon Setup CD image to $iso." ] || fail "the build said: $said"
"$program" --build-diskette "$work/out/again.ISO" >/dev/null 2>&1 || fail "the second build failed"
cmp -s "$iso" "$work/out/again.ISO" || fail "two runs wrote different bytes"
[ "$(ls "$work/out" | wc -l)" -eq 2 ] || fail "files were left beside the images: $(ls "$work/out")"
size=$(stat -c %s "$iso")
[ $((size % 2048)) -eq 0 ] || fail "the image's size $size is no whole number of 2,048-byte sectors"
expected_sectors=$((27 + 720))
for name in "${manuals[@]}"; do
  expected_sectors=$((expected_sectors + ($(stat -c %s "$members/$name") + 2047) / 2048))
done
readme_sectors=$((size / 2048 - expected_sectors))
[ "$readme_sectors" -eq 1 ] || fail "the image holds $((size / 2048)) sectors, not the head, diskette, manuals and one README sector"
echo "the CD image is $size bytes ($((size / 2048)) sectors of 2,048); two runs wrote the same bytes"

# ---- xorriso: the boot catalog ---------------------------------------------------------
report=$(xorriso -indev "$iso" -report_el_torito plain 2>&1) || fail "xorriso could not read the image: $report"
boot_lines=$(printf '%s\n' "$report" | grep -c '^El Torito boot img :' || true)
[ "$boot_lines" -eq 1 ] || fail "xorriso found $boot_lines boot entries: $report"
printf '%s\n' "$report" | grep -Eq '^El Torito boot img : +1 +BIOS +y +fd1\.4 +0x0000 +0x00 +1 +27$' ||
  fail "the boot entry is not a bootable 1.44 MB diskette emulation at sector 27: $report"
printf '%s\n' "$report" | grep -Eq '^El Torito img blks : +1 +720$' ||
  fail "the boot image is not 720 blocks (2,880 sectors): $report"
printf '%s\n' "$report" | grep -q "^Volume id    : 'QUILLON_SETUP'$" || fail "xorriso shows another volume id: $report"

# ---- isoinfo: the volume ---------------------------------------------------------------
info=$(isoinfo -d -i "$iso")
for line in "Volume id: QUILLON_SETUP" "Logical block size is: 2048" "Volume size is: $((size / 2048))" \
            "El Torito VD version 1 found, boot catalog is in sector 20" "Joliet with UCS level 3 found" \
            "Boot media 2 (1.44MB Floppy)" "Bootid 88 (bootable)" "Arch 0 (x86)" "Load segment 0"; do
  printf '%s\n' "$info" | grep -qF -- "$line" || fail "isoinfo -d does not show \"$line\": $info"
done

verify=$(isovfy "$iso" 2>&1) || fail "isovfy failed: $verify"
printf '%s\n' "$verify" | grep -qx "No errors found" || fail "isovfy found errors: $verify"

# ---- The manuals, by four readers --------------------------------------------------------
xorriso -indev "$iso" -osirrox on -extract / "$work/extracted" >/dev/null 2>&1 || fail "xorriso could not extract the files"
mkdir "$work/bsdtar"
bsdtar -xf "$iso" -C "$work/bsdtar" || fail "bsdtar could not extract the files"
for i in "${!manuals[@]}"; do
  name=${manuals[$i]}
  isoinfo -J -i "$iso" -x "/$name" >"$work/joliet.bin" || fail "isoinfo -J could not extract $name"
  cmp -s "$work/joliet.bin" "$members/$name" || fail "isoinfo -J extracted $name unlike the member"
  isoinfo -i "$iso" -x "/${short_names[$i]};1" >"$work/short.bin" || fail "isoinfo could not extract ${short_names[$i]}"
  cmp -s "$work/short.bin" "$members/$name" || fail "${short_names[$i]} differs from $name"
  cmp -s "$work/extracted/$name" "$members/$name" || fail "xorriso extracted $name unlike the member"
  cmp -s "$work/bsdtar/$name" "$members/$name" || fail "bsdtar extracted $name unlike the member"
done
grep -q "^This disc starts Quillon Setup" "$work/extracted/README.TXT" || fail "README.TXT does not say what the disc is"
listing=$(7z l "$iso") || fail "7z could not list the image"
for name in "${manuals[@]}" README.TXT "[BOOT]/Boot-1.44M.img"; do
  printf '%s\n' "$listing" | grep -qF -- " $name" || fail "7z l does not list $name: $listing"
done
(cd "$work" && 7z e -y "$iso" "[BOOT]/Boot-1.44M.img" >/dev/null) || fail "7z could not extract the boot image"
cmp -s "$work/Boot-1.44M.img" "$diskette" || fail "the boot image differs from the carried diskette"
echo "xorriso, isoinfo, isovfy, bsdtar and 7z read the boot entry, the volume, the manuals and the diskette"

# ---- QEMU boots it from the CD drive --------------------------------------------------------
: >"$work/serial.txt"
: >"$work/bios.log"
timeout $((limit + 15)) qemu-system-i386 -machine pc -m 16 -display none -nic none -cdrom "$iso" -boot d \
  -serial "file:$work/serial.txt" -debugcon "file:$work/bios.log" -global isa-debugcon.iobase=0x402 \
  -monitor none >"$work/qemu.log" 2>&1 &
qemu_pid=$!
restart_line="Remove the diskette and press any key to restart."
deadline=$((SECONDS + limit))
until grep -qF "$restart_line" "$work/serial.txt"; do
  kill -0 "$qemu_pid" 2>/dev/null || fail "the emulator ended early: $(cat "$work/qemu.log")"
  [ "$SECONDS" -lt "$deadline" ] || fail "no banner on the serial port within ${limit}s: $(cat -A "$work/serial.txt")"
  sleep 0.5
done
kill "$qemu_pid" 2>/dev/null || true
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=""
[ "$(tr -d '\r' <"$work/serial.txt" | head -n 1)" = "Quillon Setup" ] ||
  fail "the serial port's first line is not \"Quillon Setup\": $(cat -A "$work/serial.txt")"
tr -cd '[:print:]\n' <"$work/bios.log" | grep -q "Booting from DVD/CD" || fail "the BIOS did not boot from the CD drive"
echo "QEMU booted the CD image from its CD drive: \"Quillon Setup\" on the serial port"

# ---- A failure leaves nothing ---------------------------------------------------------------
status=0
"$program" --build-diskette "$work/missing/quillon-setup.iso" >/dev/null 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "a target in a missing folder ended with status $status"
[ ! -e "$work/missing" ] || fail "the failed build created something"
grep -q "Unable to create the image file" "$work/err.txt" || fail "the failure said: $(cat "$work/err.txt")"
echo "a target in a missing folder: status 1, nothing written"
