#!/usr/bin/env bash
# The packer against jlha's -lh5- encoder.
#  1. Whole process, on the 30 MiB benchmark corpus and the 6.3 MB sample:
#     qarc compress (default level) on all cores and on one, qarc compress
#     --best, and jlha's library forced to -lh5- (JVM start included); time
#     and size, their ratios, and on the corpus each goal beside its figure.
#  2. A setup image: qarc mkimage of a FAT12 diskette holding text and
#     programs, on all cores and on one (its 80 tracks are packed in parallel).
#  3. In process, per file, on a mixed corpus of text, programs and a
#     diskette: bench_packer at both levels beside jlha's library (encoding
#     time only, JIT warmed by one earlier run).
#  4. Peak memory (resident) of the packing commands, beside its goal: under
#     32 MB whatever the input's size (the corpus, and a sparse host of
#     1 GiB for create).
# Figures move with the machine's load: compare ratios from one run.
# Usage: bench/packer/compare.sh [BUILD-DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
bench="$build/bench/packer/bench_packer"
engine="$build/bench/engine/bench_engine"
qarc="$build/tools/qarc/qarc"
for tool in "$bench" "$engine" "$qarc"; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing; build $build first" >&2; exit 1; }
done
jar=/usr/share/java/jlha.jar
[ -f "$jar" ] || { echo "compare.sh: $jar is missing (Debian package jlha-utils)" >&2; exit 1; }
for tool in hyperfine javac mkfs.fat mcopy /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/java"
javac -nowarn -cp "$jar" -d "$work/java" "$root/tests/packer/JlhaLh5.java"
jlha="java -cp $jar:$work/java JlhaLh5"

echo "machine: $(nproc) cores,$(uptime | sed 's/.*load/ load/')"

# 1. The corpus and the sample, as the engine's benchmark writes them.
data="$build/bench/engine/data"
"$engine" --write-data "$data" >/dev/null
mean() { grep -A3 "\"command\": \"$1\"" "$work/times.json" | sed -n 's/.*"mean": \([0-9.e+-]*\),.*/\1/p'; }
for set in corpus mixed; do
  in="$data/$set.bin"
  size=$(stat -c %s "$in")
  hyperfine -N --warmup 1 --min-runs 5 --export-json "$work/times.json" \
    -n normal "$qarc compress $in $work/normal.blk" \
    -n one "taskset -c 0 $qarc compress $in $work/one.blk" \
    -n best "$qarc compress --best $in $work/best.blk" \
    -n jlha "$jlha $in $work/jlha.lh5" >/dev/null 2>"$work/hyperfine.err" \
    || { cat "$work/hyperfine.err" >&2; exit 1; }
  cmp "$work/one.blk" "$work/normal.blk"  # the stream does not depend on the cores
  "$qarc" decode "$work/normal.blk" "$work/check" && cmp "$work/check" "$in"
  "$qarc" decode "$work/best.blk" "$work/check" && cmp "$work/check" "$in"
  # Payload bytes: the block less its 17-byte header; jlha's bare stream.
  p_normal=$(($(stat -c %s "$work/normal.blk") - 17))
  p_best=$(($(stat -c %s "$work/best.blk") - 17))
  p_jlha=$(stat -c %s "$work/jlha.lh5")
  name=$([ "$set" = corpus ] && echo "30 MiB benchmark corpus" || echo "6.3 MB sample of mixed text and binary")
  awk -v s="$size" -v tn="$(mean normal)" -v to="$(mean one)" -v tb="$(mean best)" -v tj="$(mean jlha)" \
      -v pn="$p_normal" -v pb="$p_best" -v pj="$p_jlha" -v n="$name" -v goals="$([ "$set" = corpus ] && echo 1 || echo 0)" 'BEGIN {
    printf "\n%s (%.1f MB), whole process\n", n, s / 1e6
    printf "  %-16s %8.2f s %7.2f MB/s %10d bytes %6.2f%%\n", "qarc compress", tn, s / tn / 1e6, pn, 100 * pn / s
    printf "  %-16s %8.2f s %7.2f MB/s\n", "  on one core", to, s / to / 1e6
    printf "  %-16s %8.2f s %7.2f MB/s %10d bytes %6.2f%%\n", "qarc --best", tb, s / tb / 1e6, pb, 100 * pb / s
    printf "  %-16s %8.2f s %7.2f MB/s %10d bytes %6.2f%%\n", "jlha -lh5-", tj, s / tj / 1e6, pj, 100 * pj / s
    printf "  default / jlha: time %.2f (one core %.2f), size %.4f;  --best / jlha: time %.2f, size %.4f\n", tn / tj, to / tj, pn / pj, tb / tj, pb / pj
    if (goals) {
      printf "  goal: default on one core / jlha time at most 0.50:   %.2f\n", to / tj
      printf "  goal: default on all cores / jlha time below that:    %.2f\n", tn / tj
      printf "  goal: default / jlha size at most 0.975:             %.4f\n", pn / pj
      printf "  goal: --best / default size at most 0.98:            %.4f\n", pb / pn
    }
  }'
