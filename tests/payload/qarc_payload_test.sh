#!/usr/bin/env bash
# Checks the payload with the vendor's tool.
#   qarc_payload_test.sh QARC CHECK ARCHIVE MEMBER_DIR DISKETTE
# CHECK: list     the archive lists the five members in order, each line
#                 starting with the member's original size
#        test     every member decodes and its CRC-32 values hold
#        unimage  member 1 decodes back to the diskette byte for byte
#        probe    the diskette classifies as media 7 (1.44 MB)
set -euo pipefail
qarc=$1
check=$2
archive=$3
members=$4
diskette=$5
names=(
  "diskbldr.img"
  "Quillon Getting Started Manual.htm"
  "Quillon Getting Started Manual.pdf"
  "Quillon Advanced Manual.htm"
  "Quillon Advanced Manual.pdf"
)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$check" in
  list)
    "$qarc" list "$archive" >"$work/list" || fail "qarc list $archive failed"
    [ "$(wc -l <"$work/list")" -eq "${#names[@]}" ] || fail "qarc list shows $(wc -l <"$work/list") members, not 5"
    for i in "${!names[@]}"; do
      line=$(sed -n "$((i + 1))p" "$work/list")
      size=$(stat -c %s "$members/${names[$i]}")
      [ "${line% "${names[$i]}"}" != "$line" ] || fail "member $((i + 1)) is not \"${names[$i]}\": $line"
      [ "$(awk '{ print $1 }' <<<"$line")" = "$size" ] || fail "member $((i + 1)) does not start with its size $size: $line"
      [[ "$line" =~ ^\ *[0-9]+\  ]] || fail "member $((i + 1))'s line does not start with its size: $line"
    done
    ;;
  test)
    "$qarc" test "$archive" >"$work/test" || fail "qarc test $archive failed: $(cat "$work/test")"
    printf '%s: OK\n' "${names[@]}" | diff - "$work/test" >&2 || fail "qarc test did not pass all five members in order"
    ;;
  unimage)
    "$qarc" unimage "$members/diskbldr.img" "$work/diskette.img" >/dev/null || fail "qarc unimage failed"
    cmp "$work/diskette.img" "$diskette" || fail "the setup image does not decode to the diskette"
    ;;
  probe)
    out=$("$qarc" probe "$diskette") || fail "qarc probe $diskette failed"
    [ "$out" = "media 7, 2880 sectors, 18 sectors per track, 2 heads, 80 cylinders" ] || fail "qarc probe says: $out"
    ;;
  *) fail "unknown check $check" ;;
esac
echo "qarc $check: OK"
