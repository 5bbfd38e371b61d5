#!/bin/sh
# Compression ratio and MB/s of the packer against jlha's -lh5- encoder on the
# same corpus: text, programs from /usr/bin and a FAT12 diskette image.
# Usage: bench/packer/compare.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
bench="$build/bench/packer/bench_packer"
[ -x "$bench" ] || { echo "compare.sh: $bench is missing; build the bench_packer target first" >&2; exit 1; }
jar=/usr/share/java/jlha.jar
[ -f "$jar" ] || { echo "compare.sh: $jar is missing (Debian package jlha-utils)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Corpus.
cat /usr/share/common-licenses/* > "$work/licenses.txt"
cat "$root"/*.md "$root"/source/platform/*.h "$root"/tools/packer/*.cpp > "$work/sources.txt" 2>/dev/null || true
for p in ls cmake perl; do
  f=$(command -v $p || true)
  [ -n "$f" ] && cp "$f" "$work/$p.bin"
done
mkfs.fat -C "$work/diskette.img" 1440 >/dev/null
mcopy -i "$work/diskette.img" "$work/licenses.txt" "$work/ls.bin" ::/
head -c 300000 "$work/perl.bin" > "$work/PERL.BIN" && mcopy -i "$work/diskette.img" "$work/PERL.BIN" ::/
rm -f "$work/PERL.BIN"
files=$(ls "$work"/*.txt "$work"/*.bin "$work"/*.img)

# jlha's encoder through its library, forced to -lh5- (its command line may
# store small or incompressible files as -lh0-).
mkdir "$work/java"
javac -nowarn -cp "$jar" -d "$work/java" "$root/tests/packer/JlhaLh5.java"
pairs=""
for f in $files; do pairs="$pairs $f $f.jlh5"; done

echo "== packer (pck_compresslh5, best of 3)"
"$bench" $files | tee "$work/ours.txt"
echo
echo "== jlha -lh5- (library, encoding time only, JIT warmed by one earlier run)"
java -cp "$jar:$work/java" JlhaLh5 $pairs > /dev/null
java -cp "$jar:$work/java" JlhaLh5 $pairs > "$work/jlha.txt"
printf "%-28s %10s %10s %7s %8s\n" file bytes packed ratio MB/s
set -- $files
total=0; totalpacked=0; totalseconds=0
while read -r size packed seconds; do
  name=$(basename "$1"); shift
  awk -v n="$name" -v s="$size" -v p="$packed" -v t="$seconds" \
    'BEGIN { printf "%-28s %10d %10d %6.2f%% %8.2f\n", n, s, p, 100*p/s, s/1e6/t }'
done < "$work/jlha.txt"
awk '{ s += $1; p += $2; t += $3 } END { printf "%-28s %10d %10d %6.2f%% %8.2f\n", "total", s, p, 100*p/s, s/1e6/t }' \
  "$work/jlha.txt"
echo
echo "== side by side (bytes)"
printf "%-28s %10s %10s %8s\n" file packer jlha diff
set -- $files
i=0
tail -n +2 "$work/ours.txt" | head -n -1 | while read -r name size ours rest; do
  i=$((i + 1))
  theirs=$(sed -n "${i}p" "$work/jlha.txt" | awk '{ print $2 }')
  awk -v n="$name" -v a="$ours" -v b="$theirs" 'BEGIN { printf "%-28s %10d %10d %+7.2f%%\n", n, a, b, 100*(a-b)/b }'
done
