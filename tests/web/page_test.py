#!/usr/bin/python3
"""The web page in a real browser: headless Chromium driven through
WebDriver opens build-web/proxscreen.html from disk (file://), gives it the
job's files, runs the job and downloads every output, which must equal the
native program's outputs of the same job byte for byte; standard error and
the exit status shown in the page must be the native program's.

    page_test.py CASE --page PAGE --native PROXSCREEN --generate GENERATE --examples DIR

CASE is one of: example, generated, faults, second-job, prepare. Exits 77 (skipped)
with the reason when the page was not built or Selenium, Chromium, its
driver or unzip are missing.
"""

import argparse
import base64
import collections
import datetime
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PAGE_LIMIT = 3 * 1024 * 1024
STATUS_WORDS = {0: "the job ran to its end", 1: "a fatal error", 3: "the job was refused"}

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print("ok: " + what)
    else:
        failed += 1
        print("FAILED: " + what)


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


def native_run(native, folder, job, args):
    """Runs the native program on job in folder; returns (status, stdout, stderr, seconds)."""
    t0 = time.perf_counter()
    r = subprocess.run([native, *args, "--", job], cwd=folder, capture_output=True, timeout=600)
    return r.returncode, r.stdout, r.stderr, time.perf_counter() - t0


def png_pixels(match):
    """The decompressed image data of a PNG in a data: URI, as a digest: the
    same image whether its zlib stream is compressed or stored."""
    png = base64.b64decode(match.group(1))
    pos, idat = 8, b""
    while pos < len(png):
        n = int.from_bytes(png[pos:pos + 4], "big")
        kind = png[pos + 4:pos + 8]
        if kind == b"IHDR":
            header = png[pos + 8:pos + 8 + n]
        if kind == b"IDAT":
            idat += png[pos + 8:pos + 8 + n]
        pos += 12 + n
    digest = hashlib.sha256(header + zlib.decompress(idat)).hexdigest()
    return b"data:image/png;pixels," + digest.encode()


def cells_inflated(match):
    """The viewer's cells of one year (a zlib stream in base64 lines) as a
    digest of their bytes: the same cells whether compressed or stored."""
    packed = base64.b64decode(re.sub(rb"\s", b"", match.group(2)))
    return match.group(1) + hashlib.sha256(zlib.decompress(packed)).hexdigest().encode() + b"</script>"


def same_report(a, b):
    """Two reports are the same when their bytes are, images compared by
    their pixels and the viewer's cells by their bytes (the web page stores
    its zlib streams uncompressed)."""
    pattern = re.compile(rb"data:image/png;base64,([A-Za-z0-9+/=]+)")
    cells = re.compile(rb'(<script type="application/octet-stream" id="ps-cells-[0-9]+" data-encoding="deflate">)'
                       rb"([A-Za-z0-9+/=\s]*)</script>")

    def plain(page):
        return cells.sub(cells_inflated, pattern.sub(png_pixels, page))
    return plain(a) == plain(b), len(pattern.findall(a)) + len(cells.findall(a))


