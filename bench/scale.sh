#!/usr/bin/env bash
# Jobs beyond the present workspace, run with --workspace auto: time per MB
# of PRX input at 681, 1500 and 3000 locations, heavy elimination against
# none at 3000, peak memory against one year's triangles, and the tables and
# the report at 3000; see bench/README.md.
#
#   bench/scale.sh [--runs N] [--sizes "681 1500 3000"] [--per-mb-only]
#
# Environment: BUILD (build directory, default build-bench), WORK (where the
# jobs and their outputs go, default $BUILD/scale-jobs; about 6 GB), PROGRAM
# and GENERATE (a proxscreen and a generate already built, in Release: then
# nothing is built), CPU (the processor the time-per-MB runs are pinned to,
# default the last one; "none" leaves them to the scheduler).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/scale-jobs}
RUNS=3              # rounds of the time per MB, pairs of each comparison
SIZES="681 1500 3000"
YEARS=3
GENOTYPES=500       # beyond the present name workspace at every size
LARGEST=3000

ONLY=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --per-mb-only) ONLY=per-mb; shift ;;
    --sizes) SIZES=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "scale.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
LARGEST=$(echo "$SIZES" | tr ' ' '\n' | sort -n | tail -1)
CPU=${CPU:-$(($(nproc) - 1))}

if [ -n "${PROGRAM:-}" ] && [ -n "${GENERATE:-}" ]; then
  PROX=$PROGRAM
  GEN=$GENERATE
else
  echo "== build (Release) in $BUILD"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON -DPROXSCREEN_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target proxscreen generate >/dev/null
  PROX=$BUILD/proxscreen
  GEN=$BUILD/tools/generate
fi
mkdir -p "$WORK"
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }

gen() {  # name maxl years mode
  [ -s "$WORK/$1.PRX" ] || "$GEN" --maxl "$2" --years "$3" --genotypes "$GENOTYPES" --mode "$4" --out "$WORK/$1" \
    >"$WORK/$1.expected" 2>/dev/null
}

# The time-per-MB runs on one processor: on a virtual machine the processors
# may run at different speeds (here at times one and a half times apart), and
# a job of a fraction of a second runs on one of them from start to end, so
# that a size's figure would say where its runs landed.
PIN=()
if [ "$CPU" != none ] && command -v taskset >/dev/null; then PIN=(taskset -c "$CPU"); fi

# Runs proxscreen on job $1 once with the options after it, every output
# removed beforehand; prints "wall user sys maxrss_kib". PINNED=1: on the
# one processor.
run_prox() {
  local job=$1 tf=$WORK/.time pin=()
  shift
  [ "${PINNED:-0}" = 1 ] && pin=("${PIN[@]}")
  rm -f "$WORK/$job".{ELM,EMA,MAE,html} "$WORK/$job".*.csv
  (cd "$WORK" && "${pin[@]}" /usr/bin/time -f '%e %U %S %M' -o "$tf" "$PROX" -q --workspace auto "$@" "$job" \
    >/dev/null 2>"$job.stderr")
  if [ -s "$WORK/$job.stderr" ]; then echo "proxscreen wrote to stderr on $job:" >&2; head -3 "$WORK/$job.stderr" >&2; fi
  cat "$tf"
}

# The same with the three outputs sent to /dev/null (the five names typed in
# the dialogue): the program's own cost, apart from what the file system
# takes to keep a gigabyte of output.
run_null() {
  local job=$1 tf=$WORK/.time
  (cd "$WORK" && printf 'N\n%s.PRX\n%s.NAQ\n/dev/null\n/dev/null\n/dev/null\n' "$job" "$job" |
    "${PIN[@]}" /usr/bin/time -f '%e %U %S %M' -o "$tf" "$PROX" -q --workspace auto >/dev/null 2>/dev/null)
  cat "$tf"
}

# Pairs of runs after one warm-up pair, in the order A B, B A, A B, ... so
# that a machine slowing down or speeding up through the pairs weighs on both
# sides alike; prints the medians and the pairwise median ratio of wall and
# of CPU time (user + system).
pairs() {  # label jobA "optionsA" jobB "optionsB"
  local label=$1 ja=$2 oa=$3 jb=$4 ob=$5 a b k
  # shellcheck disable=SC2086
  run_prox "$ja" $oa >/dev/null; run_prox "$jb" $ob >/dev/null
  : >"$WORK/.pairs"
  for k in $(seq "$RUNS"); do
    if [ $((k % 2)) = 1 ]; then
      # shellcheck disable=SC2086
      a=$(run_prox "$ja" $oa); b=$(run_prox "$jb" $ob)
    else
      # shellcheck disable=SC2086
      b=$(run_prox "$jb" $ob); a=$(run_prox "$ja" $oa)
    fi
    echo "$a $b" >>"$WORK/.pairs"
  done
  printf '  %s\n' "$label"
  printf '    A wall %ss, cpu %ss, max RSS %s KiB; B wall %ss, cpu %ss, max RSS %s KiB\n' \
    "$(awk '{ print $1 }' "$WORK/.pairs" | median)" "$(awk '{ print $2 + $3 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $4 }' "$WORK/.pairs" | median)" "$(awk '{ print $5 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $6 + $7 }' "$WORK/.pairs" | median)" "$(awk '{ print $8 }' "$WORK/.pairs" | median)"
  printf '    A/B wall: median %s (pairs %s); cpu: median %s (pairs %s)\n' \
    "$(awk '{ print $1 / $5 }' "$WORK/.pairs" | median)" "$(awk '{ print $1 / $5 }' "$WORK/.pairs" | minmax)" \
    "$(awk '{ print ($2 + $3) / ($6 + $7) }' "$WORK/.pairs" | median)" \
    "$(awk '{ print ($2 + $3) / ($6 + $7) }' "$WORK/.pairs" | minmax)"
}

