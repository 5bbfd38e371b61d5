#!/usr/bin/env bash
# The manual writer tool: a good source gives its HTML page, its pictures
# embedded; a bad source, a missing picture or an unwritable target gives a
# clear error and leaves no file behind.
#   manual_tool_test.sh QUILLON_MANUAL
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '= Title\n== Section\nText.\n' >"$work/good.txt"
"$tool" "$work/good.txt" "$work/good.htm" || fail "a good source was refused"
grep -qF '<h2 id="section">Section</h2>' "$work/good.htm" || fail "a good source gave no page"

# A picture: a PNG signature and image header of 3 x 2 pixels suffice.
mkdir "$work/pictures"
printf '\211PNG\r\n\032\n\0\0\0\015IHDR\0\0\0\003\0\0\0\002\010\003\0\0\0' >"$work/pictures/shot.png"
printf '= Title\nText.\n! shot.png A shot\n' >"$work/picture.txt"
"$tool" "$work/picture.txt" "$work/picture.htm" "$work/pictures" || fail "a source with a picture was refused"
grep -qF "<img src=\"data:image/png;base64,$(base64 -w0 "$work/pictures/shot.png")\" width=\"3\" height=\"2\"" \
  "$work/picture.htm" || fail "the picture is not embedded"

expect_refusal() {  # expect_refusal MESSAGE ARGUMENTS...
  local message=$1
  shift
  if "$tool" "$@" 2>"$work/err"; then fail "accepted: $*"; fi
  grep -qF "$message" "$work/err" || fail "unclear error for $*: $(cat "$work/err")"
}
printf '= Title\nCaf\xc3\xa9\n' >"$work/bad.txt"
expect_refusal "bad.txt: line 2: only printable ASCII characters are allowed" "$work/bad.txt" "$work/bad.htm"
expect_refusal "cannot read $work/missing.txt" "$work/missing.txt" "$work/m.htm"
expect_refusal "cannot write $work/no/such/dir/x.htm" "$work/good.txt" "$work/no/such/dir/x.htm"
expect_refusal "picture.txt shows pictures: name their directory" "$work/picture.txt" "$work/x.htm"
expect_refusal "no picture file $work/good.txt/shot.png" "$work/picture.txt" "$work/x.htm" "$work/good.txt"
rm "$work/pictures/shot.png"
expect_refusal "no picture file $work/pictures/shot.png" "$work/picture.txt" "$work/x.htm" "$work/pictures"
expect_refusal "usage: quillon_manual SOURCE HTML [PICTURES]" "$work/good.txt"

leftovers=$(find "$work" -name 'bad.htm' -o -name 'm.*' -o -name 'x.*' -o -name '*.part')
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
echo "quillon_manual: good sources written with their pictures, bad sources, pictures and targets refused cleanly"
