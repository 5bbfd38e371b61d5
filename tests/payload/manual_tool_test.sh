#!/usr/bin/env bash
# The manual writer tool: a good source gives both files; a bad source or an
# unwritable target gives a clear error and leaves no file behind.
#   manual_tool_test.sh QUILLON_MANUAL
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '= Title\n== Section\nText.\n' >"$work/good.txt"
"$tool" "$work/good.txt" "$work/good.htm" "$work/good.pdf" || fail "a good source was refused"
[ -s "$work/good.htm" ] && [ -s "$work/good.pdf" ] || fail "a good source gave no HTML or PDF"

printf '= Title\nCaf\xc3\xa9\n' >"$work/bad.txt"
if "$tool" "$work/bad.txt" "$work/bad.htm" "$work/bad.pdf" 2>"$work/err"; then fail "a non-ASCII source was accepted"; fi
grep -qF "bad.txt: line 2: only printable ASCII characters are allowed" "$work/err" || fail "unclear error: $(cat "$work/err")"

if "$tool" "$work/missing.txt" "$work/m.htm" "$work/m.pdf" 2>"$work/err"; then fail "a missing source was accepted"; fi
grep -qF "cannot read $work/missing.txt" "$work/err" || fail "unclear error: $(cat "$work/err")"

if "$tool" "$work/good.txt" "$work/no/such/dir/x.htm" "$work/x.pdf" 2>"$work/err"; then fail "an unwritable target was accepted"; fi
grep -qF "cannot write $work/no/such/dir/x.htm" "$work/err" || fail "unclear error: $(cat "$work/err")"

leftovers=$(find "$work" -name 'bad.*' -o -name 'm.*' -o -name 'x.*' -o -name '*.part')
[ -z "$(grep -v 'bad.txt$' <<<"$leftovers" || true)" ] || fail "files left behind: $leftovers"
echo "quillon_manual: good source written, bad sources and targets refused cleanly"
