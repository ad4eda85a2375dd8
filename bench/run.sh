#!/usr/bin/env bash
# Builds proxscreen and the benchmarks in Release, generates the jobs and
# measures the three performance targets; see bench/README.md.
#
#   bench/run.sh [--runs N] [--years N] [--elim-years N] [--no-micro]
#
# Environment: BUILD (build directory, default build-bench), WORK (where the
# jobs and their outputs go, default $BUILD/bench-jobs; a few hundred MB).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-jobs}
RUNS=5          # pairs for each comparison
YEARS=10        # years of the job for the floor comparison
ELIM_YEARS=2    # years of the jobs for the elimination comparison
MICRO=1
MAXL=681
GENOTYPES=100   # the same for every job; 681 locations leave room for 137 - years

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --years) YEARS=$2; shift 2 ;;
    --elim-years) ELIM_YEARS=$2; shift 2 ;;
    --no-micro) MICRO=0; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

echo "== build (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON -DPROXSCREEN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target proxscreen generate bench_floor bench_micro >/dev/null
PROX=$BUILD/proxscreen
GEN=$BUILD/tools/generate
FLOOR=$BUILD/bench/floor
MICROBIN=$BUILD/bench/micro_bench
mkdir -p "$WORK"

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"

# ---------------------------------------------------------------- helpers
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minmax() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }

gen() {  # name years mode
  "$GEN" --maxl "$MAXL" --years "$2" --genotypes "$GENOTYPES" --mode "$3" --out "$WORK/$1" >"$WORK/$1.expected"
  printf 'Y\n%s\n' "$1" >"$WORK/$1.answers"
}

# Runs proxscreen on job $1 once; prints "wall user sys maxrss_kib".
run_prox() {
  local job=$1 tf=$WORK/.time
  rm -f "$WORK/$job.ELM" "$WORK/$job.EMA" "$WORK/$job.MAE"
  (cd "$WORK" && /usr/bin/time -f '%e %U %S %M' -o "$tf" "$PROX" <"$job.answers" >/dev/null 2>"$job.stderr")
  if [ -s "$WORK/$job.stderr" ]; then echo "proxscreen wrote to stderr on $job:" >&2; head -3 "$WORK/$job.stderr" >&2; fi
  cat "$tf"
}

# Runs the floor on job $1 once (its counts in $WORK/$1.counts); same output.
run_floor() {
  local job=$1 tf=$WORK/.time
  rm -f "$WORK/$job.floor".*
  # shellcheck disable=SC2046
  (cd "$WORK" && /usr/bin/time -f '%e %U %S %M' -o "$tf" "$FLOOR" run "$job.PRX" "$job.floor" $(cat "$job.counts") >/dev/null)
  cat "$tf"
}

# The ELM listing, per year: locations without comparisons, eliminated, present.
elm_counts() {
  awk '{ sub(/\r$/, "") }
    /^   For year / { year = substr($0, 13) }
    /^ Locations eliminated because they have no comparisions$/ { sec = "none"; skip = 1; next }
    /^ Locations eliminated because they have empty cells$/ { sec = "elim"; skip = 1; next }
    /^ Locations present and their marginal frequencies$/ { sec = "present"; skip = 1; next }
    /^ (Recalculate|Eliminate|Write|Calculate)/ {
      sec = ""
      if ($0 ~ /^ Calculate and write/) { printf "%d %d %d\n", n["none"], n["elim"], n["present"]; delete n }
      next }
    sec != "" { if (skip) { skip = 0; next } n[sec]++ }' "$WORK/$1.ELM"
}

# Checks the eliminations of job $1 against what the generator intended.
check_modes() {
  local job=$1
  paste -d' ' <(grep '^year' "$WORK/$job.expected" | awk '{ print $3, $7 }') <(elm_counts "$job") |
    awk -v job="$job" -v maxl="$MAXL" '{ y++; with = $1; want = $2; nocomp = $3; elim = $4; present = $5
        ok = (elim == want && with == maxl - nocomp && present == with - elim)
        bad += !ok; total += elim }
      END { printf "  %-10s %d years, %d eliminated in all (%s)\n", job, y, total, bad ? "MISMATCH with the generator" : "as generated"; exit bad > 0 }'
}

