#!/usr/bin/env bash
# setup.exe's import table against the table of functions it may import
# (permitted_imports.tsv): every imported function must be listed as "import"
# or "stub" under its library, so that the program starts on Windows 98 SE;
# a function listed as "lookup" must not be imported at all, and its name
# must be in the program for the run-time lookup. The program also stays
# under 1 MiB.
#   import_table_test.sh OBJDUMP SETUP_EXE TABLE
set -euo pipefail
objdump=$1
exe=$2
table=$3

imports=$("$objdump" -p "$exe" | awk '
  /^\tDLL Name:/ { dll = tolower($3); next }
  /^\t[0-9a-f]+\t/ { n = split($0, f, " "); print dll "\t" f[n] }')
[ -n "$imports" ] || { echo "no import table read from $exe" >&2; exit 1; }

allowed=$(awk -F'\t' '!/^#/ && NR > 1 && ($4 == "import" || $4 == "stub") { print tolower($1) "\t" $2 }' "$table")
looked_up=$(awk -F'\t' '!/^#/ && $4 == "lookup" { print tolower($1) "\t" $2 }' "$table")

status=0
while IFS=$'\t' read -r dll function; do
  if ! grep -qxF "$dll"$'\t'"$function" <<<"$allowed"; then
    if grep -qxF "$dll"$'\t'"$function" <<<"$looked_up"; then
      echo "$dll $function is imported, but must be looked up at run time (Windows 98 lacks it)" >&2
    else
      echo "$dll $function is imported, but is not in $(basename "$table")" >&2
    fi
    status=1
  fi
done <<<"$imports"
while IFS=$'\t' read -r dll function; do
  [ -n "$function" ] || continue
  if ! grep -qaF "$function" "$exe"; then
    echo "$function is listed as looked up at run time, but setup.exe never names it" >&2
    status=1
  fi
done <<<"$looked_up"
# A download for slow lines and old machines: the program with its payload
# stays under 1 MiB (a stray C++ facility such as <regex> doubles it).
size=$(stat -c %s "$exe")
if [ "$size" -ge 1048576 ]; then
  echo "setup.exe is $size bytes, not under 1 MiB" >&2
  status=1
fi
count=$(wc -l <<<"$imports")
[ "$status" -eq 0 ] && echo "setup.exe imports $count functions, all permitted on Windows 98 SE"
exit "$status"