class Page:
    def __init__(self, page, work):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile")]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to start as root
        for a in flags:
            options.add_argument(a)
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.driver.get("file://" + os.path.abspath(page))

    def close(self):
        self.driver.quit()

    def by_id(self, name):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.ID, name)

    def wait(self, condition, seconds, what):
        from selenium.webdriver.support.ui import WebDriverWait
        try:
            WebDriverWait(self.driver, seconds, poll_frequency=0.05).until(lambda d: condition())
            return True
        except Exception:
            print("timed out waiting for " + what)
            return False

    def state(self):
        return self.driver.execute_script("return document.body.dataset.state")

    def pick(self, *paths):
        """Chooses files through the page's file input, as a user does."""
        self.choose_files(paths)
        return self.wait(lambda: self.state() == "ready", 60, "the preview")

    def drop(self, *paths):
        """Drops files on the page's drop area, as dragging them from a file
        manager does."""
        self.drop_files(paths)
        return self.wait(lambda: self.state() == "ready", 60, "the preview")

    def choose_files(self, paths):
        pick = self.by_id("pick")
        self.driver.execute_script("arguments[0].style.display = 'block'", pick)
        pick.send_keys("\n".join(os.path.abspath(p) for p in paths))

    def drop_files(self, paths):
        files = [[os.path.basename(p), base64.b64encode(open(p, "rb").read()).decode()] for p in paths]
        self.driver.execute_script("""
            const dt = new DataTransfer();
            for (const [name, text] of arguments[0]) {
              const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
              dt.items.add(new File([bytes], name));
            }
            document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
        """, files)

    def prepare(self, action):
        """Does action (a table given, or the form's Prepare pressed) and waits
        for its prepare to end, the job's preview too when it made one;
        returns what the page shows of it. The status's mark is cleared
        first, so that an earlier prepare's is not taken for this one's."""
        from selenium.webdriver.common.by import By
        self.driver.execute_script("document.getElementById('prepare-status').dataset.status = ''")
        action()
        status = self.by_id("prepare-status")
        self.wait(lambda: status.get_attribute("data-status") and self.state() in ("ready", "table"), 120,
                  "the prepare to end")
        return {
            "status": status.get_attribute("data-status"),
            "words": status.text,
            "summary": self.by_id("prepare-summary").get_attribute("textContent"),
            "errors": self.by_id("prepare-errors").get_attribute("textContent"),
            "files": [a.text for a in self.driver.find_elements(By.CSS_SELECTOR, "#prepared-files a")],
        }

    def fill(self, field, text):
        """Types text into a field of the prepare form, as a user does."""
        from selenium.webdriver.common.keys import Keys
        box = self.by_id("prep-" + field)
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(Keys.DELETE)
        box.send_keys(text)

    def set_options(self, tables, report, workspace=False):
        if not getattr(self, "options_set", False):
            check(not self.by_id("opt-workspace").is_selected(), "--workspace auto is not ticked by default")
            self.options_set = True
        for name, on in (("opt-tables", tables), ("opt-report", report), ("opt-workspace", workspace)):
            box = self.by_id(name)
            if box.is_selected() != on:
                box.click()

    def run(self, seconds=600, while_running=None):
        self.by_id("run").click()
        if while_running is not None:
            while_running()
        self.wait(lambda: self.state() == "done", seconds, "the job to end")
        status = self.by_id("status")
        return {
            "status": status.get_attribute("data-status"),
            "words": status.text,
            "ms": int(status.get_attribute("data-ms") or 0),
            "job_ms": int(status.get_attribute("data-job-ms") or 0),
            "console": self.by_id("console").get_attribute("textContent"),
            "errors": self.by_id("errors").get_attribute("textContent"),
        }

    def download_all(self, gap=0.0, links="#files a", with_zip=True):
        """Clicks every download of the page in the order shown (those of
        the CSS selector links), the zip last, as fast as WebDriver can or
        gap seconds apart, as a user going down the list does; waits until
        every file has arrived whole (under its own name, with nothing left
        half written) and returns the folder's files by name."""
        from selenium.webdriver.common.by import By
        for f in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, f))
        links = self.driver.find_elements(By.CSS_SELECTOR, links) + ([self.by_id("zip")] if with_zip else [])
        names = [a.get_attribute("download") for a in links]
        for a in links:
            a.click()
            time.sleep(gap)
        done = lambda: all(os.path.exists(os.path.join(self.downloads, n)) for n in names) and not any(
            f.endswith(".crdownload") for f in os.listdir(self.downloads))
        self.wait(done, 120, "the downloads")
        missing = [n for n in names if not os.path.exists(os.path.join(self.downloads, n))]
        check(not missing, "every download clicked %s arrived (%d files)%s"
              % ("%.1f s apart" % gap if gap else "as fast as WebDriver can", len(names),
                 ", missing: " + ", ".join(missing) if missing else ""))
        return {n: open(os.path.join(self.downloads, n), "rb").read() for n in names if n not in missing}


def console_text(native_stdout):
    return native_stdout.decode("utf-8").replace("\r\n", "\n")


def same_output(name, mine, theirs):
    """A file of the page's against the native one: (same, words)."""
    if name.endswith(".html"):
        same, images = same_report(mine, theirs)
        return same, "equals the native one (%d bytes, %d images and cells compared decompressed)" % (len(mine), images)
    return mine == theirs, "is byte-identical to the native one (%d bytes)" % len(theirs)


# A job as the native program runs it: its folder, its name and its
# options, and the files of the folder besides its own PRX, NAQ and
# names.csv that are no outputs of it.
NativeJob = collections.namedtuple("NativeJob", "folder name args inputs", defaults=((),))

# A prepare as the command line runs it: `proxscreen prepare ARGS -- TABLE JOB` in folder.
NativePrepare = collections.namedtuple("NativePrepare", "folder args table job")


