#!/usr/bin/env bash
# The web page's time on a 681-location, 3-year job with --tables --report
# against the native program's processor time (user + system, all threads)
# on the same job, and the zip of the page's outputs: its size and how long
# it takes. Run by hand; it prints the figures and times nothing in the suite.
#
#   bench/web_page.sh [--runs N]
#
# Environment: BUILD (the native build, default build), PAGE (the web page,
# default build-web/proxscreen.html), WORK (where the job goes, default a
# fresh folder under /tmp). Needs what the WebPage tests need: /usr/bin/python3
# with Selenium, Chromium and its driver.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
PAGE=${PAGE:-$ROOT/build-web/proxscreen.html}
RUNS=5

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "web_page.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

for f in "$BUILD/proxscreen" "$BUILD/tools/generate" "$PAGE"; do
  [ -e "$f" ] || { echo "web_page.sh: $f is missing; build it first (see the README)" >&2; exit 1; }
done
WORK=${WORK:-$(mktemp -d /tmp/proxscreen-web-bench.XXXXXX)}
mkdir -p "$WORK"

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/tools/generate" --maxl 681 --years 3 --genotypes 100 --mode few --out "$WORK/job" >/dev/null
echo "== job: 681 locations, 3 years, 100 genotypes, --tables --report, in $WORK"
echo "== native ($BUILD/proxscreen), then the page ($PAGE) in headless Chromium: $RUNS runs each"

/usr/bin/python3 - "$ROOT" "$BUILD/proxscreen" "$PAGE" "$WORK" "$RUNS" <<'PY'
import glob, os, statistics, subprocess, sys, time
root, native, page_path, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
sys.path.insert(0, os.path.join(root, "tests", "web"))
import page_test

OUTPUTS = ("ELM", "EMA", "MAE", "*.csv", "html")


def native_run():
    """One native run in the job's folder, its outputs removed first (outside
    the timing): (wall seconds, user + system seconds of all its threads)."""
    for end in OUTPUTS:
        for f in glob.glob(os.path.join(work, "job." + end)):
            os.remove(f)
    t0 = time.perf_counter()
    child = subprocess.Popen([native, "--tables", "--report", "--", "job"], cwd=work, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("the native run ended with status %d" % status)
    return time.perf_counter() - t0, usage.ru_utime + usage.ru_stime


def page_runs():
    """The page's runs of the job, then its zip: ([job seconds], [seconds
    from Run to the outputs offered], zip bytes, zip seconds)."""
    os.makedirs(os.path.join(work, "browser"), exist_ok=True)
    page = page_test.Page(page_path, os.path.join(work, "browser"))
    try:
        page.pick(os.path.join(work, "job.PRX"), os.path.join(work, "job.NAQ"))
        page.set_options(tables=True, report=True)
        job, total = [], []
        for _ in range(runs):
            shown = page.run()
            if shown["status"] != "0":
                sys.exit("the page's run ended with status %s: %s" % (shown["status"], shown["errors"]))
            job.append(shown["job_ms"] / 1000)
            total.append(shown["ms"] / 1000)
        zip_path = os.path.join(page.downloads, "job.zip")
        t0 = time.perf_counter()
        page.by_id("zip").click()
        page.wait(lambda: os.path.exists(zip_path), 300, "the zip")
        return job, total, os.path.getsize(zip_path), time.perf_counter() - t0
    finally:
        page.close()


times = [native_run() for _ in range(runs)]
wall, cpu = statistics.median(t[0] for t in times), statistics.median(t[1] for t in times)
outputs = sum(os.path.getsize(f) for end in OUTPUTS for f in glob.glob(os.path.join(work, "job." + end)))
job, total, zip_size, zip_s = page_runs()
j, t = statistics.median(job), statistics.median(total)
print("native: wall %.3f s, processor time (user + system) %.3f s (medians; processor times %s)"
      % (wall, cpu, " ".join("%.3f" % x[1] for x in times)))
print("page: the job (the program's entry, in the worker) %.3f s, from Run to the outputs offered %.3f s"
      " (medians; the job's runs %s)" % (j, t, " ".join("%.3f" % x for x in job)))
print("ratio to the native processor time: the job %.2f, from Run to the outputs offered %.2f" % (j / cpu, t / cpu))
print("zip: %d bytes (the native outputs: %d bytes), %.2f s from the click to the file in the download folder"
      % (zip_size, outputs, zip_s))
PY
