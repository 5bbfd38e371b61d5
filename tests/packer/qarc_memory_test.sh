#!/usr/bin/env bash
# qarc's packing commands in memory that does not grow with their inputs,
# and a plain failure, never an abort, when memory runs out. Inputs are
# sparse files made here, so that they take little disk.
# Usage: qarc_memory_test.sh QARC CASE
#   compress     compress of 300 MB under a 200 MB address-space limit
#   create-host  create with a sparse host of 1.9 GB under the same limit,
#                and of 300 MB to a fresh file and to a FIFO
#   no-memory    compress and create under a limit too small for their work
set -uo pipefail
qarc=$1
what=$2
work=$(mktemp -d "$PWD/qarc-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "FAIL ($what): $*" >&2
  exit 1
}
# The folder holds exactly the given names: no fresh output file is left.
holds() {
  local left
  left=$(ls -A | sort | tr '\n' ' ')
  [ "$left" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] || fail "the folder holds: $left"
}
# NAME MiB: a sparse file of that size with text and noise at a few places.
sparse_input() {
  truncate -s "$2M" "$1"
  for at in 0 37 150 $(($2 - 3)); do
    { head -c 1000000 /dev/urandom; yes 'the quick brown fox jumps over the lazy dog 0123456789' | head -c 2000000; } |
      dd of="$1" bs=1M seek="$at" iflag=fullblock conv=notrunc status=none
  done
}
limit=200000  # KiB of address space: less than the input alone

case $what in
compress)
  sparse_input in.bin 300
  (ulimit -v $limit; exec "$qarc" compress in.bin out.blk) >log 2>&1 || fail "compress: $(cat log)"
  method=$(od -An -tu1 -N1 out.blk | tr -d ' ')
  size=$(od -An -tu4 -j5 -N4 out.blk | tr -d ' ')
  [ "$method" = 3 ] && [ "$size" = $((300 << 20)) ] || fail "header: method $method, size $size"
  mkfifo back
  "$qarc" decode out.blk back &
  decoder=$!
  cmp back in.bin || fail "the block does not decode to the input"
  wait $decoder || fail "decode failed"
  holds back in.bin log out.blk
  ;;
create-host)
  yes 'Getting Started' | head -c 3000000 >manual.htm
  # 1.9 GB: the output keeps the host's holes, so it stays cheap to write.
  truncate -s 1900M big.exe
  printf 'MZ' | dd of=big.exe conv=notrunc status=none
  printf 'middle' | dd of=big.exe bs=1M seek=1000 conv=notrunc status=none
  (ulimit -v $limit; exec "$qarc" create big-setup.exe --host big.exe --crc-trailer manual.htm) >log 2>&1 ||
    fail "create: $(cat log)"
  [ "$(head -c 2 big-setup.exe)" = MZ ] && [ "$(tail -c +$((1000 * 1048576 + 1)) big-setup.exe | head -c 6)" = middle ] ||
    fail "the host's bytes are not at their places"
  allocated=$(du -k big-setup.exe | cut -f1)
  [ "$allocated" -lt 100000 ] || fail "the host's holes were filled: $allocated KiB on disk"
  # 300 MB, to a fresh file and in place into a FIFO: the same bytes, and
  # the whole-file CRC holds over the holes.
  truncate -s 300M host.exe
  printf 'MZ' | dd of=host.exe conv=notrunc status=none
  printf 'middle' | dd of=host.exe bs=1M seek=150 conv=notrunc status=none
  (ulimit -v $limit; exec "$qarc" create setup.exe --host host.exe --crc-trailer manual.htm) >log 2>&1 ||
    fail "create: $(cat log)"
  cmp -n $((300 << 20)) host.exe setup.exe || fail "the host's bytes differ"
  [ "$("$qarc" test setup.exe)" = "manual.htm: OK" ] || fail "qarc test of the result: $("$qarc" test setup.exe 2>&1)"
  mkfifo pipe
  (ulimit -v $limit; exec "$qarc" create pipe --host host.exe --crc-trailer manual.htm) >log 2>&1 &
  writer=$!
  cmp pipe setup.exe || fail "the FIFO got other bytes"
  wait $writer || fail "create into a FIFO: $(cat log)"
  holds big.exe big-setup.exe host.exe log manual.htm pipe setup.exe
  ;;
no-memory)
  yes 'a line of text to pack' | head -c 3000000 >in.txt
  printf keep >kept.blk
  for command in "compress in.txt kept.blk" "create kept.blk in.txt" "create new.arc --host in.txt in.txt"; do
    (ulimit -v 16000; exec "$qarc" $command) >out 2>err
    status=$?
    name=${command%% *}
    [ $status = 1 ] || fail "$command: exit status $status (1 expected): $(cat err)"
    [ "$(cat err)" = "qarc: $name: not enough memory" ] || fail "$command: said: $(cat err)"
    [ "$(cat kept.blk)" = keep ] || fail "$command: the existing output changed"
    holds err in.txt kept.blk out
  done
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ok ($what)"
