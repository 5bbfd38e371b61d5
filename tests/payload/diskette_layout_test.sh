#!/usr/bin/env bash
# Checks the demonstration diskette image: a 1.44 MB FAT12 diskette whose sector
# 0 is our boot sector with the parameter block of that format, holding README.TXT.
#   diskette_layout_test.sh IMAGE BOOT_SECTOR README_SOURCE
set -euo pipefail
image=$1
boot_sector=$2
readme_source=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in fsck.fat mtype mdir; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (dosfstools, mtools)" >&2; exit 1; }
done

# Unsigned little-endian integer of WIDTH bytes at OFFSET.
field() { od -An -v -tu1 -j "$1" -N "$2" "$image" | awk '{ for (i = NF; i >= 1; i--) v = v * 256 + $i } END { print v }'; }

size=$(stat -c %s "$image")
[ "$size" -eq 1474560 ] || fail "the image is $size bytes, not 1474560"
cmp -s -n 512 "$image" "$boot_sector" || fail "sector 0 is not the assembled boot sector"

check_field() {  # name offset width expected
  local value
  value=$(field "$2" "$3")
  [ "$value" = "$4" ] || fail "$1 (offset $2) is $value, not $4"
}
check_field "bytes per sector" 11 2 512
check_field "sectors per cluster" 13 1 1
check_field "reserved sectors" 14 2 1
check_field "FAT count" 16 1 2
check_field "root entries" 17 2 224
check_field "total sectors" 19 2 2880
check_field "media descriptor" 21 1 240
check_field "sectors per FAT" 22 2 9
check_field "sectors per track" 24 2 18
check_field "heads" 26 2 2
check_field "boot signature" 510 2 43605
# The first FAT starts with the media descriptor too.
check_field "first FAT entry" 512 3 $((0xFFFFF0))
# The jump at the start of the sector lands behind the parameter block.
[ "$(field 0 1)" = 235 ] && [ "$(field 1 1)" -ge 60 ] || fail "sector 0 does not start with a short jump past the parameter block"

fsck_output=$(fsck.fat -n "$image" 2>&1) || fail "fsck.fat finds faults: $fsck_output"

export MTOOLS_SKIP_CHECK=1
listing=$(mdir -b -i "$image" :: 2>&1) || fail "mdir cannot list the root: $listing"
[ "$listing" = "::/README.TXT" ] || fail "the root holds '$listing', not just README.TXT"
expected_readme=$(sed 's/$/\r/' "$readme_source" | od -An -v -tx1)
actual_readme=$(mtype -i "$image" ::README.TXT | od -An -v -tx1)
[ "$actual_readme" = "$expected_readme" ] || fail "README.TXT differs from its source with CR LF line ends"

[ "$failures" -eq 0 ] || exit 1
echo "diskette image: 1.44 MB FAT12, our boot sector, README.TXT"