def compare_run(page, native_job, shown, label, gaps=(0.0,)):
    """The page's run of a job against the native program's: the status,
    console and standard error, then every download, once for each of gaps
    (the seconds between clicks), one round right after another."""
    folder, job, args, inputs = native_job
    status, out, err, seconds = native_run(NATIVE, folder, job, args)
    check(shown["status"] == str(status), "%s: exit status %s in the page, %d natively" % (label, shown["status"], status))
    check(STATUS_WORDS.get(status, "?") in shown["words"], "%s: the status in words: %r" % (label, shown["words"]))
    check(shown["console"] == console_text(out), "%s: the console as the native program's" % label)
    check(shown["errors"] == err.decode("utf-8"), "%s: standard error as the native program's: %r" % (label, shown["errors"]))
    own = [job + end for end in (".PRX", ".NAQ", ".names.csv")]
    outputs = sorted(f for f in os.listdir(folder) if f.startswith(job + ".") and f not in own and f not in inputs)
    native = {name: open(os.path.join(folder, name), "rb").read() for name in outputs}
    for k, gap in enumerate(gaps):
        files = page.download_all(gap)
        round_label = label if len(gaps) == 1 else "%s, downloads %d of %d" % (label, k + 1, len(gaps))
        check(sorted(n for n in files if not n.endswith(".zip")) == outputs,
              "%s: the page offers every output: %s" % (round_label, ", ".join(outputs)))
        for name in outputs:
            same, words = same_output(name, files.get(name, b""), native[name])
            check(same, "%s: %s downloaded %s" % (round_label, name, words))
        if job + ".zip" in files:
            check_zip(files[job + ".zip"], native, os.path.join(folder, "page.zip"), round_label)
        else:
            check(False, "%s: the zip was downloaded" % round_label)
    return seconds


def unzip_test(path):
    """Info-ZIP's own test of an archive: (passed, its last line)."""
    r = subprocess.run(["unzip", "-t", path], capture_output=True, text=True, errors="replace")
    lines = r.stdout.strip().splitlines() or [r.stderr.strip()]
    return r.returncode == 0 and "No errors detected" in r.stdout, lines[-1]


def check_zip(archive, native, path, label):
    """The page's zip of a job's outputs: sound to unzip and to Python, every
    entry deflated, and each file inside the native program's."""
    open(path, "wb").write(archive)
    passed, last = unzip_test(path)
    check(passed, "%s: unzip -t passes on the zip (%d bytes): %s" % (label, len(archive), last))
    try:
        with zipfile.ZipFile(path) as z:
            infos = z.infolist()
            check(sorted(z.namelist()) == sorted(native), "%s: the zip holds every output" % label)
            check(all(i.compress_type == zipfile.ZIP_DEFLATED for i in infos), "%s: every entry deflated" % label)
            # A text file of some size always deflates to fewer bytes.
            check(all(i.compress_size < i.file_size for i in infos if i.file_size >= 1024),
                  "%s: the entries smaller than their files (%d bytes for %d)"
                  % (label, sum(i.compress_size for i in infos), sum(i.file_size for i in infos)))
            for name in sorted(set(z.namelist()) & set(native)):
                same, words = same_output(name, z.read(name), native[name])
                check(same, "%s: %s in the zip %s" % (label, name, words))
    except zipfile.BadZipFile as e:
        check(False, "%s: Python reads the zip: %s" % (label, e))


def job_folder(work, name, sources):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for s in sources:
        shutil.copy(s, folder)
    return folder


