#!/usr/bin/env bash
# Builds the fuzz targets through CMake (clang++, -DPROXSCREEN_FUZZ=ON) into
# build-fuzz and runs each for the given number of seconds (default 60),
# starting from its seed corpus in fuzz/corpus/<target>; what the fuzzer adds
# goes to build-fuzz/corpus/<target>, so the committed seeds stay as they are.
# Any crash, sanitizer report, leak, timeout or excess of memory is a finding:
# the input is kept in build-fuzz/findings/ and the script fails.
# Usage: bash fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
out=build-fuzz
# -O1 -g: fast enough to fuzz, and the sanitizers' reports name the lines.
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPROXSCREEN_FUZZ=ON -DPROXSCREEN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$out" --target free_form_fuzz job_prx_fuzz job_naq_fuzz job_sized_fuzz

failed=()
for target in free_form_fuzz job_prx_fuzz job_naq_fuzz job_sized_fuzz; do
  work="$out/corpus/$target"
  # The sized target starts from the PRX target's seeds.
  seeds="fuzz/corpus/$target"
  [ "$target" = job_sized_fuzz ] && seeds="fuzz/corpus/job_prx_fuzz"
  mkdir -p "$work" "$out/findings"
  log="$out/$target.log"
  echo "== $target for ${secs}s"
  # The job prints its warnings on standard error: -close_fd_mask=2 keeps
  # them out of the log, while the fuzzer's and the sanitizers' reports stay.
  status=0
  nice -n 19 "./$out/fuzz/$target" "$work" "$seeds" \
    -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$target-" >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "-- $target found a fault (exit status $status):"
    grep -E -A1 '^(job_fuzz|free_form_fuzz): ' "$log" | head -4 || true
    grep -E 'runtime error|ERROR: |SUMMARY|Test unit written|^Base64' "$log" | head -8 || true
    echo "-- the whole report: $log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs in $out/findings)"
  exit 1
fi
echo "fuzz: no findings"
