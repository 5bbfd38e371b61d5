#!/usr/bin/env bash
# Whole-process decoding of the same -lh5- data by libarchive (bsdtar -xOf
# X.lzh), lhasa (lhasa pq X.lzh) and our qarc decode X.blk, on the 30 MiB
# benchmark corpus and on the 6.3 MB sample, all packed by jlha; prints our
# throughput as a ratio to each. For scale, the fastest DEFLATE decoder
# (libdeflate-gunzip) on the same bytes packed by gzip -6: another format, so
# only a yardstick. Each set is timed twice: as the system runs the tools, and
# with every tool held to one core (taskset -c 0), where no tool gains from a
# second thread. Then the in-process figures
# of bench_engine: the engine beside the reference decoder (its decoding
# before the fast loop), memory to memory, file to file, and track by track
# as the setup program decodes a diskette (18,432-byte tracks, memory to
# memory); and libdeflate's decoder in process on the same bytes, the
# yardstick in the same run. Every goal is printed beside its figure:
#  goal 1, in process: engine / libdeflate 0.85 or more on the corpus and
#          0.95 or more on the sample (memory to memory);
#  goal 2, whole process on one core: qarc / bsdtar throughput 2.5 or more,
#          and qarc's time at most libdeflate-gunzip's.
# Figures move with the machine's load: compare ratios from one run.
# Usage: bench/engine/compare.sh [BUILD-DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bench="$build/bench/engine/bench_engine"
qarc="$build/tools/qarc/qarc"
for tool in "$bench" "$qarc"; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing; build $build first" >&2; exit 1; }
done
for tool in bsdtar lhasa hyperfine libdeflate-gunzip gzip taskset; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 1; }
done

data="$build/bench/engine/data"
"$bench" --write-data "$data" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "machine: $(nproc) cores,$(uptime | sed 's/.*load/ load/')"
for set in corpus mixed; do
  size=$(stat -c %s "$data/$set.bin")
  # Each tool must reproduce the original before it is timed.
  bsdtar -xOf "$data/$set.lzh" | cmp - "$data/$set.bin"
  lhasa pq "$data/$set.lzh" | cmp - "$data/$set.bin"
  "$qarc" decode "$data/$set.blk" "$out/$set.out" && cmp "$out/$set.out" "$data/$set.bin"
  rm -f "$out/$set.out"
  gzip -6 -c "$data/$set.bin" >"$out/$set.gz"

  name=$([ "$set" = corpus ] && echo "30 MiB benchmark corpus" || echo "6.3 MB sample of mixed text and binary")
  for pin in "" "taskset -c 0 "; do
    # Output to a new file for each tool: the previous run's output is removed
    # before each run, untimed (freeing a file that has reached the disk costs
    # more than freeing one still in the page cache, which would favour a tool
    # that does not sync what it wrote).
    hyperfine -N --warmup 2 --min-runs 10 --export-json "$out/times.json" \
      --prepare "rm -f $out/member.bin $out/$set.out $out/$set" \
      -n bsdtar "${pin}bsdtar -xf $data/$set.lzh -C $out" \
      -n lhasa "${pin}lhasa xqfw=$out $data/$set.lzh" \
      -n qarc "${pin}$qarc decode $data/$set.blk $out/$set.out" \
      -n libdeflate "${pin}libdeflate-gunzip -k -f $out/$set.gz" >/dev/null 2>"$out/hyperfine.err" \
      || { cat "$out/hyperfine.err" >&2; exit 1; }
    rm -rf "${out:?}"/*.out "$out"/member.bin "$out/$set"

    # Mean seconds per tool, from hyperfine's JSON.
    mean() { grep -A3 "\"command\": \"$1\"" "$out/times.json" | sed -n 's/.*"mean": \([0-9.e+-]*\),.*/\1/p'; }
    t_bsdtar=$(mean bsdtar); t_lhasa=$(mean lhasa); t_qarc=$(mean qarc); t_deflate=$(mean libdeflate)
    awk -v s="$size" -v b="$t_bsdtar" -v l="$t_lhasa" -v q="$t_qarc" -v d="$t_deflate" -v n="$name" \
        -v pinned="$([ -n "$pin" ] && echo 1 || echo 0)" 'BEGIN {
      printf "\n%s (%.1f MB), -lh5- by jlha, whole process, output to a file, %s\n", n, s / 1e6,
             pinned ? "every tool on one core (taskset -c 0)" : "as the system runs it"
      printf "  %-8s %8.1f ms %8.1f MB/s\n", "bsdtar", b * 1e3, s / b / 1e6
      printf "  %-8s %8.1f ms %8.1f MB/s\n", "lhasa", l * 1e3, s / l / 1e6
      printf "  %-8s %8.1f ms %8.1f MB/s\n", "qarc", q * 1e3, s / q / 1e6
      if (pinned) {
        printf "  qarc / bsdtar throughput: %.2f   goal 2: 2.50 or more, %s\n", b / q, (b / q >= 2.5 ? "met" : "NOT met")
      } else {
        printf "  qarc / bsdtar throughput: %.2f\n", b / q
      }
      printf "  qarc / lhasa throughput:  %.2f\n", l / q
      printf "  yardstick: libdeflate-gunzip on gzip -6 of the same bytes %8.1f ms %8.1f MB/s\n", d * 1e3, s / d / 1e6
      if (pinned) {
        printf "  qarc time / libdeflate-gunzip time: %.2f   goal 2: 1.00 or less, %s\n", q / d, (q <= d ? "met" : "NOT met")
      } else {
        printf "  qarc time / libdeflate-gunzip time: %.2f\n", q / d
      }
    }'
  done
  rm -f "$out/$set.gz"
done

echo
echo "in process (bench_engine, median of 5 interleaved runs, MB/s of output)"
# CSV keeps the figures unabbreviated; the MB/s counter is the 11th column.
"$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_warmup_time=0.2 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); split($1, p, "/");
                              print p[1], p[2] "/" p[3], $11 }' |
  awk 'BEGIN { n = split("corpus/memory corpus/file sample/memory sample/file tracks/memory", order, " ") }
       { v[$1 " " $2] = $3 }
       END { for (i = 1; i <= n; ++i) { k = order[i]
               printf "  %-15s engine %8.1f  reference %8.1f  engine / reference %.2f\n",
                      k, v["engine " k], v["reference " k], v["engine " k] / v["reference " k] }
             print "  yardstick, libdeflate in process on its own gzip level 6 of the same bytes:"
             goal["corpus/memory"] = 0.85; goal["sample/memory"] = 0.95
             for (i = 1; i <= n; ++i) { k = order[i]
               if (("libdeflate " k) in v) {
                 r = v["engine " k] / v["libdeflate " k]
                 printf "  %-15s libdeflate %8.1f  engine / libdeflate %.2f", k, v["libdeflate " k], r
                 if (k in goal) printf "   goal 1: %.2f or more, %s", goal[k], (r >= goal[k] ? "met" : "NOT met")
                 printf "\n" } } }'
echo "  (tracks: 80 tracks of 18,432 bytes decoded one by one, memory to memory)"
echo "machine after: $(uptime | sed 's/.*load/load/')"
