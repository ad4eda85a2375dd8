#!/usr/bin/env bash
# What --report costs on the 681-location, 10-year job of the benchmarks
# (generate --mode few, 100 genotypes, as run.sh makes it): whole runs as a
# user runs them, the plain run and the run with --report taking turns
# (A B, then B A, after one warm-up pair), pinned to two processors, every
# output removed before each run outside the timing. Prints the medians of
# wall time, processor time and peak memory of each, the pairwise ratios
# (median and range), and the report's size; see bench/README.md.
#
#   bench/report_cost.sh [--runs N] [--cpus 2,3]
#
# Environment: BUILD (build directory, default build-bench), WORK (where the
# job and its outputs go, default $BUILD/report-jobs), PROGRAM and GENERATE
# (a proxscreen and a generate already built, in Release: then nothing is
# built).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/report-jobs}
RUNS=9
CPUS=2,3

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --cpus) CPUS=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "report_cost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ -n "${PROGRAM:-}" ] && [ -n "${GENERATE:-}" ]; then
  PROX=$(realpath "$PROGRAM")
  GEN=$(realpath "$GENERATE")
else
  echo "== build (Release) in $BUILD"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON -DPROXSCREEN_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target proxscreen generate >/dev/null
  PROX=$BUILD/proxscreen
  GEN=$BUILD/tools/generate
fi
PIN=()
if command -v taskset >/dev/null; then PIN=(taskset -c "$CPUS"); fi
mkdir -p "$WORK"
echo "== machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); pinned to: ${PIN[*]:-no processor}"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s to %s", lo, hi }'; }

[ -s "$WORK/job.PRX" ] || "$GEN" --maxl 681 --years 10 --genotypes 100 --mode few --out "$WORK/job" >/dev/null

# One run with the options given; prints "wall user sys maxrss_kib".
run() {
  rm -f "$WORK"/job.ELM "$WORK"/job.EMA "$WORK"/job.MAE "$WORK"/job.html
  (cd "$WORK" && "${PIN[@]}" /usr/bin/time -f '%e %U %S %M' -o "$WORK/.time" "$PROX" -q "$@" job >/dev/null 2>"$WORK/.stderr")
  if [ -s "$WORK/.stderr" ]; then echo "proxscreen wrote to standard error:" >&2; head -3 "$WORK/.stderr" >&2; fi
  cat "$WORK/.time"
}

run >/dev/null; run --report >/dev/null
: >"$WORK/.pairs"
for k in $(seq "$RUNS"); do
  if [ $((k % 2)) = 1 ]; then a=$(run); b=$(run --report); else b=$(run --report); a=$(run); fi
  echo "$a $b" >>"$WORK/.pairs"
done
field() { awk "{ print $1 }" "$WORK/.pairs"; }
printf '  plain:    wall %s s, cpu %s s, peak RSS %s KiB\n' "$(field '$1' | median)" "$(field '$2 + $3' | median)" \
  "$(field '$4' | median)"
printf '  --report: wall %s s, cpu %s s, peak RSS %s KiB\n' "$(field '$5' | median)" "$(field '$6 + $7' | median)" \
  "$(field '$8' | median)"
printf '  --report / plain: wall median %s (%s), cpu median %s (%s); %d pairs\n' \
  "$(field '$5 / $1' | median)" "$(field '$5 / $1' | minmax)" \
  "$(field '($6 + $7) / ($2 + $3)' | median)" "$(field '($6 + $7) / ($2 + $3)' | minmax)" "$RUNS"
run --report >/dev/null
echo "  job.html: $(stat -c %s "$WORK/job.html") bytes"