done

# 2. A setup image.
cat /usr/share/common-licenses/* > "$work/licenses.txt"
for p in ls cmake perl; do
  f=$(command -v $p || true)
  [ -n "$f" ] && cp "$f" "$work/$p.bin"
done
mkfs.fat -C "$work/diskette.img" 1440 >/dev/null
mcopy -i "$work/diskette.img" "$work/licenses.txt" "$work/ls.bin" ::/
head -c 300000 "$work/perl.bin" > "$work/PERL.BIN" && mcopy -i "$work/diskette.img" "$work/PERL.BIN" ::/
rm -f "$work/PERL.BIN"
hyperfine -N --warmup 1 --min-runs 5 --export-json "$work/times.json" \
  -n all "$qarc mkimage $work/diskette.img $work/image" \
  -n one "taskset -c 0 $qarc mkimage $work/diskette.img $work/image" \
  -n best "$qarc mkimage --best $work/diskette.img $work/image" >/dev/null 2>"$work/hyperfine.err" \
  || { cat "$work/hyperfine.err" >&2; exit 1; }
awk -v a="$(mean all)" -v o="$(mean one)" -v b="$(mean best)" -v c="$(nproc)" 'BEGIN {
  printf "\nsetup image of a 1.44 MB diskette (qarc mkimage, 80 tracks), whole process\n"
  printf "  all %d cores %7.1f ms;  one core %7.1f ms (all / one: %.2fx faster);  --best %7.1f ms\n", c, a * 1e3, o * 1e3, o / a, b * 1e3
}'

# 3. Per file, in process.
cat "$root"/*.md "$root"/source/platform/*.h "$root"/tools/packer/*.cpp > "$work/sources.txt" 2>/dev/null || true
files=$(ls "$work"/*.txt "$work"/*.bin "$work"/*.img)
pairs=""
for f in $files; do pairs="$pairs $f $f.jlh5"; done
echo
echo "== packer (pck_compresslh5, in process, best of 3)"
"$bench" $files | tee "$work/ours.txt"
echo
echo "== jlha -lh5- (library, encoding time only, JIT warmed by one earlier run)"
$jlha $pairs > /dev/null
$jlha $pairs > "$work/jlha.txt"
printf "%-24s %10s %10s %7s %8s\n" file bytes packed ratio MB/s
set -- $files
while read -r size packed seconds; do
  name=$(basename "$1"); shift
  awk -v n="$name" -v s="$size" -v p="$packed" -v t="$seconds" \
    'BEGIN { printf "%-24s %10d %10d %6.2f%% %8.2f\n", n, s, p, 100*p/s, s/1e6/t }'
done < "$work/jlha.txt"
awk '{ s += $1; p += $2; t += $3 } END { printf "%-24s %10d %10d %6.2f%% %8.2f\n", "total", s, p, 100*p/s, s/1e6/t }' \
  "$work/jlha.txt"

# 4. Peak memory: the largest resident set of one run, in MB.
peak() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null && awk '{ printf "%.1f", $1 / 1024 }' "$work/rss"; }
truncate -s 1G "$work/host.exe"
in="$data/corpus.bin"
m_compress=$(peak "$qarc" compress "$in" "$work/normal.blk")
m_best=$(peak "$qarc" compress --best "$in" "$work/best.blk")
m_create=$(peak "$qarc" create "$work/setup.exe" --host "$work/host.exe" --crc-trailer "$in")
m_mkimage=$(peak "$qarc" mkimage "$work/diskette.img" "$work/image")
rm -f "$work/host.exe" "$work/setup.exe"
echo
echo "peak memory (goal: under 32 MB for any input)"
printf "  %-48s %6s MB\n" "qarc compress, 30 MiB corpus" "$m_compress" "qarc compress --best, 30 MiB corpus" "$m_best" \
  "qarc create, 1 GiB sparse host + 30 MiB corpus" "$m_create" "qarc mkimage, 1.44 MB diskette" "$m_mkimage"

echo "machine after: $(uptime | sed 's/.*load/load/')"