echo "== generate jobs in $WORK ($YEARS years, $GENOTYPES genotypes)"
for L in $SIZES; do gen "few$L" "$L" "$YEARS" few; done
gen "none$LARGEST" "$LARGEST" "$YEARS" none
gen "half$LARGEST" "$LARGEST" "$YEARS" half
gen "one$LARGEST" "$LARGEST" 1 few
ls -l "$WORK"/*.PRX | awk '{ printf "  %-50s %8.1f MB\n", $NF, $5 / 1e6 }'

echo "== time per MB of PRX input, mode few; flat within 25 % from the smallest to the largest"
# In rounds: each round runs every size once with its files written and once
# with its outputs sent to /dev/null, so that every size meets the machine in
# the same moods; one warm-up round first. Medians over the rounds.
echo "  pinned to: ${PIN[*]:-no processor}"
for L in $SIZES; do PINNED=1 run_prox "few$L" >/dev/null; run_null "few$L" >/dev/null; : >"$WORK/.runs$L"; : >"$WORK/.null$L"; done
for _ in $(seq "$RUNS"); do
  for L in $SIZES; do
    PINNED=1 run_prox "few$L" >>"$WORK/.runs$L"
    run_null "few$L" >>"$WORK/.null$L"
  done
done
: >"$WORK/.per_mb"
for L in $SIZES; do
  job=few$L
  mb=$(stat -c %s "$WORK/$job.PRX" | awk '{ print $1 / 1e6 }')
  wall=$(awk '{ print $1 }' "$WORK/.runs$L" | median)
  cpu=$(awk '{ print $2 + $3 }' "$WORK/.runs$L" | median)
  rss=$(awk '{ print $4 }' "$WORK/.runs$L" | median)
  out=$(cat "$WORK/$job".{ELM,EMA,MAE} | wc -c | awk '{ print $1 / 1e6 }')
  printf '  %5d locations: PRX %7.1f MB, outputs %7.1f MB; wall %6.2f s (%s), cpu %6.2f s (%s); %6.1f ms wall, %6.1f ms cpu per MB; max RSS %s KiB\n' \
    "$L" "$mb" "$out" "$wall" "$(awk '{ print $1 }' "$WORK/.runs$L" | minmax)" "$cpu" \
    "$(awk '{ print $2 + $3 }' "$WORK/.runs$L" | minmax)" \
    "$(awk -v w="$wall" -v m="$mb" 'BEGIN { print 1000 * w / m }')" "$(awk -v c="$cpu" -v m="$mb" 'BEGIN { print 1000 * c / m }')" "$rss"
  user=$(awk '{ print $2 }' "$WORK/.null$L" | median)
  null_cpu=$(awk '{ print $2 + $3 }' "$WORK/.null$L" | median)
  printf '  %5d locations, outputs to /dev/null: cpu %6.2f s (%s), user %6.2f s; %6.1f ms cpu, %6.1f ms user per MB\n' \
    "$L" "$null_cpu" "$(awk '{ print $2 + $3 }' "$WORK/.null$L" | minmax)" "$user" \
    "$(awk -v c="$null_cpu" -v m="$mb" 'BEGIN { print 1000 * c / m }')" \
    "$(awk -v c="$user" -v m="$mb" 'BEGIN { print 1000 * c / m }')"
  echo "$L $(awk -v w="$wall" -v c="$cpu" -v n="$null_cpu" -v m="$mb" 'BEGIN { print w / m, c / m, n / m }')" >>"$WORK/.per_mb"
done
awk '{ for (f = 2; f <= 4; f++) { v = $f; if (NR == 1 || v < lo[f]) lo[f] = v; if (NR == 1 || v > hi[f]) hi[f] = v } }
     END { printf "  largest / smallest time per MB: wall %.2f, cpu %.2f, cpu with outputs to /dev/null %.2f (at most 1.25)\n",
           hi[2] / lo[2], hi[3] / lo[3], hi[4] / lo[4] }' "$WORK/.per_mb"

[ "$ONLY" = per-mb ] && exit 0

echo "== half of the $LARGEST locations eliminated one by one (A) against none (B); at most 1.25"
pairs "A = half$LARGEST, B = none$LARGEST" "half$LARGEST" "" "none$LARGEST" ""

echo "== peak memory against one year's triangles (20 bytes a cell) + 32 MiB"
ntm=$((LARGEST * (LARGEST + 1) / 2))
bound=$(( (20 * ntm + 32 * 1024 * 1024) / 1024 ))
for job in "one$LARGEST" "few$LARGEST"; do
  : >"$WORK/.rss"
  for _ in 1 2 3; do run_prox "$job" | awk '{ print $4 }' >>"$WORK/.rss"; done
  printf '  %-10s max RSS median %s KiB (%s); bound %d KiB\n' "$job" "$(median <"$WORK/.rss")" "$(minmax <"$WORK/.rss")" "$bound"
done

echo "== the tables and the report at $LARGEST locations against the plain run"
pairs "A = --tables, B = plain" "few$LARGEST" "--tables" "few$LARGEST" ""
pairs "A = --report, B = plain" "few$LARGEST" "--report" "few$LARGEST" ""
run_prox "few$LARGEST" --report >/dev/null
echo "  report few$LARGEST.html: $(stat -c %s "$WORK/few$LARGEST.html") bytes"
run_prox "few$LARGEST" --tables >/dev/null
echo "  tables: $(stat -c %s "$WORK/few$LARGEST.pairs.csv") + $(stat -c %s "$WORK/few$LARGEST.locations.csv") bytes"
