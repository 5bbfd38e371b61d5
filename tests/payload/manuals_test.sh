#!/usr/bin/env bash
# Checks the four manuals of the payload as a reader meets them.
# HTML: well-formed, self-contained (pictures embedded, links only to its own
# sections), the title, every section and every picture of its source.
# PDF: every page renders with ink on it and its page number; the fonts are
# embedded and proportional; the text holds every heading; the outline lists
# the headings, each leading to the page that shows it; every link leads to a
# destination on the page of its section; the pictures are there at their size.
#   manuals_test.sh MEMBER_DIR SOURCE_DIR PICTURE_DIR
set -euo pipefail
members=$1
sources=$2
picture_dir=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# grep that finds nothing without failing the pipeline it stands in.
matching() { grep "$@" || true; }

for tool in xmllint pdfinfo pdftoppm pdftotext pdffonts pdfimages qpdf python3; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The outline, depth first, as "PAGE<TAB>TITLE" lines; then the link
# annotations' destinations, as "link<TAB>NAME" lines.
pdf_outline_and_links() {
  qpdf --json --json-key=outlines --json-key=qpdf "$1" | python3 -c '
import json, sys
document = json.load(sys.stdin)
def walk(items):
    for item in items:
        print("%s\t%s" % (item.get("destpageposfrom1", 0), item["title"]))
        walk(item.get("kids", []))
walk(document["outlines"])
for value in document["qpdf"][1].values():
    value = value.get("value")
    if isinstance(value, dict) and value.get("/Subtype") == "/Link":
        destination = value.get("/Dest", value.get("/A", "none"))
        print("link\t%s" % (destination[2:] if isinstance(destination, str) and destination.startswith("u:") else destination))
'
}

