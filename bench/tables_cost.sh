#!/usr/bin/env bash
# The cost of --tables (version 3: the evidence of each pair, the similar
# pairs, the drop order) against the plain run of the same build, in one run
# of the script: the 681-location, 10-year job and the 3000-location, 3-year
# job (with --workspace auto), each run pinned to two processors and the
# runs taken in turns (plain, tables, plain, tables, ...; a baseline's
# --tables between them when given), every output removed before a run;
# medians of the pairwise ratios. See bench/README.md.
#
#   bench/tables_cost.sh [--runs N] [--sizes "681 3000"]
#
# Environment: PROGRAM and GENERATE (a Release proxscreen and generate),
# BASELINE (another proxscreen, whose --tables runs are timed in the same
# rounds, e.g. the build before a change), WORK (where the jobs go, default
# /tmp/tables-cost; about 2 GB at 3000 locations), CPUS (the processors,
# default 2,3).
set -euo pipefail

RUNS=5
SIZES="681 3000"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --sizes) SIZES=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "tables_cost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
: "${PROGRAM:?PROGRAM must name a Release proxscreen}"
: "${GENERATE:?GENERATE must name the job generator}"
WORK=${WORK:-/tmp/tables-cost}
CPUS=${CPUS:-2,3}
mkdir -p "$WORK"
echo "== machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs pinned to $CPUS"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }

# Runs PROGRAM ($1) on job $2 with the options after them; prints "wall cpu maxrss_kib".
run_once() {
  local prog=$1 job=$2 tf=$WORK/.time
  shift 2
  rm -f "$WORK/$job".{ELM,EMA,MAE} "$WORK/$job".*.csv
  (cd "$WORK" && taskset -c "$CPUS" /usr/bin/time -f '%e %U %S %M' -o "$tf" "$prog" -q "$@" "$job" \
    >/dev/null 2>"$job.stderr")
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$tf"
}

for maxl in $SIZES; do
  case $maxl in
    3000) years=3; extra=(--workspace auto) ;;
    *) years=10; extra=() ;;
  esac
  job=g$maxl
  [ -s "$WORK/$job.PRX" ] || "$GENERATE" --maxl "$maxl" --years "$years" --genotypes 100 --mode few \
    --out "$WORK/$job" >/dev/null 2>&1
  run_once "$PROGRAM" "$job" "${extra[@]}" --tables >/dev/null  # the page cache warm
  : >"$WORK/.pairs"
  for k in $(seq "$RUNS"); do
    read -r pw pc pm < <(run_once "$PROGRAM" "$job" "${extra[@]}")
    bw=0
    if [ -n "${BASELINE:-}" ]; then read -r bw _ _ < <(run_once "$BASELINE" "$job" "${extra[@]}" --tables); fi
    read -r tw tc tm < <(run_once "$PROGRAM" "$job" "${extra[@]}" --tables)
    echo "$pw $pc $pm $tw $tc $tm $bw" >>"$WORK/.pairs"
    echo "  round $k: plain $pw s (cpu $pc), --tables $tw s (cpu $tc, $tm KiB)${BASELINE:+, baseline --tables $bw s}"
  done
  wall=$(awk '{ print $4 / $1 }' "$WORK/.pairs")
  cpu=$(awk '{ print $5 / $2 }' "$WORK/.pairs")
  echo "== $maxl locations x $years years: --tables / plain, wall $(echo "$wall" | median)" \
    "($(echo "$wall" | minmax)), cpu $(echo "$cpu" | median) ($(echo "$cpu" | minmax));" \
    "plain $(awk '{ print $1 }' "$WORK/.pairs" | median) s, --tables $(awk '{ print $4 }' "$WORK/.pairs" | median) s;" \
    "peak RSS plain $(awk '{ print $3 }' "$WORK/.pairs" | median) KiB, --tables $(awk '{ print $6 }' "$WORK/.pairs" | median) KiB"
  if [ -n "${BASELINE:-}" ]; then
    echo "   baseline --tables / plain, wall $(awk '{ print $7 / $1 }' "$WORK/.pairs" | median)"
  fi
  ls -l "$WORK/$job".*.csv 2>/dev/null | awk '{ s += $5 } END { printf "   tables %d files, %.0f bytes\n", NR, s }'
done
