#!/usr/bin/env bash
# Measures this tree against another revision of the program in one run, so
# that both meet the same machine load: builds both in Release, runs the
# micro-benchmarks of the per-value paths (free-form reading, E16.8, the EMA
# rows, the CSV tables) and of a whole year's pipeline alternately, then
# whole runs of a generated job with --tables --report pairwise. Prints each
# figure's ratio this/other: below 1 is faster.
#
#   bench/against.sh REV [--runs N] [--years N]
#
# Environment: BUILD (default build-against), where both builds, the job and
# its outputs go.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-against}
[ $# -ge 1 ] || { sed -n '2,12p' "$0"; exit 2; }
REV=$1
shift
RUNS=5
YEARS=3
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --years) YEARS=$2; shift 2 ;;
    *) echo "against.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

mkdir -p "$BUILD"
echo "== build this tree and $REV ($(git -C "$ROOT" rev-parse --short "$REV")) in Release"
rm -rf "$BUILD/other-src"
mkdir -p "$BUILD/other-src"
git -C "$ROOT" archive "$REV" | tar -x -C "$BUILD/other-src"
for side in this other; do
  src=$ROOT
  [ $side = other ] && src=$BUILD/other-src
  cmake -S "$src" -B "$BUILD/$side" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON -DPROXSCREEN_TESTS=OFF >/dev/null
  cmake --build "$BUILD/$side" -j2 --target proxscreen generate bench_micro >/dev/null
done
echo "== machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== micro-benchmarks: cpu time per iteration (ns), medians of $RUNS alternating runs"
filter='BM_ReadReals|BM_ReadInts|BM_FormatExp|BM_EmaRows|BM_TablesYear|BM_WriteRealRow|BM_Year/1'
: >"$BUILD/micro.csv"
for _ in $(seq "$RUNS"); do
  for side in this other; do
    "$BUILD/$side/bench/micro_bench" --benchmark_filter="$filter" --benchmark_min_time=0.2 --benchmark_color=false 2>/dev/null |
      awk -v side=$side '$1 ~ /^BM_/ { m = $5 == "ns" ? 1 : $5 == "us" ? 1e3 : $5 == "ms" ? 1e6 : 1e9; print side, $1, $4 * m }' >>"$BUILD/micro.csv"
  done
done
for name in $(awk '{ print $2 }' "$BUILD/micro.csv" | sort -u); do
  t=$(awk -v n="$name" '$1 == "this" && $2 == n { print $3 }' "$BUILD/micro.csv" | median)
  o=$(awk -v n="$name" '$1 == "other" && $2 == n { print $3 }' "$BUILD/micro.csv" | median)
  awk -v n="$name" -v t="$t" -v o="$o" 'BEGIN { printf "  %-18s this %10.4g  other %10.4g  ratio %.3f\n", n, t, o, t / o }'
done

echo "== whole runs: 681 locations, $YEARS years, --tables --report, $RUNS pairs"
work=$BUILD/job
mkdir -p "$work"
"$BUILD/this/tools/generate" --maxl 681 --years "$YEARS" --genotypes 100 --mode few --out "$work/job" >/dev/null
run() {  # side: prints the wall and cpu seconds of one run
  rm -f "$work"/job.ELM "$work"/job.EMA "$work"/job.MAE "$work"/job.*.csv "$work"/job.html
  (cd "$work" && /usr/bin/time -f '%e %U %S' -o "$work/.time" "$BUILD/$1/proxscreen" -q --tables --report job 2>/dev/null) ||
    { echo "against.sh: the $1 build's run of the job failed" >&2; exit 1; }
  cat "$work/.time"
}
run this >/dev/null
run other >/dev/null
: >"$BUILD/whole.txt"
for _ in $(seq "$RUNS"); do echo "$(run this) $(run other)" >>"$BUILD/whole.txt"; done
awk '{ print $1 / $4 }' "$BUILD/whole.txt" | median | awk '{ printf "  wall ratio this/other: median %.3f\n", $1 }'
awk '{ print ($2 + $3) / ($5 + $6) }' "$BUILD/whole.txt" | median | awk '{ printf "  cpu ratio this/other: median %.3f\n", $1 }'