def case_example(page, work, args):
    folder = job_folder(work, "example", [os.path.join(args.examples, f) for f in ("trial.PRX", "trial.NAQ")])
    check(page.drop(os.path.join(folder, "trial.PRX"), os.path.join(folder, "trial.NAQ")),
          "the preview of the dropped files appears")
    check(page.by_id("title").text == "Wheat quality trials, southern and northern zones", "the job title shown")
    options = page.by_id("options").text
    check("Weighted averages" in options and "transformed back to correlations" in options and "SED" in options,
          "the options in words: %r" % options)
    check(page.by_id("dimensions").text.startswith("3 years, 6 locations, 12 genotypes"), "the dimensions shown")
    page.set_options(tables=True, report=True)
    shown = page.run()
    # Clicked through again and again, right after one another: every
    # download arrives each time.
    compare_run(page, NativeJob(folder, "trial", ["--tables", "--report"]), shown, "example", gaps=(0, 0, 0.1, 0, 0.1))
    check("Roseworthy" in shown["errors"] and shown["status"] == "0", "the example's warning, and status 0")
    # The report in the page keeps its interaction: its links, the hover
    # titles of its heatmap cells and its folding sections.
    frame = page.by_id("report-frame")
    page.driver.switch_to.frame(frame)
    from selenium.webdriver.common.by import By
    heading = page.driver.find_element(By.TAG_NAME, "h1").text
    titles = page.driver.execute_script("return document.querySelectorAll('svg title').length")
    # A folded one: the decision's steps of a small job stand open already.
    summaries = page.driver.find_elements(By.CSS_SELECTOR, "details:not([open]) > summary")
    opened = False
    if summaries:
        page.driver.execute_script("arguments[0].scrollIntoView()", summaries[0])
        summaries[0].click()
        opened = page.driver.execute_script("return arguments[0].parentElement.open", summaries[0])
    page.driver.switch_to.default_content()
    check(heading == "Wheat quality trials, southern and northern zones", "the report in the page: %r" % heading)
    check(titles > 0, "the report's heatmap cells have hover titles (%d)" % titles)
    check(opened, "a folded section of the report opens on a click")
    first = page.driver.current_window_handle
    page.by_id("report-tab").click()
    page.wait(lambda: len(page.driver.window_handles) == 2, 10, "the report's tab")
    other = [h for h in page.driver.window_handles if h != first]
    if other:
        page.driver.switch_to.window(other[0])
        check("proxscreen report" in page.driver.title, "the report opens in a new tab: %r" % page.driver.title)
        page.driver.close()
        page.driver.switch_to.window(first)
    else:
        check(False, "the report opens in a new tab")


def case_generated(page, work, args):
    folder = os.path.join(work, "big")
    os.makedirs(folder)
    subprocess.run([args.generate, "--maxl", "681", "--years", "3", "--genotypes", "100", "--mode", "few",
                    "--out", os.path.join(folder, "big")], check=True, stdout=subprocess.DEVNULL)
    check(page.pick(os.path.join(folder, "big.PRX"), os.path.join(folder, "big.NAQ")), "the preview of the chosen job")
    check(page.by_id("dimensions").text.startswith("3 years, 681 locations, 100 genotypes"), "its dimensions")
    page.set_options(tables=True, report=True)
    answers = []

    def click_while_running():
        # The page answers input while the job runs: a box ticks at once and
        # the page paints its next frame.
        page.wait(lambda: page.state() == "running", 10, "the job to start")
        box = page.by_id("opt-workspace")
        t0 = time.perf_counter()
        box.click()
        ticked = box.is_selected()
        frame_ms = page.driver.execute_async_script(
            "const done = arguments[0]; const t = performance.now();"
            "requestAnimationFrame(() => done(performance.now() - t));")
        answers.append((page.state(), ticked, time.perf_counter() - t0, frame_ms))
        box.click()

    shown = page.run(while_running=click_while_running)
    state, ticked, seconds, frame_ms = answers[0]
    check(state == "running" and ticked and seconds < 2 and frame_ms < 1000,
          "the page answers a click while the job runs (%.3f s, next frame after %.0f ms, state %s)"
          % (seconds, frame_ms, state))
    native_seconds = compare_run(page, NativeJob(folder, "big", ["--tables", "--report"]), shown,
                                 "681 locations, 3 years", gaps=(0, 0.1))
    print("times: the job in the page %.2f s, native %.2f s, ratio %.2f; from Run to the outputs shown %.2f s"
          " (the engine's start and the hand-over included), ratio %.2f"
          % (shown["job_ms"] / 1000, native_seconds, shown["job_ms"] / 1000 / native_seconds, shown["ms"] / 1000,
             shown["ms"] / 1000 / native_seconds))


