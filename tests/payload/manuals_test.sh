#!/usr/bin/env bash
# Checks the four manuals of the payload: each HTML page is well-formed and
# self-contained, each PDF renders page by page without errors, and both carry
# the title and every section heading of their source.
#   manuals_test.sh MEMBER_DIR SOURCE_DIR
set -euo pipefail
members=$1
sources=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in xmllint pdfinfo pdftoppm pdftotext; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is not installed (Debian packages libxml2-utils, poppler-utils)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for manual in "Getting Started" "Advanced"; do
  title="Quillon $manual Manual"
  failures_before=$failures
  source="$sources/$(echo "$manual" | tr 'A-Z ' 'a-z-').txt"
  html="$members/$title.htm"
  pdf="$members/$title.pdf"
  mapfile -t sections < <(sed -n 's/^== //p' "$source")
  [ "${#sections[@]}" -gt 0 ] || fail "$source has no sections"

  # HTML: parses as XML and as HTML, names nothing outside itself.
  if [ ! -s "$html" ]; then
    fail "$html is missing"
  else
    xmllint --noout "$html" 2>"$work/err" || fail "$html is not well-formed: $(cat "$work/err")"
    xmllint --html --noout "$html" 2>"$work/err" || fail "$html does not parse as HTML: $(cat "$work/err")"
    if grep -Eino '(src|href|srcset|action|poster|data|background)[[:space:]]*=|url[[:space:]]*\(|@import|<(link|script|iframe|frame|object|embed|img|base|audio|video|source)[[:space:]>/]' "$html" >"$work/refs"; then
      fail "$html refers to outside resources: $(tr '\n' ' ' <"$work/refs")"
    fi
    grep -qF "<title>$title</title>" "$html" || fail "$html is not titled \"$title\""
    grep -qF "<h1>$title</h1>" "$html" || fail "$html has no heading \"$title\""
    for section in "${sections[@]}"; do
      grep -qF "<h2>$section</h2>" "$html" || fail "$html lacks the section \"$section\""
    done
  fi

  # PDF: as many rendered pages as the document declares, each with ink on it.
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
  text=$(pdftotext -layout "$pdf" - 2>/dev/null | tr -s ' ')
  grep -qF "$title" <<<"$text" || fail "$pdf does not show its title"
  for section in "${sections[@]}"; do
    grep -qF "$section" <<<"$text" || fail "$pdf lacks the section \"$section\""
  done
  [ "$failures" -eq "$failures_before" ] && echo "$title: HTML self-contained, PDF of $pages page(s) rendered"
done

[ "$failures" -eq 0 ]
