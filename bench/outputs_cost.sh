#!/usr/bin/env bash
# What the added outputs cost: the plain run, --tables and --report of the
# 681-location, 10-year job and the 3000-location, 3-year job (generate
# --mode few, 100 genotypes; the larger with --workspace auto), whole runs as
# a user runs them, every output removed before a run. Each round runs every
# kind once, in an order that turns from round to round (so that a machine
# speeding up or slowing down weighs on all of them); the figures are the
# medians of the ratios within a round, with their range. With BASELINE
# (another proxscreen, e.g. the build before a change) its three runs join
# each round, and its plain run is also put against this build's. See
# bench/README.md.
#
#   bench/outputs_cost.sh [--runs N] [--sizes "681 3000"] [--kinds "tables report"]
#
# Environment: PROGRAM and GENERATE (a Release proxscreen and generate),
# BASELINE (optional), WORK (where the jobs go, default /tmp/outputs-cost;
# about 3 GB at 3000 locations), CPUS (processors to pin every run to, e.g.
# 2,3 for two; unpinned when empty, the default).
set -euo pipefail

RUNS=5
SIZES="681 3000"
KINDS="tables report"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --sizes) SIZES=$2; shift 2 ;;
    --kinds) KINDS=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) echo "outputs_cost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
: "${PROGRAM:?PROGRAM must name a Release proxscreen}"
: "${GENERATE:?GENERATE must name the job generator}"
WORK=${WORK:-/tmp/outputs-cost}
CPUS=${CPUS:-}
PIN=()
if [ -n "$CPUS" ]; then PIN=(taskset -c "$CPUS"); fi
mkdir -p "$WORK"
echo "== machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs ${CPUS:+pinned to $CPUS}${CPUS:-unpinned}"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) printf "%.3g\n", v[(NR + 1) / 2]; else printf "%.3g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3g to %.3g", lo, hi }'; }
ratios() { awk -v a="$1" -v b="$2" '$1 == a { x[$2] = $3 } $1 == b { y[$2] = $3 } END { for (k in x) if (k in y && y[k] > 0) print x[k] / y[k] }' "$3"; }

# Runs program $1 on job $2 with the options after them; prints "wall cpu maxrss_kib".
run_once() {
  local prog=$1 job=$2 tf=$WORK/.time
  shift 2
  rm -f "$WORK/$job".{ELM,EMA,MAE,html} "$WORK/$job".*.csv
  (cd "$WORK" && "${PIN[@]}" /usr/bin/time -f '%e %U %S %M' -o "$tf" "$prog" -q "$@" "$job" \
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
  # Each run is "side kind": side "this" or "base", kind plain or an option.
  runs=()
  for side in this ${BASELINE:+base}; do
    for kind in plain $KINDS; do runs+=("$side $kind"); done
  done
  run_once "$PROGRAM" "$job" "${extra[@]}" --tables --report >/dev/null  # the page cache warm
  : >"$WORK/.wall"
  : >"$WORK/.cpu"
  : >"$WORK/.rss"
  for k in $(seq "$RUNS"); do
    n=${#runs[@]}
    line="  round $k:"
    for i in $(seq 0 $((n - 1))); do
      read -r side kind <<<"${runs[$(((i + k) % n))]}"
      prog=$PROGRAM
      [ "$side" = base ] && prog=$BASELINE
      opts=()
      [ "$kind" = plain ] || opts=("--$kind")
      read -r w c m < <(run_once "$prog" "$job" "${extra[@]}" "${opts[@]}")
      echo "$side-$kind $k $w" >>"$WORK/.wall"
      echo "$side-$kind $k $c" >>"$WORK/.cpu"
      echo "$side-$kind $k $m" >>"$WORK/.rss"
      line+=" $side $kind ${w}s"
    done
    echo "$line"
  done
  echo "== $maxl locations x $years years, $RUNS rounds (medians, the range of the rounds in brackets)"
  for side in this ${BASELINE:+base}; do
    for kind in plain $KINDS; do
      printf '   %-4s %-7s wall %s s, cpu %s s, peak RSS %s KiB\n' "$side" "$kind" \
        "$(awk -v r="$side-$kind" '$1 == r { print $3 }' "$WORK/.wall" | median)" \
        "$(awk -v r="$side-$kind" '$1 == r { print $3 }' "$WORK/.cpu" | median)" \
        "$(awk -v r="$side-$kind" '$1 == r { print $3 }' "$WORK/.rss" | median)"
    done
  done
  for side in this ${BASELINE:+base}; do
    for kind in $KINDS; do
      printf '   %-4s --%s / plain: wall %s (%s), cpu %s (%s)\n' "$side" "$kind" \
        "$(ratios "$side-$kind" "$side-plain" "$WORK/.wall" | median)" \
        "$(ratios "$side-$kind" "$side-plain" "$WORK/.wall" | minmax)" \
        "$(ratios "$side-$kind" "$side-plain" "$WORK/.cpu" | median)" \
        "$(ratios "$side-$kind" "$side-plain" "$WORK/.cpu" | minmax)"
    done
  done
  if [ -n "${BASELINE:-}" ]; then
    for kind in plain $KINDS; do
      printf '   this / base, %-7s wall %s (%s), cpu %s (%s)\n' "$kind" \
        "$(ratios "this-$kind" "base-$kind" "$WORK/.wall" | median)" \
        "$(ratios "this-$kind" "base-$kind" "$WORK/.wall" | minmax)" \
        "$(ratios "this-$kind" "base-$kind" "$WORK/.cpu" | median)" \
        "$(ratios "this-$kind" "base-$kind" "$WORK/.cpu" | minmax)"
    done
  fi
  run_once "$PROGRAM" "$job" "${extra[@]}" --tables --report >/dev/null
  ls -l "$WORK/$job".*.csv | awk '{ s += $5 } END { printf "   the tables: %d files, %.0f bytes\n", NR, s }'
  ls -l "$WORK/$job".html | awk '{ printf "   the report: %.0f bytes\n", $5 }'
done
