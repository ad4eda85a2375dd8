#!/usr/bin/env bash
# proxscreen prepare against pandas on a generated long table (see
# bench/README.md): 1000 locations x 5 years x 200 genotypes, a third of the
# cells missing, about 0.7 million rows.
#
#   bench/prepare.sh [--runs N] [--locations N] [--years N] [--genotypes N]
#
# Each run times prepare (its outputs removed before, outside the timing)
# and pandas (read_csv, pivot_table of each year's genotype means,
# DataFrame.corr(min_periods=5)) one after the other; the medians give the
# ratio (the target: prepare at most 1/10 of pandas). Then prepare's r and
# sums are checked against pandas' to 1e-10 (relative), and its peak memory
# against twice the table's size plus the output triangles. Where OpenBLAS
# is installed (Debian libopenblas-dev), one year's sums of products by its
# dgemm are timed beside prepare's own comparisons of that year.
#
# Environment: BUILD (default build-bench), WORK (default $BUILD/prepare-bench).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/prepare-bench}
PY=/usr/bin/python3
RUNS=5
LOCATIONS=1000
YEARS=5
GENOTYPES=200
MIN=5

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --locations) LOCATIONS=$2; shift 2 ;;
    --years) YEARS=$2; shift 2 ;;
    --genotypes) GENOTYPES=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "prepare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

echo "== build (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON -DPROXSCREEN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target proxscreen >/dev/null
BLAS=""
if ninja -C "$BUILD" -t targets all 2>/dev/null | grep -q '^bench_blas_sums:'; then
  cmake --build "$BUILD" -j2 --target bench_blas_sums >/dev/null
  BLAS=$BUILD/bench/blas_sums
fi
PROX=$BUILD/proxscreen
mkdir -p "$WORK"
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

TABLE=$WORK/long.csv
"$PY" "$ROOT/tools/long_table.py" --locations "$LOCATIONS" --years "$YEARS" --genotypes "$GENOTYPES" \
  --missing 0.3333333 --seed 1 --out "$TABLE"
TABLE_BYTES=$(stat -c %s "$TABLE")
echo "== table: $(($(wc -l <"$TABLE") - 1)) rows, $TABLE_BYTES bytes"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/prepare.times"
: >"$WORK/pandas.times"
for ((run = 1; run <= RUNS; run++)); do
  rm -f "$WORK"/long.PRX "$WORK"/long.NAQ "$WORK"/long.names.csv
  (cd "$WORK" && /usr/bin/time -f '%e %M' -o .time "$PROX" prepare long.csv long >/dev/null)
  cat "$WORK/.time" >>"$WORK/prepare.times"
  "$PY" "$ROOT/bench/prepare_pandas.py" time "$TABLE" "$MIN" >>"$WORK/pandas.times"
done
PREP=$(cut -d' ' -f1 "$WORK/prepare.times" | median)
PANDAS=$(median <"$WORK/pandas.times")
PEAK_KIB=$(cut -d' ' -f2 "$WORK/prepare.times" | sort -g | tail -1)
echo "== time, median of $RUNS runs side by side"
echo "prepare (whole process, three files written): $PREP s"
echo "pandas (read_csv to the last corr, in the process): $PANDAS s"
awk -v a="$PREP" -v b="$PANDAS" 'BEGIN { printf "ratio prepare/pandas: %.3f (target at most 0.1)\n", a / b }'

echo "== agreement with pandas"
"$PY" "$ROOT/bench/prepare_pandas.py" check "$TABLE" "$WORK/long" "$MIN"

echo "== memory"
# The output triangles: a block's PII (8 bytes a cell) and three count
# triangles (4 bytes a cell) over the locations.
TRIANGLES=$((LOCATIONS * (LOCATIONS + 1) / 2 * 20))
awk -v peak="$PEAK_KIB" -v t="$TABLE_BYTES" -v tri="$TRIANGLES" 'BEGIN {
  limit = 2 * t + tri
  printf "peak %.1f MB; target at most %.1f MB (twice the table, %.1f MB, plus the triangles, %.1f MB): %s\n",
         peak * 1024 / 1e6, limit / 1e6, 2 * t / 1e6, tri / 1e6, peak * 1024 <= limit ? "met" : "NOT met" }'

if [ -n "$BLAS" ]; then
  echo "== OpenBLAS against prepare's own loops"
  "$BLAS" "$LOCATIONS" "$GENOTYPES"
else
  echo "== OpenBLAS not installed (Debian libopenblas-dev): its comparison left out"
fi
