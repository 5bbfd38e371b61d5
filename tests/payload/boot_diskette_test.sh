#!/usr/bin/env bash
# Boots the demonstration diskette in an emulated PC and checks what it shows.
#   boot_diskette_test.sh IMAGE serial      COM1 present: the banner reaches the
#                                           serial port and the screen; a key, and
#                                           then a character arriving at COM1, each
#                                           restart the machine into the diskette
#   boot_diskette_test.sh IMAGE no-serial   no serial port at all: the banner
#                                           still reaches the screen (no hang),
#                                           and a key restarts the machine
# Restarts are counted in the BIOS's own log ("Booting from Floppy"), which the
# emulator's debug console writes to a file.
# Each wait gives up after BOOT_TEST_LIMIT seconds (20), and the emulator runs
# under a hard limit of 75 s; it is stopped as soon as the checks are done.
# The screen is read from text-mode video memory through the monitor.
set -euo pipefail

image=$1
mode=$2
limit=${BOOT_TEST_LIMIT:-20}
title="Quillon Setup"
demo_line="This is the Quillon Setup demonstration diskette."
restart_line="Remove the diskette and press any key to restart."

if ! command -v qemu-system-i386 >/dev/null; then
  echo "FAIL: qemu-system-i386 is not installed (Debian package qemu-system-x86)" >&2
  exit 1
fi
[ -f "$image" ] || { echo "FAIL: no diskette image at $image" >&2; exit 1; }

work=$(mktemp -d)
qemu_pid=""
reader_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

case "$mode" in
  serial)
    # COM1 on a pair of pipes: what the machine sends lands in serial.txt, and
    # the test can type into com1.in.
    mkfifo "$work/com1.in" "$work/com1.out"
    serial=(-chardev "pipe,id=com1,path=$work/com1" -serial chardev:com1)
    ;;
  no-serial) serial=(-serial none) ;;
  *) echo "usage: $0 IMAGE serial|no-serial" >&2; exit 2 ;;
esac
: >"$work/serial.txt"
: >"$work/bios.log"
if [ "$mode" = serial ]; then
  cat "$work/com1.out" >>"$work/serial.txt" &
  reader_pid=$!
fi

mkfifo "$work/monitor"
timeout $((3 * limit + 15)) qemu-system-i386 -machine pc -m 16 -display none -nic none -boot a \
  -drive "if=floppy,format=raw,readonly=on,file=$image" "${serial[@]}" \
  -debugcon "file:$work/bios.log" -global isa-debugcon.iobase=0x402 \
  -monitor stdio <"$work/monitor" >"$work/monitor.log" 2>&1 &
qemu_pid=$!
exec 3>"$work/monitor"
monitor() { echo "$*" >&3; }

# Prints the 25 rows of the 80-column text screen, one line per row.
screen_rows() {
  local dump="$work/screen.bin"
  rm -f "$dump"
  monitor "pmemsave 0xb8000 4000 \"$dump\""
  for _ in $(seq 50); do
    [ -s "$dump" ] && [ "$(stat -c %s "$dump")" -eq 4000 ] && break
    sleep 0.1
  done
  [ -s "$dump" ] || return 0
  od -An -v -tu1 -w2 "$dump" | awk '{ printf "%c", ($1 >= 32 && $1 < 127) ? $1 : 32 } NR % 80 == 0 { print "" }'
}

# Waits until COMMAND's output holds TEXT COUNT times; fails after the limit.
wait_for() {
  local what=$1 count=$2 text=$3
  shift 3
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$qemu_pid" 2>/dev/null; then
      echo "FAIL: the emulator ended early; the end of its output:" >&2
      tail -c 400 "$work/monitor.log" | tr -cd '[:print:]\n' >&2
      exit 1
    fi
    if [ "$("$@" | grep -cF -- "$text")" -ge "$count" ]; then return 0; fi
    sleep 0.5
  done
  echo "FAIL: \"$text\" did not appear $count time(s) on the $what within ${limit}s" >&2
  exit 1
}

serial_text() { tr -d '\r' <"$work/serial.txt"; }
bios_log() { tr -cd '[:print:]\n' <"$work/bios.log"; }
boot_line="Booting from Floppy"

# The BIOS's word for COM1's port, so that the test knows which path it exercised.
com1_port() {
  local dump="$work/bda.bin"
  rm -f "$dump"
  monitor "pmemsave 0x400 2 \"$dump\""
  for _ in $(seq 50); do [ -s "$dump" ] && break; sleep 0.1; done
  od -An -tu2 "$dump" | tr -d ' '
}

wait_for screen 1 "$restart_line" screen_rows
wait_for "BIOS log" 1 "$boot_line" bios_log
rows=$(screen_rows)
expected_rows=$(printf '%s\n\n%s\n%s' "$title" "$demo_line" "$restart_line")
actual_rows=$(printf '%s\n' "$rows" | head -n 4 | sed 's/ *$//')
if [ "$actual_rows" != "$expected_rows" ]; then
  echo "FAIL: the screen's first rows are not the banner on a cleared screen:" >&2
  printf '%s\n' "$rows" >&2
  exit 1
fi
if printf '%s\n' "$rows" | tail -n +5 | grep -q '[^ ]'; then
  echo "FAIL: the screen was not cleared before the banner:" >&2
  printf '%s\n' "$rows" >&2
  exit 1
fi

port=$(com1_port)
if [ "$mode" = no-serial ]; then
  [ "$port" = 0 ] || { echo "FAIL: the emulator reported a COM1 port ($port)" >&2; exit 1; }
  monitor "sendkey ret"
  wait_for "BIOS log" 2 "$boot_line" bios_log
  wait_for screen 1 "$restart_line" screen_rows
  echo "no serial port: the banner is on the screen; a key restarted the machine into the diskette"
else
  [ "$port" = 1016 ] || { echo "FAIL: COM1 is at port $port, not 0x3F8" >&2; exit 1; }
  wait_for "serial port" 1 "$restart_line" serial_text
  expected_serial=$(printf '%s\n\n%s\n%s' "$title" "$demo_line" "$restart_line")
  if [ "$(serial_text)" != "$expected_serial" ]; then
    echo "FAIL: the serial output differs from the banner:" >&2
    cat -A "$work/serial.txt" >&2
    exit 1
  fi
  # A key restarts the machine, which boots the diskette again; so does a
  # character typed at the serial port.
  monitor "sendkey ret"
  wait_for "BIOS log" 2 "$boot_line" bios_log
  wait_for "serial port" 2 "$restart_line" serial_text
  printf 'x' >"$work/com1.in"
  wait_for "BIOS log" 3 "$boot_line" bios_log
  wait_for "serial port" 3 "$restart_line" serial_text
  echo "serial port: the banner arrived; a key and a serial character each restarted the machine"
fi
monitor quit
wait "$qemu_pid" || true
qemu_pid=""
