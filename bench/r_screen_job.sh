#!/usr/bin/env bash
# What screen_job() of the R package costs against the command line with
# --tables on the same job (the 681-location, 10-year job of generate --mode
# few, 100 genotypes): both in one R session, taking turns, so that both meet
# the same load; the figure is the median of the ratios of the pairs, with
# their range. The command line's run is timed around system2(), as a user
# of R who shells out would see it. See bench/README.md.
#
#   bench/r_screen_job.sh [--runs N] [--maxl N] [--years N]
#
# Environment: PROGRAM and GENERATE (a Release proxscreen and generate;
# default build-bench/), RLIB (a library holding the installed package;
# default: installed from r/ into WORK/rlib), WORK (default /tmp/r-screen-job),
# CPUS (processors to pin the session to, e.g. 2,3; unpinned when empty).
set -euo pipefail

RUNS=7
MAXL=681
YEARS=10
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --maxl) MAXL=$2; shift 2 ;;
    --years) YEARS=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "r_screen_job.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

cd "$(dirname "$0")/.."
top=$PWD
WORK=${WORK:-/tmp/r-screen-job}
mkdir -p "$WORK"
if [ -z "${PROGRAM:-}" ] || [ -z "${GENERATE:-}" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROXSCREEN_BENCH=ON >/dev/null
  cmake --build build-bench --target proxscreen generate >/dev/null
fi
PROGRAM=${PROGRAM:-$top/build-bench/proxscreen}
GENERATE=${GENERATE:-$top/build-bench/tools/generate}
if [ -z "${RLIB:-}" ]; then
  RLIB=$WORK/rlib
  mkdir -p "$RLIB"
  echo "== installing the package from r/ into $RLIB"
  MAKEFLAGS=-j"$(nproc)" R CMD INSTALL -l "$RLIB" r >"$WORK/install.log" 2>&1 ||
    { tail -20 "$WORK/install.log" >&2; exit 1; }
fi

job=$WORK/job
"$GENERATE" --maxl "$MAXL" --years "$YEARS" --genotypes 100 --mode few --out "$job" >/dev/null
pin=()
[ -z "${CPUS:-}" ] || pin=(taskset -c "$CPUS")

echo "== screen_job() (A) against proxscreen --tables (B), $MAXL locations, $YEARS years, $RUNS pairs"
"${pin[@]}" Rscript --vanilla - "$RLIB" "$PROGRAM" "$job" "$RUNS" <<'EOF'
args <- commandArgs(trailingOnly = TRUE)
library(proxscreen, lib.loc = args[1])
program <- args[2]; job <- args[3]; runs <- as.integer(args[4])
cli_dir <- file.path(dirname(job), "cli"); dir.create(cli_dir, showWarnings = FALSE)
for (e in c("PRX", "NAQ")) file.copy(paste0(job, ".", e), cli_dir, overwrite = TRUE)
out_dir <- file.path(dirname(job), "r")
cli <- function() {
  unlink(list.files(cli_dir, pattern = "[.](ELM|EMA|MAE|csv)$", full.names = TRUE))
  old <- setwd(cli_dir); on.exit(setwd(old))
  t <- system.time(status <- system2(program, c("-q", "--tables", "--workspace", "auto", basename(job))))
  if (status != 0) stop("proxscreen ended with ", status)
  t
}
in_r <- function() {
  unlink(out_dir, recursive = TRUE)
  system.time(x <- screen_job(job, output = out_dir))
}
invisible(cli()); invisible(in_r())  # a warm-up pair
a <- b <- numeric(runs)
for (k in seq_len(runs)) {
  tb <- cli(); ta <- in_r()
  a[k] <- ta[["elapsed"]]; b[k] <- tb[["elapsed"]]
}
r <- a / b
cat(sprintf("  A screen_job() wall %.2fs (%.2f..%.2f)\n", median(a), min(a), max(a)))
cat(sprintf("  B proxscreen --tables wall %.2fs (%.2f..%.2f)\n", median(b), min(b), max(b)))
cat(sprintf("  A/B wall ratio: median %.3f (pairs %.3f..%.3f); target at most 1.3\n", median(r), min(r), max(r)))
EOF
