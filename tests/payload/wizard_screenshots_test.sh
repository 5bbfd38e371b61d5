#!/usr/bin/env bash
# The program that takes the manual's pictures of the wizard: wrong arguments,
# a missing archive or directory, and a walk through the wizard that goes
# wrong (a damaged setup archive) each give a clear error, never a hang, and
# leave no picture and no scratch drive behind.
#   wizard_screenshots_test.sh QUILLON_WIZARD_SCREENSHOTS DISKETTE_IMAGE
set -euo pipefail
tool=$1
diskette=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expect_refusal() {  # expect_refusal STATUS MESSAGE ARGUMENTS...
  local status=$1 message=$2
  shift 2
  set +e
  timeout 60 "$tool" "$@" >"$work/out" 2>&1
  local got=$?
  set -e
  [ "$got" -eq "$status" ] || fail "exit status $got, not $status, for $*: $(cat "$work/out")"
  grep -qF "$message" "$work/out" || fail "unclear error for $*: $(cat "$work/out")"
}

mkdir "$work/pictures"
# Not an archive at all: the wizard says the program is damaged.
printf 'no archive here' >"$work/damaged.arc"

expect_refusal 2 "usage: quillon_wizard_screenshots SETUP_ARCHIVE DISKETTE DIRECTORY" "$work/damaged.arc"
expect_refusal 1 "no setup archive at $work/missing.arc" "$work/missing.arc" "$diskette" "$work/pictures"
expect_refusal 1 "no directory $work/missing" "$work/damaged.arc" "$diskette" "$work/missing"
expect_refusal 1 "cannot copy the diskette $work/missing.img" "$work/damaged.arc" "$work/missing.img" "$work/pictures"
expect_refusal 1 "This setup.exe is corrupted, please download it again." "$work/damaged.arc" "$diskette" "$work/pictures"

left=$(find "$work/pictures" -mindepth 1)
[ -z "$left" ] || fail "files left behind: $left"
echo "quillon_wizard_screenshots: bad arguments and a failed walk refused cleanly"