for manual in "Getting Started" "Advanced"; do
  title="Quillon $manual Manual"
  failures_before=$failures
  source="$sources/$(echo "$manual" | tr 'A-Z ' 'a-z-').txt"
  html="$members/$title.htm"
  pdf="$members/$title.pdf"
  mapfile -t sections < <(sed -n 's/^== //p' "$source")
  mapfile -t pictures < <(sed -n 's/^ *! \([^ ]*\) .*/\1/p' "$source")
  [ "${#sections[@]}" -gt 0 ] || fail "$source has no sections"

  # ---- HTML --------------------------------------------------------------
  if [ ! -s "$html" ]; then
    fail "$html is missing"
  else
    xmllint --noout "$html" 2>"$work/err" || fail "$html is not well-formed: $(cat "$work/err")"
    xmllint --html --noout "$html" 2>"$work/err" || fail "$html does not parse as HTML: $(cat "$work/err")"
    [ -s "$work/err" ] && fail "xmllint --html complains about $html: $(cat "$work/err")"
    # Pictures may come only as data: URIs; set them aside, then nothing may
    # name a resource, and every link must lead to a section of the page.
    sed -E 's#src="data:image/png;base64,[A-Za-z0-9+/=]*"#src="DATA"#g' "$html" >"$work/page.htm"
    grep -Eio '(src|srcset|action|poster|data|background)[[:space:]]*=[[:space:]]*"[^"]*"' "$work/page.htm" |
      grep -v '^src="DATA"$' >"$work/refs" && fail "$html refers to outside resources: $(tr '\n' ' ' <"$work/refs")"
    if grep -Eino 'url[[:space:]]*\(|@import|<(link|script|iframe|frame|object|embed|base|audio|video|source)[[:space:]>/]' \
         "$work/page.htm" >"$work/refs"; then
      fail "$html refers to outside resources: $(tr '\n' ' ' <"$work/refs")"
    fi
    matching -Eo 'href="[^"]*"' "$work/page.htm" | sed 's/^href="//; s/"$//' >"$work/links"
    matching -Eo ' id="[^"]*"' "$work/page.htm" | sed 's/^ id="//; s/"$//' | sort >"$work/ids"
    while read -r link; do
      [[ "$link" == \#* ]] && grep -qxF "${link#\#}" "$work/ids" || fail "$html links outside itself: $link"
    done <"$work/links"
    [ "$(grep -c . "$work/links")" -eq "${#sections[@]}" ] || fail "$html's contents do not link every section"
    grep -qF "<title>$title</title>" "$html" || fail "$html is not titled \"$title\""
    grep -qF "<h1>$title</h1>" "$html" || fail "$html has no heading \"$title\""
    for section in "${sections[@]}"; do
      grep -qE "<h2 id=\"[^\"]+\">$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$section")</h2>" "$html" ||
        fail "$html lacks the section \"$section\""
    done
    [ "$(grep -c 'src="DATA"' "$work/page.htm")" -eq "${#pictures[@]}" ] ||
      fail "$html does not show its ${#pictures[@]} picture(s)"
    for picture in "${pictures[@]}"; do
      grep -qF "src=\"data:image/png;base64,$(base64 -w0 "$picture_dir/$picture")\"" "$html" ||
        fail "$html does not carry $picture as it was taken"
    done
  fi

  # ---- PDF ---------------------------------------------------------------
  if [ ! -s "$pdf" ]; then
    fail "$pdf is missing"
    continue
  fi
  pages=$(pdfinfo "$pdf" 2>"$work/err" | sed -n 's/^Pages: *//p')
  [ -s "$work/err" ] && fail "pdfinfo reports problems in $pdf: $(cat "$work/err")"
  [ "${pages:-0}" -ge 1 ] || { fail "$pdf has no pages"; continue; }
  [ "$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')" = "$title" ] || fail "$pdf is not titled \"$title\""

  rm -f "$work"/page-*
  pdftoppm -r 20 -gray "$pdf" "$work/page" 2>"$work/err" || fail "pdftoppm cannot render $pdf"
  [ -s "$work/err" ] && fail "pdftoppm reports problems in $pdf: $(cat "$work/err")"
  rendered=$(find "$work" -name 'page-*.pgm' | wc -l)
  [ "$rendered" -eq "$pages" ] || fail "$pdf declares $pages pages, $rendered rendered"
  for page in "$work"/page-*.pgm; do
    # A P5 image: three header lines, then one byte per pixel; 255 is white.
    ink=$(tail -n +4 "$page" | tr -d '\377' | wc -c)
    [ "$ink" -gt 0 ] || fail "$(basename "$page") of $pdf is blank"
  done
  for ((page = 1; page <= pages; page++)); do
    pdftotext -f "$page" -l "$page" "$pdf" "$work/page-$page.txt"
    grep -qF "Page $page of $pages" "$work/page-$page.txt" || fail "page $page of $pdf has no page number"
  done

  pdffonts "$pdf" | tail -n +3 >"$work/fonts"
  [ -s "$work/fonts" ] || fail "$pdf names no fonts"
  awk '$(NF-4) != "yes"' "$work/fonts" | grep . >"$work/loose" && fail "$pdf does not embed: $(cat "$work/loose")"
  grep -Eiv 'mono|courier|typewriter|fixed' "$work/fonts" | grep -q . || fail "$pdf has no proportional font"

  text=$(pdftotext -layout "$pdf" - 2>/dev/null | tr -s ' ')
  grep -qF "$title" <<<"$text" || fail "$pdf does not show its title"
  for section in "${sections[@]}"; do
    grep -qF "$section" <<<"$text" || fail "$pdf lacks the section \"$section\""
  done

  pdf_outline_and_links "$pdf" >"$work/structure" || fail "qpdf cannot read the structure of $pdf"
  matching -v '^link' "$work/structure" | cut -f2 >"$work/outline"
  printf '%s\n' "$title" "${sections[@]}" | diff - "$work/outline" >"$work/diff" ||
    fail "the outline of $pdf is not its headings: $(cat "$work/diff")"
  matching -v '^link' "$work/structure" | while IFS=$'\t' read -r page heading; do
    [ -f "$work/page-$page.txt" ] && tr -s ' \n' '  ' <"$work/page-$page.txt" | grep -qF "$heading" ||
      echo "\"$heading\" (page $page)"
  done >"$work/astray"
  [ -s "$work/astray" ] && fail "outline entries of $pdf lead to pages without their heading: $(cat "$work/astray")"

  pdfinfo -dests "$pdf" | tail -n +2 | sed -E 's/^ *([0-9]+) .*"(.*)"$/\1\t\2/' >"$work/dests"
  matching '^link' "$work/structure" | cut -f2 | sort -u >"$work/link-targets"
  [ "$(grep -c . "$work/link-targets")" -eq "${#sections[@]}" ] || fail "$pdf does not link every section"
  while read -r target; do
    page=$(awk -F'\t' -v name="$target" '$2 == name { print $1 }' "$work/dests")
    heading=$(matching -F " id=\"$target\">" "$html" | sed 's/<[^>]*>//g')
    if [ -z "$page" ]; then
      fail "a link in $pdf leads nowhere: $target"
    elif ! tr -s ' \n' '  ' <"$work/page-$page.txt" | grep -qF "$heading"; then
      fail "the link to $target in $pdf leads to page $page, which does not show \"$heading\""
    fi
  done <"$work/link-targets"

  pdfimages -list "$pdf" | tail -n +3 >"$work/images"
  [ "$(grep -c . "$work/images")" -eq "${#pictures[@]}" ] || fail "$pdf does not show its ${#pictures[@]} picture(s)"
  for picture in "${pictures[@]}"; do
    size=$(od -An -tu1 -j16 -N8 "$picture_dir/$picture" |
      awk '{ printf "%d %d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    awk -v size="$size" '($4 " " $5) == size { found = 1 } END { exit !found }' "$work/images" ||
      fail "$pdf has no picture of $picture's size ($size)"
  done

  [ "$failures" -eq "$failures_before" ] &&
    echo "$title: HTML self-contained with ${#pictures[@]} picture(s); PDF of $pages page(s) with outline, links and embedded fonts"
done

[ "$failures" -eq 0 ]
