#!/usr/bin/env bash
# The installed menu entry and AppStream metainfo, as the desktop and the
# software centres read them: both pass their validators
# (desktop-file-validate, appstreamcli validate --no-net) without an error or
# a warning; the entry's icon is installed at every size, each picture of its
# directory's size; the metainfo launches the installed entry and shows the
# screenshots the build took of the real window, at their own size.
#
#   desktop_metadata_test.sh BUILD_DIR
set -euo pipefail

build=$1

source "$(dirname "$(readlink -f "$0")")/test_preamble.sh"
require_tools desktop-file-validate appstreamcli identify

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
share=$work/root/usr/share

# ---- The menu entry ------------------------------------------------------------------
entry=$share/applications/quillon-setup.desktop
[ -f "$entry" ] || fail "no menu entry at $entry"
# Hints (such as two main categories, System and Utility, which is meant) pass.
desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 || { cat "$work/desktop.log" >&2; fail "desktop-file-validate rejects the entry"; }
if grep -E 'error:|warning:' "$work/desktop.log" >&2; then
  fail "desktop-file-validate warns about the entry"
fi
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = quillon-setup ] || fail "Exec is '$(key Exec)', not quillon-setup"
[ "$(key Terminal)" = false ] || fail "Terminal is '$(key Terminal)', not false"
[ "$(key Categories)" = "System;Utility;" ] || fail "Categories is '$(key Categories)'"
icon=$(key Icon)
[ -n "$icon" ] || fail "the entry names no icon"

# ---- The icon ---------------------------------------------------------------------------
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
sizes=0
for picture in "$share"/icons/hicolor/*x*/apps/"$icon".png; do
  directory=$(basename "$(dirname "$(dirname "$picture")")")
  actual=$(identify -format '%wx%h' "$picture")
  [ "$actual" = "$directory" ] || fail "$picture is $actual, not $directory"
  sizes=$((sizes + 1))
done
[ "$sizes" -ge 6 ] || fail "the icon is installed at $sizes sizes only"

# ---- The AppStream metainfo -----------------------------------------------------------
metainfo=$(echo "$share"/metainfo/*.metainfo.xml)
[ -f "$metainfo" ] || fail "no metainfo in $share/metainfo"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate rejects the metainfo"; }
id=$(xmllint --xpath 'string(/component/id)' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the metainfo of '$id' is named $(basename "$metainfo")"
launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
[ -f "$share/applications/$launchable" ] || fail "the metainfo launches $launchable, which is not installed"
[ "$(xmllint --xpath 'string(/component/icon[@type="stock"])' "$metainfo")" = "$icon" ] ||
  fail "the metainfo's icon is not the entry's ($icon)"
count=$(xmllint --xpath 'count(/component/screenshots/screenshot/image)' "$metainfo")
[ "$count" -ge 1 ] || fail "the metainfo shows no screenshot"
for i in $(seq "$count"); do
  image="/component/screenshots/screenshot[$i]/image"
  url=$(xmllint --xpath "string($image)" "$metainfo")
  picture=$build/packaging/screenshots/$(basename "$url")
  [ -f "$picture" ] || fail "screenshot $url was not taken by the build ($picture)"
  size=$(xmllint --xpath "concat($image/@width, 'x', $image/@height)" "$metainfo")
  [ "$(identify -format '%wx%h' "$picture")" = "$size" ] || fail "screenshot $url is not $size"
done
echo "PASS: the menu entry, the icon at $sizes sizes and an SVG, and the metainfo of $id with $count screenshots"
