#!/usr/bin/env bash
# Times whole-process decoding of the same several-MB -lh5- data:
# libarchive (bsdtar -xOf X.lzh), lhasa (lhasa pq X.lzh) and our
# qarc decode X.blk, and prints our throughput as a ratio to each.
# Usage: bench/engine/compare.sh [BUILD-DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bench="$build/bench/engine/bench_engine"
qarc="$build/tools/qarc/qarc"
for tool in "$bench" "$qarc"; do
  [ -x "$tool" ] || { echo "compare.sh: $tool is missing; build $build first" >&2; exit 1; }
done
for tool in bsdtar lhasa hyperfine; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is not installed" >&2; exit 1; }
done

data="$build/bench/engine/data"
"$bench" --write-data "$data" >/dev/null
size=$(stat -c %s "$data/mixed.bin")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Each tool must reproduce the original before it is timed.
bsdtar -xOf "$data/mixed.lzh" | cmp - "$data/mixed.bin"
lhasa pq "$data/mixed.lzh" | cmp - "$data/mixed.bin"
"$qarc" decode "$data/mixed.blk" "$out/mixed.out" && cmp "$out/mixed.out" "$data/mixed.bin"

hyperfine -N --warmup 3 --min-runs 20 --export-json "$out/times.json" \
  -n bsdtar "bsdtar -xOf $data/mixed.lzh" \
  -n lhasa "lhasa pq $data/mixed.lzh" \
  -n qarc "$qarc decode $data/mixed.blk /dev/null" >/dev/null 2>"$out/hyperfine.err" \
  || { cat "$out/hyperfine.err" >&2; exit 1; }

# Mean seconds per tool, from hyperfine's JSON.
mean() { grep -A3 "\"command\": \"$1\"" "$out/times.json" | sed -n 's/.*"mean": \([0-9.e+-]*\),.*/\1/p'; }
t_bsdtar=$(mean bsdtar); t_lhasa=$(mean lhasa); t_qarc=$(mean qarc)
awk -v s="$size" -v b="$t_bsdtar" -v l="$t_lhasa" -v q="$t_qarc" 'BEGIN {
  printf "data: %.1f MB of mixed text and binary, -lh5- by jlha\n", s / 1e6
  printf "%-8s %8.1f ms %8.1f MB/s\n", "bsdtar", b * 1e3, s / b / 1e6
  printf "%-8s %8.1f ms %8.1f MB/s\n", "lhasa", l * 1e3, s / l / 1e6
  printf "%-8s %8.1f ms %8.1f MB/s\n", "qarc", q * 1e3, s / q / 1e6
  printf "qarc / bsdtar throughput: %.2f\n", b / q
  printf "qarc / lhasa throughput:  %.2f\n", l / q
}'
