#!/usr/bin/python3
"""The program's own reports in a real browser: jobs run by the program with
--tables --report (the example job, the example network, a job whose names
and title are hostile, a generated job of 681 locations over 10 years, and
a job prepared from a table with long names and planted twins), their pages
opened in headless Chromium and used as a person would, through
tests/report/page_driver.py. What the page shows is checked against
pairs.csv and locations.csv of the same run, and its decision against the
same decision worked out again from the PRX file (decision_check.py).
Skips, saying why, when Selenium or Chromium is missing.

    report_page_test.py PROXSCREEN GENERATE SHOTS_DIR [-v] [-k NAME]

PROXSCREEN is the program, GENERATE the job generator (tools/generate);
screenshots of the example, the example network and the 681-location job
are left in SHOTS_DIR, to be looked at. It also prints how long the large
page takes to its first heatmap and to each redraw (a measurement to read,
not a check).
"""

import csv
import json
import math
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))

import page_driver  # noqa: E402

try:
    import decision_check  # noqa: E402  (NumPy, through Debian's python3)
except ImportError as e:
    decision_check = None
    WHY_NO_NUMPY = f"NumPy is not installed for {sys.executable} (Debian package python3-numpy): {e}"

WHY_NOT = page_driver.missing()
if len(sys.argv) < 4:
    sys.exit(__doc__)
PROGRAM, GENERATE, SHOTS = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
del sys.argv[1:4]

# Names that would run, break out of the page or vanish if a page took them
# as markup: each holds at most the 8 characters a name keeps. The title
# has room for more.
HOSTILE_NAMES = ["</script", "<script>", "<b>x</b>", "\"'&<>\"'", "<!--", "Zürich", "東京 🌾", "&amp;"]
HOSTILE_TITLE = "</script><script>alert(1)</script><img src=x>"
HOSTILE_YEAR = "<i>96</i"


# A table of trial results with long names: ten sites, a twin of the first
# (its genotypes' interaction with the site the same but for a little noise)
# tested every year, and a near copy of the fourth tested in the last year
# only. Written by the test, prepared and screened by the program.
PLANTED_SITES = ["North Coast Experiment Station", "Inland Valley Research Farm", "Southern Tablelands Trial Site",
                 "Western Plains Station", "Eastern Highlands Field", "Riverina Irrigated Plots",
                 "Central West Dryland Site", "Far North Tropical Farm", "Coastal Sandplain Station",
                 "Mallee Border Trial Site"]
PLANTED_TWIN = "North Coast Experiment Station, second block"
PLANTED_ONE_YEAR = "One-year copy of Western Plains"


def write_planted_table(path, seed=5):
    rnd = random.Random(seed)
    genotypes, years = 40, [2011, 2012, 2013, 2014]
    effect = [rnd.gauss(0, 2) for _ in range(genotypes)]
    interaction = {n: [rnd.gauss(0, 1) for _ in range(genotypes)] for n in PLANTED_SITES}
    interaction[PLANTED_TWIN] = [v + rnd.gauss(0, 0.1) for v in interaction[PLANTED_SITES[0]]]
    interaction[PLANTED_ONE_YEAR] = [v + rnd.gauss(0, 0.25) for v in interaction[PLANTED_SITES[3]]]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("year,location,genotype,yield\n")
        for y in years:
            for site in PLANTED_SITES + [PLANTED_TWIN, PLANTED_ONE_YEAR]:
                if site == PLANTED_ONE_YEAR and y != years[-1]:
                    continue
                level = rnd.gauss(50, 8)
                for k in range(genotypes):
                    f.write(f'{y},"{site}",G{k + 1},{level + effect[k] + interaction[site][k] + rnd.gauss(0, 0.3):.4f}\n')


def full_names(path):
    """The locations' full names of a names.csv, by number."""
    with open(path, newline="", encoding="utf-8") as f:
        return {int(r["number"]): r["name"] for r in csv.DictReader(f) if r["table"] == "location"}