# Pairs: runs A then B $RUNS times (after one warm-up pair) and reports the
# median wall ratio A/B and the medians of each.
pairs() {  # label cmdA jobA cmdB jobB
  local label=$1 a=$2 ja=$3 b=$4 jb=$5 ra rb
  $a "$ja" >/dev/null; $b "$jb" >/dev/null
  : >"$WORK/.pairs"
  for _ in $(seq "$RUNS"); do
    ra=$($a "$ja"); rb=$($b "$jb")
    echo "$ra $rb" >>"$WORK/.pairs"
  done
  local ratio cpu_ratio
  ratio=$(awk '{ print $1 / $5 }' "$WORK/.pairs" | median)
  cpu_ratio=$(awk '{ print ($2 + $3) / ($6 + $7) }' "$WORK/.pairs" | median)
  printf '  %s\n' "$label"
  printf '    A wall %ss (%s), cpu %ss, max RSS %s KiB\n' "$(awk '{ print $1 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $1 }' "$WORK/.pairs" | minmax)" "$(awk '{ print $2 + $3 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $4 }' "$WORK/.pairs" | median)"
  printf '    B wall %ss (%s), cpu %ss, max RSS %s KiB\n' "$(awk '{ print $5 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $5 }' "$WORK/.pairs" | minmax)" "$(awk '{ print $6 + $7 }' "$WORK/.pairs" | median)" \
    "$(awk '{ print $8 }' "$WORK/.pairs" | median)"
  printf '    A/B wall ratio: median %s (pairs %s); cpu ratio median %s\n' "$ratio" \
    "$(awk '{ print $1 / $5 }' "$WORK/.pairs" | minmax)" "$cpu_ratio"
}

# ---------------------------------------------------------------- jobs
echo "== generate jobs in $WORK ($MAXL locations, $GENOTYPES genotypes)"
gen floor$YEARS "$YEARS" few
gen mem2 2 few
gen mem20 20 few
gen none$ELIM_YEARS "$ELIM_YEARS" none
gen half$ELIM_YEARS "$ELIM_YEARS" half
ls -l "$WORK"/*.PRX | awk '{ printf "  %-40s %6.1f MB\n", $NF, $5 / 1e6 }'

echo "== eliminations in the ELM listings against the generator"
for job in floor$YEARS mem2 mem20 none$ELIM_YEARS half$ELIM_YEARS; do
  run_prox "$job" >/dev/null
  check_modes "$job"
done

# ---------------------------------------------------------------- target 1
echo "== target 1: proxscreen (A) against the floor (B), $MAXL locations, $YEARS years; at most 1.5"
"$FLOOR" count "$WORK/floor$YEARS.ELM" "$WORK/floor$YEARS.EMA" "$WORK/floor$YEARS.MAE" >"$WORK/floor$YEARS.counts"
read -r reals ints elm ema mae <"$WORK/floor$YEARS.counts"
echo "  proxscreen writes $reals reals and $ints integers, $((elm + ema + mae)) bytes (ELM $elm, EMA $ema, MAE $mae)"
pairs "A = proxscreen, B = floor" run_prox "floor$YEARS" run_floor "floor$YEARS"
if command -v hyperfine >/dev/null; then
  (cd "$WORK" && hyperfine --warmup 1 --runs "$RUNS" \
    --prepare "rm -f floor$YEARS.ELM floor$YEARS.EMA floor$YEARS.MAE floor$YEARS.floor.ELM floor$YEARS.floor.EMA floor$YEARS.floor.MAE" \
    "sh -c '$PROX <floor$YEARS.answers >/dev/null'" "$FLOOR run floor$YEARS.PRX floor$YEARS.floor $(cat "$WORK/floor$YEARS.counts")")
fi

# ---------------------------------------------------------------- target 2
echo "== target 2: peak resident memory, 2 against 20 years of $MAXL locations; at most 16 MiB, within 1 MiB"
for job in mem2 mem20; do
  : >"$WORK/.rss"
  for _ in 1 2 3; do run_prox "$job" | awk '{ print $4 }' >>"$WORK/.rss"; done
  printf '  %-6s max RSS median %s KiB (%s)\n' "$job" "$(median <"$WORK/.rss")" "$(minmax <"$WORK/.rss")"
  median <"$WORK/.rss" >"$WORK/.rss.$job"
done
awk -v a="$(cat "$WORK/.rss.mem2")" -v b="$(cat "$WORK/.rss.mem20")" \
  'BEGIN { printf "  difference %d KiB; largest %.2f MiB\n", b - a, (a > b ? a : b) / 1024 }'

# ---------------------------------------------------------------- target 3
echo "== target 3: years with half the locations eliminated (A) against none (B), $ELIM_YEARS years each; at most 1.25"
pairs "A = half$ELIM_YEARS, B = none$ELIM_YEARS (whole runs)" run_prox "half$ELIM_YEARS" run_prox "none$ELIM_YEARS"

# ---------------------------------------------------------------- micro
if [ "$MICRO" = 1 ]; then
  echo "== micro-benchmarks, medians of 5 repetitions (BM_Year/2 over BM_Year/0 is target 3 within one process)"
  "$MICROBIN" --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_display_aggregates_only=true 2>&1 |
    grep -v -e '^\*\*\*' -e '_mean ' -e '_stddev ' -e '_cv '
fi