def case_faults(page, work, args):
    case_zip_writer(page, work, args.examples)

    # A PRX file cut in its second year block: a fatal error, status 1.
    folder = job_folder(work, "cut", [os.path.join(args.examples, "trial.NAQ")])
    prx = open(os.path.join(args.examples, "trial.PRX"), "rb").read()
    open(os.path.join(folder, "trial.PRX"), "wb").write(prx[:len(prx) * 2 // 3])
    check(page.pick(os.path.join(folder, "trial.PRX"), os.path.join(folder, "trial.NAQ")), "the cut job's preview")
    page.set_options(tables=False, report=True)
    shown = page.run()
    compare_run(page, NativeJob(folder, "trial", ["--report"]), shown, "cut PRX")
    check(shown["status"] == "1" and "end of file" in shown["errors"], "the cut PRX: %r" % shown["errors"])

    # 682 locations: refused for the workspace, status 3.
    folder = os.path.join(work, "wide")
    os.makedirs(folder)
    subprocess.run([args.generate, "--maxl", "682", "--years", "1", "--genotypes", "20", "--mode", "none",
                    "--out", os.path.join(folder, "wide")], check=True, stdout=subprocess.DEVNULL)
    check(page.pick(os.path.join(folder, "wide.PRX"), os.path.join(folder, "wide.NAQ")), "the wide job's preview")
    shown = page.run()
    compare_run(page, NativeJob(folder, "wide", ["--report"]), shown, "682 locations")
    check(shown["status"] == "3" and "job refused" in shown["errors"], "the refusal: %r" % shown["errors"])

    # The same job with the workspace sized to it runs to its end.
    page.set_options(tables=True, report=True, workspace=True)
    shown = page.run()
    compare_run(page, NativeJob(folder, "wide", ["--tables", "--report", "--workspace", "auto"]), shown,
                "682 locations, --workspace auto")
    check(shown["status"] == "0" and shown["errors"] == "", "the sized job: %r" % shown["errors"])
    page.set_options(tables=False, report=True, workspace=False)


def zip_in_page(page, files, always64=False, plain=False):
    """Zips files [(name, bytes)] with the page's own functions and workers,
    as the page does; always64 asks for every field the zip64 way, plain
    takes the browser's CompressionStream away from the workers. Returns the
    archive's bytes."""
    packed = [[name, base64.b64encode(data).decode()] for name, data in files]
    text = page.driver.execute_async_script("""
        const [files, always64, plain, done] = arguments;
        let source = document.getElementById('zipper').textContent;
        if (plain) source = 'self.CompressionStream = undefined;\\n' + source;
        const workers = zipWorkers(URL.createObjectURL(new Blob([source])));
        const blobs = files.map(([name, b64]) =>
          ({ name: name, blob: new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]) }));
        zipFiles(blobs, workers, always64).then(async (zip) => {
          const bytes = new Uint8Array(await zip.arrayBuffer());
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          done(btoa(text));
        }, (error) => done('failed: ' + error.message)).finally(() => workers.forEach((w) => w.terminate()));
    """, packed, always64, plain)
    check(not text.startswith("failed"), "the zip's workers ran: %s" % text[:80])
    return base64.b64decode(text) if not text.startswith("failed") else b""


def zip64_fields(info):
    """The 64-bit values of an entry's zip64 extra field (tag 1) in the
    central directory, or None."""
    extra, at = info.extra, 0
    while at + 4 <= len(extra):
        tag, n = int.from_bytes(extra[at:at + 2], "little"), int.from_bytes(extra[at + 2:at + 4], "little")
        if tag == 1:
            return [int.from_bytes(extra[at + 4 + k:at + 12 + k], "little") for k in range(0, n, 8)]
        at += 4 + n
    return None


def case_zip_writer(page, work, examples):
    """The zip worker on files a job never writes: empty, incompressible, a
    name beyond ASCII; in every mix of deflated or stored and 32-bit or
    zip64 fields, each archive read by unzip and by Python."""
    noise = hashlib.sha256(b"seed").digest()
    while len(noise) < 200000:
        noise += hashlib.sha256(noise[-32:]).digest()
    files = [("empty.csv", b""), ("Écija, Sevilla – año 3.csv", "Écija;ñ;ü\r\n".encode() * 5000),
             ("noise.bin", noise), ("trial.ELM", open(os.path.join(examples, "trial.PRX"), "rb").read())]
    for always64, plain in ((False, False), (True, False), (False, True), (True, True)):
        label = "zip of awkward files, %s, %s" % ("zip64 throughout" if always64 else "32-bit fields",
                                                  "stored" if plain else "deflated")
        archive = zip_in_page(page, files, always64, plain)
        path = os.path.join(work, "awkward.zip")
        open(path, "wb").write(archive)
        passed, last = unzip_test(path)
        check(passed, "%s: unzip -t passes: %s" % (label, last))
        listed = subprocess.run(["unzip", "-Z1", path], capture_output=True).stdout.decode("utf-8", "replace")
        check(listed.splitlines() == [n for n, _ in files], "%s: unzip lists the names as written: %r" % (label, listed))
        check((b"PK\x06\x06" in archive and b"PK\x06\x07" in archive) == always64,
              "%s: the zip64 end record and its locator %s" % (label, "present" if always64 else "absent"))
        try:
            with zipfile.ZipFile(path) as z:
                infos = z.infolist()
                check([i.filename for i in infos] == [n for n, _ in files], "%s: the names in UTF-8" % label)
                check(all(z.read(n) == data for n, data in files), "%s: every file read back whole" % label)
                method = zipfile.ZIP_STORED if plain else zipfile.ZIP_DEFLATED
                check(all(i.compress_type == method for i in infos), "%s: every entry %s" % (label, method))
                wide = [zip64_fields(i) for i in infos]
                check(all((w is not None and len(w) == 3) == always64 for w in wide),
                      "%s: zip64 sizes and offset in every entry %s" % (label, "present" if always64 else "absent"))
                stamp = datetime.datetime(*infos[0].date_time)
                check(abs((stamp - datetime.datetime.now()).total_seconds()) < 600,
                      "%s: the entries dated now, local time (%s)" % (label, stamp))
        except zipfile.BadZipFile as e:
            check(False, "%s: Python reads the zip: %s" % (label, e))


def case_second_job(page, work, args):
    # Two jobs, one after the other, without reloading: the second starts
    # from nothing of the first.
    first = job_folder(work, "first", [os.path.join(args.examples, f) for f in ("trial.PRX", "trial.NAQ")])
    second = os.path.join(work, "second")
    os.makedirs(second)
    subprocess.run([args.generate, "--maxl", "40", "--years", "2", "--genotypes", "30", "--mode", "few",
                    "--out", os.path.join(second, "other")], check=True, stdout=subprocess.DEVNULL)
    page.pick(os.path.join(first, "trial.PRX"), os.path.join(first, "trial.NAQ"))
    page.set_options(tables=True, report=False)
    compare_run(page, NativeJob(first, "trial", ["--tables"]), page.run(), "first job")
    page.pick(os.path.join(second, "other.PRX"), os.path.join(second, "other.NAQ"))
    page.set_options(tables=True, report=True)
    compare_run(page, NativeJob(second, "other", ["--tables", "--report"]), page.run(), "second job", gaps=(0, 0.1))
    # The same job again: the same bytes.
    compare_run(page, NativeJob(second, "other", ["--tables", "--report"]), page.run(), "second job again")


def native_prepare(prepare):
    """The command line's prepare: (status, stdout, stderr)."""
    r = subprocess.run([NATIVE, "prepare", *prepare.args, "--", prepare.table, prepare.job], cwd=prepare.folder,
                       capture_output=True, timeout=600)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def compare_prepare(page, prepare, shown, label):
    """The page's prepare of a table against the command line's: the
    status, the summary line and standard error, and, when it made the job,
    each of the three files downloaded from the page byte for byte."""
    folder, job = prepare.folder, prepare.job
    status, out, err = native_prepare(prepare)
    check(shown["status"] == str(status), "%s: prepare's exit status %s in the page, %d natively"
          % (label, shown["status"], status))
    check(shown["summary"] == out.rstrip("\n"), "%s: the summary line as the command's: %r" % (label, shown["summary"]))
    check(shown["errors"] == err, "%s: the messages as the command's: %r" % (label, shown["errors"]))
    made = [job + end for end in (".PRX", ".NAQ", ".names.csv")]
    if status != 0:
        check(shown["files"] == [] and not page.by_id("run").is_enabled() and "nothing was prepared" in shown["words"],
              "%s: no files offered, Run disabled, the status in words: %r" % (label, shown["words"]))
        check(not any(os.path.exists(os.path.join(folder, f)) for f in made), "%s: natively nothing written" % label)
        return
    check(shown["files"] == made and "the job was prepared" in shown["words"],
          "%s: the prepared files offered: %s; %r" % (label, ", ".join(shown["files"]), shown["words"]))
    files = page.download_all(links="#prepared-files a", with_zip=False)
    for name in made:
        native = open(os.path.join(folder, name), "rb").read()
        check(files.get(name) == native, "%s: %s downloaded is byte-identical to the command line's (%d bytes)"
              % (label, name, len(native)))


def case_prepare_california(page, work, args):
    folder = job_folder(work, "california", [os.path.join(args.examples, "california-wheat.csv")])
    shown = page.prepare(lambda: page.drop_files([os.path.join(folder, "california-wheat.csv")]))
    form = {f: page.by_id("prep-" + f).get_attribute("value")
            for f in ("year", "location", "genotype", "value", "trial", "min-genotypes", "own-r", "title", "job")}
    check(form == {"year": "", "location": "", "genotype": "", "value": "", "trial": "", "min-genotypes": "5",
                   "own-r": "0.999", "title": "", "job": "california-wheat"}, "the form's defaults: %r" % form)
    check(not page.by_id("prep-unweighted").is_selected() and not page.by_id("prep-measure-r").is_selected(),
          "weighted sums and SEDs by default")
    check(page.by_id("prep-title").get_attribute("placeholder") == "Prepared from california-wheat.csv",
          "the default title shown")
    compare_prepare(page, NativePrepare(folder, [], "california-wheat.csv", "california-wheat"), shown, "California")
    check(page.by_id("title").text == "Prepared from california-wheat.csv", "the prepared job's title shown")
    check(page.by_id("dimensions").text.startswith("14 years, 9 locations, 211 genotypes"),
          "the prepared job's dimensions: %r" % page.by_id("dimensions").text)
    page.set_options(tables=True, report=True)
    compare_run(page, NativeJob(folder, "california-wheat", ["--tables", "--report"], ("california-wheat.csv",)),
                page.run(), "California job")


def semicolon_table():
    """A small table as a spreadsheet of a decimal-comma country saves it:
    semicolons, decimal commas, CR LF, a name quoted for the semicolon in
    it, names past 8 bytes, the later year first, a replicate and a missing
    value."""
    rng = random.Random(30)
    locations = ["Versuchsgut Grünbach an der Schneebergbahn", "Hof Nord; Feld 3", "Linz", "Wels"]
    genotypes = ["Sorte %d" % k for k in range(1, 7)] + ["Überlange Sortenbezeichnung"]
    lines = ["Jahr;Standort;Sorte;Ertrag (dt/ha)"]
    for year in ("2022", "2021"):
        for location in locations:
            for genotype in genotypes:
                value = ("%.2f" % rng.uniform(40, 90)).replace(".", ",")
                if (year, location, genotype) == ("2022", "Wels", "Sorte 3"):
                    value = "NA"
                place = '"%s"' % location if ";" in location else location
                lines.append(";".join([year, place, genotype, value]))
    lines.append("2021;Linz;Sorte 1;55,5")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def case_prepare_semicolon(page, work):
    folder = os.path.join(work, "semicolon")
    os.makedirs(folder)
    table = "Versuche 2021-22.csv"
    open(os.path.join(folder, table), "wb").write(semicolon_table())
    # Its columns have names of their own: with the defaults, none is found.
    shown = page.prepare(lambda: page.drop_files([os.path.join(folder, table)]))
    compare_prepare(page, NativePrepare(folder, [], table, "Versuche 2021-22"), shown, "semicolons, defaults")
    check("no column of the table is named for the year" in shown["errors"] and "\"Jahr\"" in shown["errors"],
          "the missing column named with the header's names: %r" % shown["errors"])
    # The columns named in the form, and a number the command refuses.
    options = [("year", "Jahr"), ("location", "Standort"), ("genotype", "Sorte"), ("value", "Ertrag (dt/ha)"),
               ("min-genotypes", "0"), ("title", "Versuche; Kommas & lange Namen"), ("job", "versuche")]
    for field, text in options:
        page.fill(field, text)
    page.by_id("prep-unweighted").click()
    page.by_id("prep-measure-r").click()
    named = ["--year", "Jahr", "--location", "Standort", "--genotype", "Sorte", "--value", "Ertrag (dt/ha)"]
    tail = ["--unweighted", "--measure", "r", "--title", "Versuche; Kommas & lange Namen"]
    shown = page.prepare(lambda: page.by_id("prepare").click())
    compare_prepare(page, NativePrepare(folder, named + ["--min-genotypes", "0"] + tail, table, "versuche"), shown,
                    "semicolons, --min-genotypes 0")
    page.fill("min-genotypes", "4")
    shown = page.prepare(lambda: page.by_id("prepare").click())
    compare_prepare(page, NativePrepare(folder, named + ["--min-genotypes", "4"] + tail, table, "versuche"), shown,
                    "semicolons")
    names = open(os.path.join(folder, "versuche.names.csv"), encoding="utf-8").read()
    naq = open(os.path.join(folder, "versuche.NAQ"), encoding="utf-8").read().split("\n")
    check("Versuchsgut Grünbach an der Schneebergbahn" in names and "Versuchs" in naq and "Überlan" in naq,
          "the long names whole in names.csv and cut to 8 bytes in the NAQ file")
    # An option edited after the prepare: Run waits for Prepare, until the
    # option is as it was.
    page.fill("own-r", "0.99")
    stale = not page.by_id("run").is_enabled() and "press Prepare" in page.by_id("prepare-status").text
    page.fill("own-r", "0.999")
    check(stale and page.by_id("run").is_enabled(), "an edited option holds Run back until it is undone")
    # The same table dropped again (corrected, say) keeps the form's options.
    shown = page.prepare(lambda: page.drop_files([os.path.join(folder, table)]))
    check(page.by_id("prep-job").get_attribute("value") == "versuche" and page.by_id("prep-unweighted").is_selected(),
          "the same table again keeps the options given it")
    compare_prepare(page, NativePrepare(folder, named + ["--min-genotypes", "4"] + tail, table, "versuche"), shown,
                    "semicolons again")
    page.set_options(tables=True, report=True)
    compare_run(page, NativeJob(folder, "versuche", ["--tables", "--report"], (table,)), page.run(),
                "semicolon job")
    case_prepared_names_dropped(page, work, folder)


def case_prepared_names_dropped(page, work, prepared):
    """A job's PRX, NAQ and names.csv dropped together: the names.csv goes
    beside the job. This one names other locations than the NAQ file, so
    that the job says so, as the command line's does."""
    folder = job_folder(work, "names-beside", [os.path.join(prepared, "versuche" + end) for end in (".PRX", ".NAQ")])
    shutil.copy(os.path.join(work, "california", "california-wheat.names.csv"),
                os.path.join(folder, "versuche.names.csv"))
    check(page.drop(*(os.path.join(folder, "versuche" + end) for end in (".PRX", ".NAQ", ".names.csv"))),
          "the prepared files dropped as a job")
    check(page.by_id("chosen").text == "Chosen: versuche.PRX, versuche.NAQ, versuche.names.csv"
          and page.by_id("table").get_attribute("hidden"),
          "the names.csv taken with the job, the table's form put away: %r" % page.by_id("chosen").text)
    page.set_options(tables=True, report=False)
    shown = page.run()
    compare_run(page, NativeJob(folder, "versuche", ["--tables"]), shown, "dropped job with names.csv")
    check("versuche.names.csv: warning: it names 9 locations and the NAQ file 4" in shown["errors"],
          "the job read the names.csv beside it: %r" % shown["errors"])


def case_prepare_fault(page, work):
    folder = os.path.join(work, "bad")
    os.makedirs(folder)
    open(os.path.join(folder, "bad.csv"), "w").write(
        "year,location,genotype,yield\n2020,A,g1,5.1\n2020,A,g2,12..5\n")
    shown = page.prepare(lambda: page.choose_files([os.path.join(folder, "bad.csv")]))
    form = [page.by_id("prep-" + f).get_attribute("value") for f in ("year", "min-genotypes", "job")]
    check(form == ["", "5", "bad"] and not page.by_id("prep-unweighted").is_selected(),
          "a table of another name starts from the defaults: %r" % form)
    compare_prepare(page, NativePrepare(folder, [], "bad.csv", "bad"), shown, "a value that is no number")
    check(shown["status"] == "1" and "bad.csv:3" in shown["errors"] and "12..5" in shown["errors"],
          "the bad value with its line and text: %r" % shown["errors"])


def case_prepare(page, work, args):
    case_prepare_california(page, work, args)
    case_prepare_semicolon(page, work)
    case_prepare_fault(page, work)


CASES = {"example": case_example, "generated": case_generated, "faults": case_faults, "second-job": case_second_job,
         "prepare": case_prepare}


def main():
    global NATIVE
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--page", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--generate", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    NATIVE = os.path.abspath(args.native)
    args.generate = os.path.abspath(args.generate)
    args.examples = os.path.abspath(args.examples)
    if not os.path.exists(args.page):
        skip("the web page %s was not built (cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake)"
             % args.page)
    try:
        import selenium  # noqa: F401
    except ImportError:
        skip("/usr/bin/python3 cannot import selenium (Debian package python3-selenium)")
    for tool, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(tool, os.X_OK):
            skip("%s is missing (Debian package %s)" % (tool, package))
    if shutil.which("unzip") is None:
        skip("unzip, which tests the page's zips, is missing (Debian package unzip)")

    size = os.path.getsize(args.page)
    check(size <= PAGE_LIMIT, "the page is one file of %d bytes, at most %d" % (size, PAGE_LIMIT))
    work = tempfile.mkdtemp(prefix="proxscreen-web-")
    page = None
    try:
        page = Page(args.page, work)
        check(page.driver.current_url.startswith("file://"), "the page is opened from disk")
        CASES[args.case](page, work, args)
    finally:
        if page is not None:
            page.close()
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