def run_job(folder, job, *args):
    """Runs the program on folder/job.PRX and .NAQ with the default-names
    answers; returns its standard error."""
    done = subprocess.run([str(PROGRAM), "--tables", "--report", *args, job], cwd=folder, capture_output=True,
                          timeout=600)
    if done.returncode != 0:
        raise AssertionError(f"proxscreen {job}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stderr.decode(errors="replace")


def read_pairs(path, wanted=None):
    """pairs.csv as {(block, loc1, loc2): row}, only the keys in `wanted`
    when given (the tables of a large job hold millions of rows)."""
    out = {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            key = (int(row["block"]), int(row["loc1"]), int(row["loc2"]))
            if wanted is None or key in wanted:
                out[key] = row
    return out


def read_own(path):
    """Each location's row of locations.csv, as {(block, loc): row}, for
    the diagonal: the pairs hold only distinct locations."""
    with open(path, newline="", encoding="utf-8") as f:
        return {(int(r["block"]), int(r["loc"])): r for r in csv.DictReader(f)}


def read_locations(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def page_data(path):
    """The viewer's data as the page holds it (for choosing cells; what is
    shown is checked against the tables)."""
    text = pathlib.Path(path).read_text(encoding="utf-8")
    found = re.search(r'<script type="application/json" id="ps-data">(.*?)</script>', text, re.S)
    return json.loads(found.group(1))


def loc_at(year, row):
    return year["retained"][year["leaves"][row]]


def cells_to_hover(year, rnd, extra=8):
    """(row, col) positions of a year's heatmap: the corners, the diagonal,
    both triangles, and some at random."""
    m = len(year["retained"])
    if m == 0:
        return []
    cells = {(0, 0), (m - 1, m - 1), (m - 1, 0), (0, m - 1), (m // 2, m // 3), (m // 3, m // 2)}
    for _ in range(extra):
        cells.add((rnd.randrange(m), rnd.randrange(m)))
    return sorted(cells)


def number(text):
    return {"∞": math.inf, "-∞": -math.inf, "NaN": math.nan}.get(text) if text in ("∞", "-∞", "NaN") else float(text)


@unittest.skipIf(WHY_NOT, WHY_NOT)
class ProgramReports(unittest.TestCase):
    """The example job, the example network, a hostile job and a job of 681
    locations, each run once; one browser."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="ps-report-")
        cls.dir = pathlib.Path(cls.tmp.name)
        # The example job and the example network, as the README runs them.
        for job in ("trial", "network"):
            for ext in ("PRX", "NAQ"):
                shutil.copy(ROOT / "examples" / f"{job}.{ext}", cls.dir / f"{job}.{ext}")
            run_job(cls.dir, job)
        # The example job under hostile names.
        naq = (ROOT / "examples" / "trial.NAQ").read_text(encoding="utf-8").split("\n")
        naq[0] = HOSTILE_TITLE
        naq[3] = HOSTILE_YEAR
        for k in range(6):
            naq[5 + k] = HOSTILE_NAMES[k]
        (cls.dir / "hostile.NAQ").write_text("\n".join(naq), encoding="utf-8")
        shutil.copy(ROOT / "examples" / "trial.PRX", cls.dir / "hostile.PRX")
        run_job(cls.dir, "hostile")
        # The benchmark's job: 681 locations, 10 years, newcomers eliminated.
        subprocess.run([str(GENERATE), "--maxl", "681", "--years", "10", "--mode", "few", "--out",
                        str(cls.dir / "big")], check=True, capture_output=True, timeout=600)
        # Its 300 genotypes are more than the present workspace holds.
        run_job(cls.dir, "big", "--workspace", "auto")
        # The planted table, prepared with its correlations kept.
        write_planted_table(cls.dir / "planted.csv")
        subprocess.run([str(PROGRAM), "prepare", "--measure", "r", "planted.csv", "planted"], cwd=cls.dir, check=True,
                       capture_output=True, timeout=120)
        cls.planted_stderr = run_job(cls.dir, "planted")
        cls.browser = page_driver.Browser(width=1400, height=1100)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.tmp.cleanup()

    def setUp(self):
        self.rnd = random.Random(self.id())

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [], "the browser console had errors")

    def open(self, job):
        path = self.dir / f"{job}.html"
        self.browser.open(path, timeout=120)
        self.assertEqual(self.browser.console_errors(), [])
        return page_data(path)

    # ---- hover ----
    def check_tip(self, text, year, row, col, pairs, measure, own):
        """The tooltip of cell (row, col) names the pair and says its value
        and counts, as pairs.csv of the same run has them; on the diagonal,
        the location's name and its own value from locations.csv (the
        tables do not give the diagonal's counts)."""
        la, lb = loc_at(year, row), loc_at(year, col)
        lines = text.split("\n")
        if la == lb:
            want = own[(year["block"], la)]
            shown = f"{want['loc_name'] or '#%d' % la} ({la})"
            self.assertEqual(lines[0], f"{shown} × {shown}", text)
            if want["own_r"] == "NA":
                self.assertTrue(lines[1].startswith("empty cell"), text)
                return
            self.check_value(text, lines[1], "own r" if measure == "sed" else "r", want["own_r"])
            return
        key = (year["block"], min(la, lb), max(la, lb))
        want = pairs[key]
        name = {int(want["loc1"]): want["loc1_name"], int(want["loc2"]): want["loc2_name"]}
        self.assertEqual(lines[0], f"{name[la] or '#%d' % la} ({la}) × {name[lb] or '#%d' % lb} ({lb})", text)
        counts = f"comparisons: {want['n_genotypes']} genotype, {want['n_locations']} location, {want['n_years']} year"
        self.assertIn(counts, lines, text)
        if want["n_years"] == "0":
            self.assertTrue(lines[1].startswith("empty cell"), text)
            return
        self.check_value(text, lines[1], "SED" if measure == "sed" else "r", want["value"])

    def check_value(self, text, line, what, table_value):
        """The value on `line` of the tooltip, after `what`, against the
        table's text of it."""
        shown = re.match(re.escape(what) + r" (\S+?)(?::|$| )", line)
        self.assertTrue(shown, f"{line!r} does not begin with {what}")
        value = float(table_value) if table_value not in ("NA", "Inf", "-Inf", "NaN") else number(table_value)
        got = number(shown.group(1))
        if math.isfinite(value):
            # Shown to 4 significant digits: the table's value rounded there;
            # where it lies near a half of the last digit, the viewer's value
            # (15 bits of mantissa) may round to the other neighbour.
            want = float(f"{value:.4g}")
            if got != want:
                self.assertLessEqual(abs(abs(value - want) - abs(value - got)), 4e-5 * abs(value),
                                     f"{text!r} against {value!r}")
        else:
            self.assertEqual(str(got), str(value))

    def hover_every_year(self, job):
        """Hovers chosen cells of every year; returns how many."""
        data = self.open(job)
        b = self.browser
        chosen = {y["block"]: cells_to_hover(y, self.rnd) for y in data["years"]}
        wanted = {(y["block"], min(loc_at(y, r), loc_at(y, c)), max(loc_at(y, r), loc_at(y, c)))
                  for y in data["years"] for r, c in chosen[y["block"]]}
        pairs = read_pairs(self.dir / f"{job}.pairs.csv", wanted)
        own = read_own(self.dir / f"{job}.locations.csv")
        hovered = 0
        for year in data["years"]:
            b.pick_year(year["block"])
            self.assertEqual(b.state()["rows"], len(year["retained"]))
            for row, col in chosen[year["block"]]:
                with self.subTest(job=job, year=year["block"], cell=(row, col)):
                    self.check_tip(b.hover_cell(row, col), year, row, col, pairs, data["measure"], own)
                    hovered += 1
        return hovered

    def test_hover_in_every_year_names_the_pair_its_value_and_counts(self):
        for job in ("trial", "network"):
            with self.subTest(job=job):
                self.assertGreater(self.hover_every_year(job), 0)

    def test_hover_in_the_large_job_after_zooming_in(self):
        """681 rows are about a pixel each: a region is zoomed to by
        dragging, then cells in it are hovered, in the first and last year."""
        data = self.open("big")
        b = self.browser
        seen = []  # (year, row, col, tooltip)
        for year in (data["years"][0], data["years"][-1]):
            m = len(year["retained"])
            b.pick_year(year["block"])
            r0, c0 = self.rnd.randrange(m - 30), self.rnd.randrange(m - 30)
            b.drag((r0, c0), (r0 + 20, c0 + 20))
            z = b.state()["zoom"]
            self.assertLess(z["size"], 40, z)
            for _ in range(6):
                row, col = z["row"] + self.rnd.randrange(z["size"]), z["col"] + self.rnd.randrange(z["size"])
                seen.append((year, row, col, b.hover_cell(row, col)))
            b.reset_zoom()
        wanted = {(y["block"], min(loc_at(y, r), loc_at(y, c)), max(loc_at(y, r), loc_at(y, c))) for y, r, c, _ in seen}
        pairs = read_pairs(self.dir / "big.pairs.csv", wanted)
        own = read_own(self.dir / "big.locations.csv")
        for year, row, col, text in seen:
            with self.subTest(year=year["block"], cell=(row, col)):
                self.check_tip(text, year, row, col, pairs, data["measure"], own)

    # ---- search ----
    def test_search_marks_the_row_of_the_site_found(self):
        for job in ("network", "big"):
            data = self.open(job)
            b = self.browser
            locations = read_locations(self.dir / f"{job}.locations.csv")
            names = {int(r["loc"]): r["loc_name"] for r in locations}
            status = {}
            for r in locations:
                status.setdefault(int(r["loc"]), {})[int(r["block"])] = r["status"]
            # A site eliminated in some year, and one retained throughout,
            # each with a name no other name holds.
            alone = [loc for loc, n in names.items() if sum(n.lower() in m.lower() for m in names.values()) == 1]
            picked = [next(loc for loc in alone if "eliminated" in status[loc].values()),
                      next(loc for loc in alone if set(status[loc].values()) == {"retained"})]
            for loc in picked:
                with self.subTest(job=job, loc=loc):
                    said = b.search(names[loc])
                    self.assertEqual(b.state()["found"], [loc], said)
                    self.assertIn(f"{names[loc]} ({loc})", said)
                    for year in (data["years"][0], data["years"][-1]):
                        b.pick_year(year["block"])
                        row = b.js("return window.psPage.rowOf(arguments[0])", loc)
                        if status[loc][year["block"]] != "retained":
                            self.assertEqual(row, -1)
                            continue
                        b.js("document.getElementById('ps-over').scrollIntoView({block: 'center'})")
                        leaf = b.js("return window.psPage.leafMark(arguments[0])", row)
                        self.assertEqual(b.pixel("#ps-heat", leaf["x"], leaf["y"]), data["palette"]["highlight"])
                        if job == "big":
                            b.drag((max(row - 5, 0), 0), (max(row - 5, 0) + 10, 10))
                        # The marked row is the site's: a cell of it names the site.
                        text = b.hover_cell(row, b.state()["zoom"]["col"])
                        self.assertTrue(text.startswith(f"{names[loc]} ({loc}) × "), text)
                        b.reset_zoom()
                    # Wherever the static part names a site, only this one is marked.
                    hits = {int(e.get_attribute("data-loc")) for e in b.find_all(".ps-hit")}
                    self.assertEqual(hits, {loc} if b.find_all(f'[data-loc="{loc}"]') else set())
            self.assertIn("Nothing matches", b.search("no such site"))
            b.search("")

    # ---- no errors through the controls ----
    def test_scale_zoom_year_and_compare_leave_no_error(self):
        for job in ("trial", "big"):
            data = self.open(job)
            b = self.browser
            with self.subTest(job=job):
                before = b.state()["shared"]
                b.click_scale()
                self.assertNotEqual(b.state()["shared"], before)
                m = b.state()["rows"]
                b.wheel(m // 2, m // 3, 2)
                self.assertLessEqual(b.state()["zoom"]["size"], m)
                b.reset_zoom()
                b.drag((0, 0), (min(3, m - 1), min(3, m - 1)))
                last = data["years"][-1]["block"]
                b.pick_year(last)
                b.compare(data["years"][0]["block"])
                b.pick_view("years")
                b.pick_view("values")
                b.compare(None)
                b.click_scale()
                self.assertEqual(b.console_errors(), [])

    # ---- the decision ----
    READ_DECISION = """
        const d = document.getElementById('decision');
        const text = (e) => e.textContent.trim();
        const steps = [...d.querySelectorAll('svg.drop-order rect.step')].map((r) => ({
          step: +r.dataset.step, kept: +r.dataset.kept, coverage: r.dataset.coverage,
          smallest: r.dataset.smallest, loc: +r.dataset.loc}));
        const rows = [...d.querySelectorAll('table.drop-order tr[data-step]')].map((r) => ({
          step: +r.dataset.step, pair: r.dataset.pair || null, cells: [...r.cells].map(text)}));
        const pairs = [...d.querySelectorAll('table.similar tr[data-pair]')].map((r) => ({
          pair: r.dataset.pair, cells: [...r.cells].map(text)}));
        const mark = d.querySelector('svg.drop-order .mark-text');
        return {steps, rows, pairs, text: d.textContent.replace(/\\s+/g, ' '), mark: mark ? mark.textContent : null};
    """

    def last_block_sites(self, job):
        """The last block's retained locations and every location's g_com
        there, from locations.csv of the same run."""
        rows = read_locations(self.dir / f"{job}.locations.csv")
        last = max(int(r["block"]) for r in rows)
        mine = [r for r in rows if int(r["block"]) == last]
        g = "g_com" if "g_com" in mine[0] else "n_genotypes"
        return last, [int(r["loc"]) for r in mine if r["status"] == "retained"], {int(r["loc"]): int(r[g]) for r in mine}

    def check_steps(self, shown, raw, retained, g_com):
        """The drop order's picture and table against the same worked out
        again from the PRX file."""
        want = decision_check.drop_order(raw, retained, g_com)
        R = decision_check.last_r(raw)
        b = raw.B - 1
        self.assertEqual(len(shown["steps"]), len(want))
        self.assertEqual(len(shown["rows"]), len(want))
        first_not_similar = None
        for k, (band, row, (site, near, coverage, smallest)) in enumerate(zip(shown["steps"], shown["rows"], want), 1):
            with self.subTest(step=k):
                self.assertEqual((band["step"], band["loc"], band["kept"]), (k, site, len(retained) - k))
                self.assertAlmostEqual(float(band["coverage"]), coverage, delta=1e-12)
                self.assertAlmostEqual(float(band["smallest"]), smallest, delta=1e-12)
                self.assertEqual(int(row["cells"][1]), site)
                if near is None:
                    self.assertIsNone(row["pair"])
                    continue
                self.assertEqual(int(row["cells"][3]), near)
                self.assertEqual(row["cells"][5], f"{R[site, near]:.3f}")
                self.assertEqual((int(row["cells"][7]), int(row["cells"][8])), (raw.e[b, site, near], raw.k[b, site, near]))
                similar = decision_check.is_similar(raw, site, near)
                self.assertEqual(row["cells"][9], "yes" if similar else "no")
                if not similar and first_not_similar is None:
                    first_not_similar = k
        if first_not_similar is None:
            self.assertIsNone(shown["mark"])
        else:
            self.assertTrue(shown["mark"].startswith(f"step {first_not_similar}: "), shown["mark"])
        return want

    def check_pairs(self, shown, raw, job, last):
        """The similar pairs listed against those worked out again, and
        against the counts of pairs.csv."""
        want = decision_check.similar_pairs(raw)
        if not want:
            self.assertIn("No pair of the last block is similar.", shown["text"])
            self.assertEqual(shown["pairs"], [])
            return want
        self.assertIn(f"{len(want)} {'pair' if len(want) == 1 else 'pairs'} of the last block", shown["text"])
        listed = {tuple(int(v) for v in row["pair"].split()): row["cells"] for row in shown["pairs"]}
        self.assertEqual(len(listed), min(len(want), 500))
        self.assertLessEqual(set(listed), set(want))
        table = read_pairs(self.dir / f"{job}.pairs.csv", {(last, a, b) for a, b in listed})
        for (a, b), cells in listed.items():
            with self.subTest(pair=(a, b)):
                w = want[(a, b)]
                self.assertEqual(cells[4:9], [f"{w.r:.3f}", f"[{w.low:.3f}, {w.high:.3f}]", str(w.n), str(w.y),
                                              "NA" if math.isnan(w.loo) else f"{w.loo:.3f}"])
                row = table[(last, a, b)]
                self.assertEqual((cells[6], cells[7]), (row["n_genotypes"], row["n_years"]))
                if "r" in row:
                    self.assertEqual(cells[4], f"{float(row['r']):.3f}")
        return want

    @unittest.skipIf(decision_check is None, "NumPy is missing" if decision_check is None else "")
    def test_the_decision_against_the_same_worked_out_from_the_prx_file(self):
        for job in ("trial", "network", "planted", "big"):
            with self.subTest(job=job):
                self.open(job)
                b = self.browser
                self.assertEqual(b.find("h1 + section").get_attribute("id"), "decision")
                shown = b.js(self.READ_DECISION)
                raw = decision_check.read_prx(self.dir / f"{job}.PRX")
                last, retained, g_com = self.last_block_sites(job)
                self.assertIn(f"its {len(retained)} retained sites", shown["text"])
                steps = self.check_steps(shown, raw, retained, g_com)
                pairs = self.check_pairs(shown, raw, job, last)
                if job != "planted":
                    continue
                # The twins are similar and one of them goes first; the near
                # copy of one year is never similar, however close.
                names = {v: k for k, v in full_names(self.dir / "planted.names.csv").items()}
                twin, first, lone = names[PLANTED_TWIN], names[PLANTED_SITES[0]], names[PLANTED_ONE_YEAR]
                self.assertIn((first, twin), pairs)
                self.assertEqual({steps[0][0], steps[0][1]}, {first, twin})
                self.assertEqual(shown["rows"][0]["cells"][9], "yes")
                self.assertFalse([p for p in pairs if lone in p])
                gone = next(row for row in shown["rows"] if int(row["cells"][1]) == lone)
                self.assertEqual(gone["cells"][9], "no")
                self.assertGreater(float(gone["cells"][5]), 0.9)

    def test_clicking_a_step_shows_its_pair_in_the_heatmap(self):
        for job in ("planted", "network"):
            with self.subTest(job=job):
                data = self.open(job)
                b = self.browser
                details = b.find("#decision details")
                if details.get_attribute("open") is None:
                    b.click(b.find("#decision details summary"))
                row = b.find("#decision table.drop-order tr[data-pair]")
                a, c = (int(v) for v in row.get_attribute("data-pair").split())
                b.pick_year(data["years"][0]["block"])
                b.click(row)
                b.wait_drawn_again()
                last = data["years"][-1]
                state = b.state()
                self.assertEqual((state["year"], state["found"]), (last["block"], [a, c]))
                self.assertIsNotNone(state["cursor"])
                self.assertEqual((loc_at(last, state["cursor"]["row"]), loc_at(last, state["cursor"]["col"])), (a, c))
                pairs = read_pairs(self.dir / f"{job}.pairs.csv", {(last["block"], a, c)})
                own = read_own(self.dir / f"{job}.locations.csv")
                text = b.tooltip()
                names = full_names(self.dir / f"{job}.names.csv") if job == "planted" else None
                if names:
                    self.assertTrue(text.startswith(f"{names[a]} ({a}) × {names[c]} ({c})"), text)
                else:
                    self.check_tip(text, last, state["cursor"]["row"], state["cursor"]["col"], pairs, data["measure"],
                                   own)
                want = pairs[(last["block"], a, c)]
                self.assertIn(f"comparisons: {want['n_genotypes']} genotype, {want['n_locations']} location, "
                              f"{want['n_years']} year", text)
                b.search("")

    def test_typing_a_number_finds_that_location_first(self):
        data = self.open("network")
        b = self.browser
        names = data["locations"]
        holding = [k for k, s in enumerate(names, 1) if "1" in s and k != 1]
        self.assertTrue(holding)
        said = b.search("1")
        self.assertEqual(b.state()["found"], [1] + holding)
        self.assertTrue(said.startswith(f"{1 + len(holding)} sites match: {names[0]} (1), "), said)
        said = b.search(str(len(names)))
        self.assertEqual(b.state()["found"][0], len(names))
        # Every element of the decision that names a site found is marked.
        marked = {int(e.get_attribute("data-loc")) for e in b.find_all("#decision .ps-hit")}
        self.assertLessEqual(marked, set(b.state()["found"]))
        b.search("")

    def test_full_names_wherever_the_page_names_a_site(self):
        data = self.open("planted")
        b = self.browser
        self.assertEqual(self.planted_stderr, "")
        names = full_names(self.dir / "planted.names.csv")
        self.assertEqual(data["locations"], [names[k] for k in sorted(names)])
        with open(self.dir / "planted.names.csv", newline="", encoding="utf-8") as f:
            codes = [r["code"] for r in csv.DictReader(f) if r["table"] == "location"]
        text = b.find("body").text
        # No code of the NAQ file where it is not the start of a full name
        # (the codes "North ~2" and "One-year" of the two planted sites).
        self.assertNotIn("North ~2", text)
        self.assertEqual(text.count("One-year"), text.count(PLANTED_ONE_YEAR))
        self.assertIn(f"{PLANTED_TWIN} (11)", b.find("#decision").text)
        self.assertIn("North ~2", codes)
        # Hover and search name them in full.
        last = data["years"][-1]
        row, col = last["leaves"].index(last["retained"].index(1)), last["leaves"].index(last["retained"].index(11))
        tip = b.hover_cell(row, col)
        self.assertTrue(tip.startswith(f"{names[1]} (1) × {names[11]} (11)"), tip)
        said = b.search("experiment")
        self.assertEqual(b.state()["found"], [1, 11])
        self.assertIn(f"{names[1]} (1), {names[11]} (11)", said)
        b.search("")

    def test_the_heatmap_opens_on_the_last_block_a_pixel_a_cell(self):
        data = self.open("big")
        b = self.browser
        state, box = b.state(), b.panel()
        self.assertEqual(state["year"], data["years"][-1]["block"])
        self.assertEqual(state["rows"], 676)
        self.assertGreaterEqual(box["size"], 676)
        self.assertEqual(box["overview"], 0)

    # ---- hostile names ----
    def test_hostile_names_run_nothing_and_show_literally(self):
        data = self.open("hostile")
        b = self.browser
        self.assertIsNone(b.alert_text())
        # The page's own elements only: the data, three years of cells and
        # the script; no image, no element a name would make.
        self.assertEqual(len(b.find_all("script")), 1 + len(data["years"]) + 1)
        self.assertEqual(len(b.find_all("img")), 0)
        self.assertEqual(len(b.find_all("b")) + len(b.find_all("i")), 0)
        self.assertEqual(data["title"], HOSTILE_TITLE)
        self.assertEqual(b.find("h1").text, HOSTILE_TITLE)
        self.assertEqual(data["locations"], HOSTILE_NAMES[:6])
        for k, name in enumerate(HOSTILE_NAMES[:6]):
            loc = k + 1
            with self.subTest(name=name):
                said = b.search(name)
                self.assertIn(loc, b.state()["found"])
                self.assertIn(f"{name} ({loc})", said)
                year = data["years"][1]  # every location retained
                b.pick_year(year["block"])
                row = b.js("return window.psPage.rowOf(arguments[0])", loc)
                text = b.hover_cell(row, 0 if row else 1)
                self.assertTrue(text.startswith(f"{name} ({loc}) × "), text)
        options = [e.text for e in b.find_all("#ps-year option")]
        self.assertIn(f"Year 2: {HOSTILE_YEAR}", options)
        self.assertIsNone(b.alert_text())
        self.assertIsNone(b.js("return window.__pwned"))
        b.search("")

    # ---- print ----
    def test_print_shows_the_static_pictures_and_hides_the_viewer(self):
        data = self.open("trial")
        (viewer, pictures), (viewer_printed, printed) = self.browser.screen_and_print()
        self.assertTrue(viewer)
        self.assertFalse(any(pictures))
        self.assertFalse(viewer_printed)
        self.assertEqual(len(printed), sum(1 for y in data["years"] if y["retained"]))
        self.assertTrue(all(printed))

    # ---- screenshots and timings ----
    def test_screenshots_and_timings(self):
        b = self.browser
        SHOTS.mkdir(parents=True, exist_ok=True)
        data = self.open("trial")
        b.js("document.getElementById('decision').scrollIntoView()")
        b.screenshot(SHOTS / "report-example-decision.png")
        b.search("Moree")
        b.pick_year(2)
        b.hover_cell(1, 3)
        b.screenshot(SHOTS / "report-example.png")
        b.screenshot(SHOTS / "report-example-page.png", full_page=True)
        self.open("planted")
        b.screenshot(SHOTS / "report-planted-decision.png")
        b.hover_cell(0, 1)
        b.screenshot(SHOTS / "report-planted.png")
        data = self.open("network")
        b.search("")
        b.pick_year(data["years"][-1]["block"])
        b.hover_cell(40, 12)
        b.screenshot(SHOTS / "report-network.png")
        started = time.time()
        data = self.open("big")
        opened = time.time() - started
        t = b.timing()
        first = t["firstDraw"]
        m = b.state()["rows"]
        b.js("document.getElementById('decision').scrollIntoView()")
        b.screenshot(SHOTS / "report-681-decision.png")
        b.search(data["locations"][99])
        b.hover_point(*b.panel_point(100, 100))
        b.screenshot(SHOTS / "report-681.png")
        b.drag((300, 300), (330, 330))
        zoom = b.timing()["draws"][-1]["ms"]
        b.hover_cell(310, 312)
        b.screenshot(SHOTS / "report-681-zoomed.png")
        b.pick_year(data["years"][4]["block"])
        year = b.timing()["draws"][-1]["ms"]
        b.reset_zoom()
        b.pick_year(data["years"][9]["block"])
        b.compare(data["years"][0]["block"])
        b.screenshot(SHOTS / "report-681-compare.png")
        b.compare(None)
        b.click_scale()
        scale = b.timing()["draws"][-1]["ms"]
        all_read = b.wait_for("return window.psTiming.allDecoded", 120)
        size = (self.dir / "big.html").stat().st_size
        print(f"\n  681 locations x 10 years, {size} bytes: page opened in {opened:.2f} s, first heatmap drawn "
              f"{first:.0f} ms after the page began (its script {t['script']:.0f} ms, first year read "
              f"{t['decoded']['1']:.0f} ms, all years {all_read:.0f} ms); redraws: zoom {zoom:.1f} ms, another year {year:.1f} ms, scale switch "
              f"{scale:.1f} ms; {m} rows; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores",
              file=sys.stderr)
        b.click_scale()


@unittest.skipIf(WHY_NOT, WHY_NOT)
class WithoutScript(unittest.TestCase):
    def test_the_static_pictures_show_without_javascript(self):
        with tempfile.TemporaryDirectory(prefix="ps-report-") as d, page_driver.Browser(javascript=False) as b:
            folder = pathlib.Path(d)
            for job in ("trial", "network"):
                for ext in ("PRX", "NAQ"):
                    shutil.copy(ROOT / "examples" / f"{job}.{ext}", folder / f"{job}.{ext}")
                run_job(folder, job)
                data = page_data(folder / f"{job}.html")
                with self.subTest(job=job):
                    b.open(folder / f"{job}.html", wait=False)
                    self.assertFalse(b.find("#ps-app").is_displayed())
                    pictures = b.find_all(".ps-static svg.heatmap")
                    self.assertEqual(len(pictures), sum(1 for y in data["years"] if y["retained"]))
                    self.assertTrue(all(p.is_displayed() for p in pictures))
                    self.assertIn("Eliminated locations", b.find("body").text)
                    self.assertTrue(b.find("svg.grid").is_displayed())
            b.screenshot(SHOTS / "report-network-static.png")


if __name__ == "__main__":
    if WHY_NOT:
        print(f"SKIPPED: {WHY_NOT}", file=sys.stderr)  # ctest counts the whole file as skipped
    unittest.main()
