#!/usr/bin/python3
"""The report page's script in a real browser: pages built by the harness
(page_harness.py) from made-up data are opened in headless Chromium and
used as a person would; what the page shows is checked against the
harness's own data. Skips, saying why, when Selenium or Chromium is missing.

    /usr/bin/python3 tests/report/page_script_test.py [-v] [-k NAME]

It also prints how long the first heatmap and redraws take on large pages
and leaves screenshots in build/ (a measurement to read, not a check);
PROXSCREEN_PAGE_LARGE=0 leaves that out, as the suite run by ctest does.
"""

import os

import math
import pathlib
import re
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import page_driver  # noqa: E402
import page_harness  # noqa: E402

ROOT = HERE.parents[1]
SHOTS = ROOT / "build"
WHY_NOT = page_driver.missing()
LARGE = os.environ.get("PROXSCREEN_PAGE_LARGE", "1") != "0"


def hexes(stops):
    return ["#" + stops[6 * k:6 * k + 6] for k in range(256)]


def stop(v, lo, hi):
    """The palette stop of a value on [lo, hi]: the nearest of 256 evenly
    spaced stops, the ends for what lies beyond."""
    return min(255, max(0, math.floor(255 * (v - lo) / (hi - lo) + 0.5)))


def in_domain(model, v, diagonal):
    if not math.isfinite(v):
        return False
    return (diagonal or v >= 0) if model.measure == "sed" else -1 <= v <= 1


def number(text):
    return {"∞": math.inf, "-∞": -math.inf, "NaN": math.nan}.get(text) if text in ("∞", "-∞", "NaN") else float(text)


def same_value(shown, expected):
    """The value shown to 4 significant digits."""
    if math.isnan(expected):
        return math.isnan(shown)
    if math.isinf(expected):
        return shown == expected
    return abs(shown - expected) <= 5e-4 * max(abs(expected), 1e-30)


def label(model, loc):
    return f"{model.display(loc)} ({loc})"


def interesting_cells(model, year):
    """Cells of a year by leaf position (row, col) with what makes each one
    worth hovering: a plain value, the diagonal, empty, outside the domain,
    a hostile name."""
    m = len(year.retained)
    found = {}
    for row in range(m):
        for col in range(m):
            la, lb = year.loc_at_row(row), year.loc_at_row(col)
            v, _, _, yc = year.cell(la, lb)
            if row == col:
                kind = "diagonal"
            elif yc == 0:
                kind = "empty"
            elif not in_domain(model, v, False):
                kind = "outside " + ("nan" if math.isnan(v) else "inf" if math.isinf(v) else "value")
            elif model.names[la - 1] in page_harness.HOSTILE and row > col:
                kind = "hostile " + str(la)
            else:
                kind = "plain upper" if row < col else "plain lower"
            found.setdefault(kind, (row, col))
    return found


def expected_tip(model, year, row, col):
    """What the tooltip must say of a cell: its first line, the value (or a
    word) and the counts line."""
    la, lb = year.loc_at_row(row), year.loc_at_row(col)
    v, g, l, yc = year.cell(la, lb)
    pair = f"{label(model, la)} × {label(model, lb)}"
    counts = f"comparisons: {g} genotype, {l} location, {yc} year"
    if yc == 0:
        return pair, "empty cell", None, counts
    if row == col and model.measure == "sed":
        return pair, "own r", v, counts
    what = "SED" if model.measure == "sed" else "r"
    return pair, what if in_domain(model, v, row == col) else what + " outside the domain", v, counts


@unittest.skipIf(WHY_NOT, WHY_NOT)
class PageScript(unittest.TestCase):
    """Pages of 40 locations over 3 years, SED and r, one browser."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="ps-page-")
        cls.pages = {}
        for key, (n, years, measure, seed, compress, csp) in {
            "sed": (40, 3, "sed", 7, True, True),
            "r": (40, 3, "r", 8, False, True),
            "open": (40, 3, "sed", 9, True, False),
        }.items():
            model, text = page_harness.build(n, years, measure, seed, compress, csp)
            path = pathlib.Path(cls.dir.name) / f"{key}.html"
            path.write_text(text, encoding="utf-8")
            cls.pages[key] = (model, path)
        cls.browser = page_driver.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.dir.cleanup()

    def open(self, key):
        model, path = self.pages[key]
        self.browser.open(path)
        self.browser.console_errors()
        return model

    def tearDown(self):
        errors = self.browser.console_errors()
        self.assertEqual(errors, [], "the browser console had errors")

    # ---- hover ----
    def check_tip(self, model, year, row, col, text, section=None):
        """The tooltip `text` says what the cell holds; with `section`, the
        part under that year's title (two years side by side)."""
        pair, what, value, counts = expected_tip(model, year, row, col)
        lines = text.split("\n")
        self.assertEqual(lines[0], pair)
        body = lines[1:]
        if section:
            titles = [y.name or f"Year {y.index}" for y in model.years]
            self.assertIn(section, body)
            body = body[body.index(section) + 1:]
            body = body[:next((k for k, s in enumerate(body) if s in titles), len(body))]
        self.assertIn(counts, body)
        head = body[0]
        if what == "empty cell":
            self.assertTrue(head.startswith("empty cell"), head)
            return
        if what.endswith("outside the domain"):
            self.assertIn("outside the domain", head)
            what = what.split()[0]
        shown = re.match(re.escape(what) + r" (\S+?)(?::|$| )", head)
        self.assertTrue(shown, f"{head!r} does not begin with {what}")
        self.assertTrue(same_value(number(shown.group(1)), value), f"{head!r}: expected {value!r}")

    def test_hover_names_the_pair_its_value_and_its_counts(self):
        for key in ("sed", "r"):
            model = self.open(key)
            for block in (1, 3):
                year = model.years[block - 1]
                self.browser.pick_year(block)
                for kind, (row, col) in interesting_cells(model, year).items():
                    with self.subTest(page=key, year=block, cell=kind):
                        self.check_tip(model, year, row, col, self.browser.hover_cell(row, col))
            kinds = interesting_cells(model, model.years[0])
            for needed in ("diagonal", "empty", "outside nan", "outside inf", "outside value", "plain upper"):
                self.assertIn(needed, kinds, f"the {key} page lacks a cell of this kind")

    def test_cells_take_the_colour_of_their_value_on_the_scale(self):
        model = self.open("sed")
        pal = model.palette
        scale = hexes(pal["scale"])

        def largest(y):
            return max(v for a in range(len(y.retained)) for b in range(a)
                       for v, _, _, yc in [y.cell(y.retained[a], y.retained[b])] if yc > 0 and math.isfinite(v) and v >= 0)
        # The year whose own scale is the shortest, so that the two differ.
        year = min(model.years, key=largest)
        m = len(year.retained)
        shared, own = max(largest(y) for y in model.years), largest(year)
        self.assertLess(own, shared)
        self.browser.pick_year(year.block)

        def expected(row, col, top):
            v, _, _, yc = year.cell(year.loc_at_row(row), year.loc_at_row(col))
            if yc == 0:
                return pal["empty"]
            if row == col:
                return pal["diagonal"]
            if not in_domain(model, v, False):
                return pal["outside"]
            return scale[stop(v, 0.0, top)]
        cells = list(interesting_cells(model, year).values()) + [(r, (r * 7 + 3) % m) for r in range(0, m, 5)]
        for top, caption in ((shared, "the largest of all years"), (own, "this year's largest")):
            self.assertIn(caption, self.browser.find("#ps-legend").text)
            for row, col in cells:
                at = self.browser.cell_centre(row, col)
                with self.subTest(scale=caption, row=row, col=col):
                    self.assertEqual(self.browser.pixel("#ps-heat", at["x"], at["y"]), expected(row, col, top))
            self.assertEqual(self.browser.find("#ps-scale").get_attribute("aria-pressed"), str(top == shared).lower())
            self.browser.click_scale()

    def test_year_counts_view_colours_each_cell_by_its_years(self):
        model = self.open("r")
        counts = hexes(model.palette["counts"])
        self.browser.pick_year(3)
        self.browser.pick_view("years")
        year = model.years[2]
        hi = len(model.years)
        for row, col in list(interesting_cells(model, year).values()) + [(4, 9), (9, 4), (11, 11)]:
            _, _, _, yc = year.cell(year.loc_at_row(row), year.loc_at_row(col))
            at = self.browser.cell_centre(row, col)
            with self.subTest(row=row, col=col, years=yc):
                want = model.palette["empty"] if yc == 0 else counts[stop(yc, 1, hi)]
                self.assertEqual(self.browser.pixel("#ps-heat", at["x"], at["y"]), want)
        # The legend: a swatch for each of 1, 2 and 3 years, in those colours.
        self.assertIn("years of comparisons behind a cell", self.browser.find("#ps-legend").text)
        swatches = self.browser.js(
            "return [...document.querySelectorAll('#ps-legend .ps-sw')].map((e) => "
            "[e.parentElement.textContent, getComputedStyle(e).backgroundColor])")
        rgb = lambda h: "rgb(%d, %d, %d)" % tuple(int(h[k:k + 2], 16) for k in (1, 3, 5))
        self.assertEqual(swatches[:3], [[str(k), rgb(counts[stop(k, 1, 3)])] for k in (1, 2, 3)])

    # ---- search ----
    def hits(self):
        return sorted({int(e.get_attribute("data-loc")) for e in self.browser.find_all(".ps-hit")})

    def static_locs(self, loc):
        return len(self.browser.find_all(f'[data-loc="{loc}"]'))

    def assert_marked(self, loc):
        """The location's leaf and row are drawn in the highlight colour."""
        hi = self.pages["sed"][0].palette["highlight"]
        row = self.browser.js("return window.psPage.rowOf(arguments[0])", loc)
        self.assertGreaterEqual(row, 0)
        self.browser.js("document.getElementById('ps-over').scrollIntoView({block: 'center'})")
        leaf = self.browser.js("return window.psPage.leafMark(arguments[0])", row)
        self.assertEqual(self.browser.pixel("#ps-heat", leaf["x"], leaf["y"]), hi, "leaf mark")
        centre = self.browser.cell_centre(row, 0)
        edge = centre["y"] - centre["cell"] / 2 - 1
        self.assertEqual(self.browser.pixel("#ps-heat", centre["x"] + 3 * centre["cell"], edge), hi, "row frame")
        top = self.browser.cell_centre(0, row)
        self.assertEqual(self.browser.pixel("#ps-heat", top["x"] - top["cell"] / 2 - 1, top["y"] + 2 * top["cell"]),
                         hi, "column frame")
        return row

    def test_search_finds_by_part_of_a_name_or_by_number_and_marks_the_site(self):
        model = self.open("sed")
        b = self.browser
        b.pick_year(1)
        loc = model.names.index("Horsham") + 1
        said = b.search("HORS")
        self.assertEqual(b.state()["found"], [loc])
        self.assertIn(label(model, loc), said)
        self.assertEqual(self.hits(), [loc])
        self.assertEqual(len(b.find_all(".ps-hit")), self.static_locs(loc))
        row1 = self.assert_marked(loc)
        self.assertEqual(row1, model.years[0].row_of(loc))
        # The mark stays through a change of year, at the site's row there.
        b.pick_year(3)
        self.assertEqual(b.state()["found"], [loc])
        self.assertEqual(self.assert_marked(loc), model.years[2].row_of(loc))
        self.assertEqual(self.hits(), [loc])

        # A number finds that location first, then the names that hold it;
        # several numbers find theirs in the order given.
        cases = [("7", [7], lambda k, s: "7" in s), ("#12", [12], lambda k, s: "#12" in s),
                 ("3, 16", [3, 16], lambda k, s: False), ("zür", [], lambda k, s: "zür" in s.lower()),
                 ("東京", [], lambda k, s: "東京" in s), ("a", [], lambda k, s: "a" in s.lower()),
                 ("</SCRIPT>", [], lambda k, s: "</script>" in s.lower())]
        for query, first, rule in cases:
            with self.subTest(query=query):
                said = b.search(query)
                want = first + [k for k, s in enumerate(model.names, 1) if k not in first and rule(k, s)]
                self.assertTrue(want)
                self.assertEqual(b.state()["found"], want)
                self.assertEqual(self.hits(), sorted(k for k in want if self.static_locs(k)))
                if len(want) > 1:
                    self.assertIn(f"{len(want)} sites match: {label(model, want[0])}, ", said)
                else:
                    self.assertIn(label(model, want[0]), said)
        self.assertIn("Nothing matches", b.search("no such site"))
        self.assertEqual((b.state()["found"], self.hits()), ([], []))
        b.search("")
        self.assertEqual((b.find("#ps-found").text, self.hits()), ("", []))

    # ---- zoom, years, compare ----
    def test_zoom_by_wheel_and_drag_keeps_hover_true_and_resets(self):
        model = self.open("sed")
        b = self.browser
        b.pick_year(1)
        year = model.years[0]
        m = len(year.retained)
        b.wheel(10, 12, 3)
        z = b.state()["zoom"]
        self.assertLess(z["size"], m)
        self.assertTrue(z["row"] <= 10 < z["row"] + z["size"] and z["col"] <= 12 < z["col"] + z["size"], z)
        self.check_tip(model, year, 10, 12, b.hover_cell(10, 12))
        b.reset_zoom()
        self.assertEqual(b.state()["zoom"], {"row": 0, "col": 0, "size": m})
        # A zoomed view shows at least a 64th of the panel's side in cells:
        # the rectangle starts where it was dragged from, as long as that
        # many rows follow.
        b.drag((10, 5), (16, 9))
        z = b.state()["zoom"]
        self.assertEqual((z["row"], z["col"]), (10, 5))
        self.assertGreaterEqual(z["size"], 7)
        self.assertLess(z["size"], m)
        self.assertLessEqual(z["row"] + z["size"], m)
        self.check_tip(model, year, 14, 6, b.hover_cell(14, 6))
        # Shift and drag moves the zoomed view.
        b.drag((12, 7), (15, 7), shift=True)
        self.assertEqual(b.state()["zoom"]["row"], 7)
        b.wheel(12, 7, -40)
        self.assertEqual(b.state()["zoom"]["size"], m)

    def test_compare_shows_the_earlier_year_in_the_later_years_order(self):
        model = self.open("sed")
        b = self.browser
        b.pick_year(1)
        b.compare(3)
        self.assertEqual((b.state()["year"], b.state()["compare"]), (1, 3))
        early, late = model.years[0], model.years[2]
        self.assertEqual(b.state()["rows"], len(late.retained))
        absent = [r for r in range(len(late.retained)) if early.pos(late.loc_at_row(r)) < 0]
        present = [r for r in range(len(late.retained)) if early.pos(late.loc_at_row(r)) >= 0]
        self.assertTrue(absent and len(present) > 3)
        row, col = present[1], present[3]
        text = b.hover_cell(row, col, panel=0)
        # The earlier year's cell of the same pair, then the later year's.
        self.check_tip(model, early, early.row_of(late.loc_at_row(row)), early.row_of(late.loc_at_row(col)),
                       text, section=early.name)
        self.check_tip(model, late, row, col, text, section=late.name)
        text = b.hover_cell(absent[0], present[0], panel=1)
        self.assertIn(f"{early.name}\nempty: not retained in this year", text)
        self.check_tip(model, late, absent[0], present[0], text, section=late.name)
        # The earlier panel's cell of an absent location is drawn empty.
        at = b.cell_centre(absent[0], present[0], panel=0)
        self.assertEqual(b.pixel("#ps-heat", at["x"], at["y"]), model.palette["empty"])
        b.compare(None)
        self.assertIsNone(b.state()["compare"])

    def test_opens_on_the_last_year_as_wide_as_the_page(self):
        model = self.open("r")
        b = self.browser
        self.assertEqual(b.state()["year"], model.years[-1].block)
        self.assertEqual(b.find("#ps-year").get_attribute("value"), str(len(model.years) - 1))
        m = len(model.years[-1].retained)
        # The panel takes the page's width beside the dendrogram and the
        # names, up to 48 px a cell, whatever the window's height.
        box = b.panel()
        left, width = b.js("const a = document.getElementById('ps-app'); "
                           "return [a.getBoundingClientRect().left, a.clientWidth]")
        room = width - (box["x"] - left) - 16
        self.assertGreater(room, 700)
        self.assertEqual(box["size"], min(int(room), 48 * m))
        # Over 600 sites in a window narrower than that: still a pixel a cell,
        # the figure scrolling sideways.
        model676, text = page_harness.build(676, 1, "r", 12)
        path = pathlib.Path(self.dir.name) / "676.html"
        path.write_text(text, encoding="utf-8")
        try:
            b.driver.set_window_size(800, 900)
            b.open(path, timeout=120)
            box = b.panel()
            year = model676.years[0]
            m = len(year.retained)
            self.assertEqual(b.state()["rows"], m)
            self.assertGreater(m, 600)
            self.assertGreaterEqual(box["size"], m)
            self.assertEqual(box["overview"], 0)
            self.check_tip(model676, year, m - 1, 300, b.hover_cell(m - 1, 300))
        finally:
            b.driver.set_window_size(1400, 1000)

    def test_clicking_a_pair_shows_its_cell_in_the_last_year(self):
        model = self.open("sed")
        b = self.browser
        last = model.years[-1]
        rows = b.find_all("tr[data-pair]")
        self.assertEqual(len(rows), len(model.pairs_listed()))
        for row, (a, c) in zip(rows, model.pairs_listed()):
            with self.subTest(pair=(a, c)):
                b.pick_year(1)
                b.click(row)
                b.wait_drawn_again()
                lo, hi = min(a, c), max(a, c)
                state = b.state()
                self.assertEqual((state["year"], state["compare"], state["found"]), (last.block, None, [lo, hi]))
                self.assertEqual(b.find("#ps-search").get_attribute("value"), f"{lo}, {hi}")
                if last.row_of(lo) < 0 or last.row_of(hi) < 0:
                    self.assertIsNone(state["cursor"])
                    self.assertIn(f"1 of them retained in {last.name or 'Year %d' % last.index}", b.find("#ps-found").text)
                    continue
                self.assertEqual(state["cursor"], {"row": last.row_of(lo), "col": last.row_of(hi)})
                self.check_tip(model, last, last.row_of(lo), last.row_of(hi), b.tooltip())
        b.search("")

    def test_sites_never_compared_are_joined_apart_and_their_cell_is_empty(self):
        model = self.open("sed")
        b = self.browser
        b.pick_year(1)
        year = model.years[0]
        self.assertTrue(year.uncompared)
        drawn = [b.js("return window.psPage.merge(arguments[0])", k) for k in range(len(year.merges))]
        leftmost = min(d["x"] for d in drawn)
        for k, d in enumerate(drawn):
            with self.subTest(merge=k):
                self.assertEqual(d["dashed"], k in year.uncompared)
                if d["dashed"]:
                    self.assertEqual(d["x"], leftmost)
        # Drawn in a grey of its own, never the tree's dark lines.
        k = year.uncompared[0]
        d = drawn[k]
        shades = [b.pixel("#ps-heat", d["x"] + dx, y) for dx in (-0.5, 0.5)
                  for y in range(int(d["top"]) + 1, int(d["bottom"]))]
        # Dashes: the grey and the canvas left clear between them (read as
        # #000000); nothing of the tree's dark lines.
        rgb = [tuple(int(s[i:i + 2], 16) for i in (1, 3, 5)) for s in shades]
        grey = sum(1 for c in rgb if 120 <= min(c) and max(c) - min(c) < 40 and max(c) < 245)
        clear = sum(1 for c in rgb if c == (0, 0, 0))
        dark = sorted({s for s, c in zip(shades, rgb) if c != (0, 0, 0) and max(c) < 110})
        self.assertTrue(grey and clear, f"{grey} grey and {clear} clear pixels")
        self.assertEqual(dark, [])
        # Their cell is drawn empty, in a colour that is neither end of the scale.
        sides = model.sides_of_root(year)
        self.assertEqual(k, len(year.merges) - 1)
        a, c = year.retained[sides[0][0]], year.retained[sides[1][0]]
        at = b.cell_centre(year.row_of(a), year.row_of(c))
        self.assertEqual(b.pixel("#ps-heat", at["x"], at["y"]), model.palette["empty"])
        self.assertNotIn(model.palette["empty"], (hexes(model.palette["scale"])[0], hexes(model.palette["scale"])[-1]))
        self.assertIn("empty cell", b.hover_cell(year.row_of(a), year.row_of(c)))

    def test_a_damaged_year_says_so_and_the_others_still_draw(self):
        model, path = self.pages["sed"]
        text = path.read_text(encoding="utf-8")
        start = text.index('id="ps-cells-2"')
        start = text.index(">", start) + 1
        broken = text[:start] + text[start + 40:]
        bad = pathlib.Path(self.dir.name) / "damaged.html"
        bad.write_text(broken, encoding="utf-8")
        b = self.browser
        b.open(bad)
        b.pick_year(2)
        self.assertIn("cannot be read", b.find("#ps-note").text)
        self.assertFalse(b.find(".ps-figure").is_displayed())
        b.pick_year(3)
        self.assertTrue(b.find(".ps-figure").is_displayed())
        year = model.years[2]
        self.check_tip(model, year, 3, 2, b.hover_cell(3, 2))
        # Data of another format: the page stays as it would be without
        # script, and says why.
        bad.write_text(text.replace('{"format": 1,', '{"format": 2,', 1), encoding="utf-8")
        b.open(bad, wait=False)
        b.wait_drawn()
        self.assertIn("not available", b.find("#ps-app").text)
        self.assertTrue(all(e.is_displayed() for e in b.find_all(".ps-static")))

    def test_more_cells_than_pixels_each_pixel_shows_the_cell_it_names(self):
        model, text = page_harness.build(1200, 1, "r", 4)
        path = pathlib.Path(self.dir.name) / "wide.html"
        path.write_text(text, encoding="utf-8")
        b = self.browser
        b.open(path, timeout=120)
        year, scale = model.years[0], hexes(model.palette["scale"])
        m = len(year.retained)
        box = b.panel()
        side = box["overview"]
        self.assertTrue(0 < side < m, box)
        for u, v in ((0, 0), (side - 1, side - 1), (side // 3, 17), (101, side // 2 + 1), (side // 2, side // 2)):
            row, col = (math.floor((v + 0.5) * m / side), math.floor((u + 0.5) * m / side))
            x, y = b.panel_point(u, v)
            with self.subTest(pixel=(u, v), cell=(row, col)):
                self.check_tip(model, year, row, col, b.hover_point(x, y))
                value, _, _, yc = year.cell(year.loc_at_row(row), year.loc_at_row(col))
                want = (model.palette["empty"] if yc == 0 else model.palette["outside"]
                        if not in_domain(model, value, row == col) else scale[stop(value, -1.0, 1.0)])
                self.assertEqual(b.pixel("#ps-heat", x + 0.5, y + 0.5), want)

    def test_browsers_without_the_newest_features(self):
        model, path = self.pages["sed"]
        b = self.browser
        year = model.years[0]
        cells = list(interesting_cells(model, year).items())
        # Without Uint8Array.fromBase64 the cells are read through atob.
        handle = b.before_scripts("delete Uint8Array.fromBase64;")
        try:
            b.open(path)
            b.pick_year(1)
            self.assertIsNone(b.js("return Uint8Array.fromBase64"))
            for kind, (row, col) in cells:
                with self.subTest(cell=kind):
                    self.check_tip(model, year, row, col, b.hover_cell(row, col))
        finally:
            b.forget(handle)
        # Without DecompressionStream the page stays static and says why.
        handle = b.before_scripts("delete window.DecompressionStream;")
        try:
            b.open(path)
            self.assertIn("cannot inflate", b.find("#ps-app").text)
            self.assertTrue(all(e.is_displayed() for e in b.find_all(".ps-static")))
        finally:
            b.forget(handle)

    def test_a_year_of_one_location_and_a_year_of_none(self):
        model, text = page_harness.build(9, 3, "sed", 5, keep={2: 1, 3: 0})
        path = pathlib.Path(self.dir.name) / "thin.html"
        path.write_text(text, encoding="utf-8")
        b = self.browser
        b.open(path)
        # The page opens on the last year, which has none.
        self.assertEqual((b.state()["year"], b.state()["rows"]), (3, 0))
        self.assertIn("No location is retained", b.find("#ps-note").text)
        self.assertIsNone(b.js("return window.psPage.cellCentre(0, 0)"))
        b.pick_year(1)
        self.assertGreater(b.state()["rows"], 1)
        b.pick_year(2)
        self.assertEqual(b.state()["rows"], 1)
        self.check_tip(model, model.years[1], 0, 0, b.hover_cell(0, 0))
        b.press("+", css="#ps-over")
        self.assertEqual(b.state()["zoom"]["size"], 1)
        b.pick_year(3)
        self.assertEqual(b.state()["rows"], 0)
        self.assertIn(f"{label(model, 1)}: eliminated in {model.years[2].name} (taken ", b.search("wagga"))
        b.compare(1)
        self.assertEqual(b.state()["rows"], 0)

    # ---- safety, no script, print ----
    def test_hostile_names_run_nothing_and_show_literally(self):
        model = self.open("open")  # no Content-Security-Policy: the script alone keeps them inert
        b = self.browser
        tags = {t: len(b.find_all(t)) for t in page_harness.HOSTILE_TAGS}
        for name in [s for s in page_harness.HOSTILE if s]:
            loc = model.names.index(name) + 1
            with self.subTest(name=name):
                said = b.search(name)
                self.assertIn(loc, b.state()["found"])
                self.assertIn(f"{name} ({loc})", said)
                for y in model.years:
                    if y.row_of(loc) >= 0:
                        b.pick_year(y.block)
                        row = y.row_of(loc)
                        text = b.hover_cell(row, 0 if row else 1)
                        self.assertTrue(text.startswith(f"{name} ({loc}) × "), text)
                        break
        empty = model.names.index("") + 1
        self.assertIn(f"#{empty} ({empty})", b.search(str(empty)))
        self.assertIsNone(b.alert_text())
        self.assertIsNone(b.js("return window.__pwned"))
        self.assertEqual({t: len(b.find_all(t)) for t in page_harness.HOSTILE_TAGS}, tags)
        self.assertEqual(tags, {"script": 2 + len(model.years), "img": len(model.years), "b": 0})
        options = [e.text for e in b.find_all("#ps-year option")]
        self.assertEqual(options, [f"Year {y.index}: {y.name or 'Year %d' % y.index}" for y in model.years])

    def test_print_shows_the_static_pictures_and_hides_the_viewer(self):
        self.open("sed")
        (viewer, pictures), (viewer_printed, printed) = self.browser.screen_and_print()
        self.assertTrue(viewer)
        self.assertFalse(any(pictures))
        self.assertFalse(viewer_printed)
        self.assertTrue(all(printed))

    # ---- keyboard ----
    def test_keyboard_reaches_every_control_and_moves_a_cell_cursor(self):
        model = self.open("sed")
        b = self.browser
        order = b.tab_order(30, until="ps-over")
        viewer = ["ps-year", "ps-compare", "ps-view", "ps-scale", "ps-reset", "ps-search", "ps-over"]
        self.assertEqual([x for x in order if x in viewer], viewer, order)
        year = model.years[-1]
        m = len(year.retained)
        self.check_tip(model, year, 0, 0, b.tooltip())
        b.press(page_driver.Keys.ARROW_DOWN, page_driver.Keys.ARROW_DOWN, page_driver.Keys.ARROW_RIGHT)
        self.assertEqual(b.state()["cursor"], {"row": 2, "col": 1})
        self.check_tip(model, year, 2, 1, b.tooltip())
        b.press("+")
        z = b.state()["zoom"]
        self.assertLess(z["size"], m)
        self.assertTrue(z["row"] <= 2 < z["row"] + z["size"], z)
        b.press("+")
        self.assertLess(b.state()["zoom"]["size"], z["size"])
        # The cursor walks out of the zoomed view: the view follows it.
        b.press(*[page_driver.Keys.ARROW_DOWN] * 30)
        z = b.state()["zoom"]
        last = min(32, m - 1)
        self.assertEqual(b.state()["cursor"], {"row": last, "col": 1})
        self.assertTrue(z["row"] <= last < z["row"] + z["size"], z)
        self.check_tip(model, year, last, 1, b.tooltip())
        b.press("0")
        self.assertEqual(b.state()["zoom"]["size"], m)
        b.press("-")
        b.press("+", "+")
        self.assertLess(b.state()["zoom"]["size"], m)
        b.press(page_driver.Keys.ESCAPE)
        self.assertEqual(b.state()["zoom"]["size"], m)
        # The year select answers the keyboard too.
        b.press(page_driver.Keys.ARROW_UP, css="#ps-year")
        b.wait_drawn_again()
        self.assertEqual(b.state()["year"], model.years[-2].block)


@unittest.skipIf(WHY_NOT, WHY_NOT)
class PageWithoutScript(unittest.TestCase):
    def test_the_static_part_shows_without_javascript(self):
        model, text = page_harness.build(12, 2, "r", 3)
        with tempfile.TemporaryDirectory(prefix="ps-page-") as d, page_driver.Browser(javascript=False) as b:
            path = pathlib.Path(d) / "page.html"
            path.write_text(text, encoding="utf-8")
            b.open(path, wait=False)
            self.assertFalse(b.find("#ps-app").is_displayed())
            pictures = b.find_all(".ps-static img")
            self.assertEqual(len(pictures), len(model.years))
            for img, year in zip(pictures, model.years):
                self.assertTrue(img.is_displayed())
                self.assertEqual(int(img.get_attribute("naturalWidth")), len(year.retained))
            self.assertIn("Eliminated locations", b.find("body").text)


@unittest.skipIf(WHY_NOT, WHY_NOT)
@unittest.skipUnless(LARGE, "large pages are measured when run by hand (PROXSCREEN_PAGE_LARGE=0)")
class LargePages(unittest.TestCase):
    """How long the viewer takes on the sizes it is made for, printed; and
    screenshots to look at."""

    def measure(self, n, years, b, path):
        b.open(path, timeout=120)
        self.assertEqual(b.console_errors(), [])
        t = b.timing()
        first = t["firstDraw"]
        # A third of the way in, at a cell a pixel shows in an overview.
        rows, side = b.state()["rows"], b.panel()["overview"]
        third = (2 * (side // 3) + 1) * rows // (2 * side) if side else rows // 3
        b.wheel(third, third, 4)
        zoom = b.timing()["draws"][-1]["ms"]
        b.pick_year(2)
        year = b.timing()["draws"][-1]["ms"]
        b.pick_year(1)
        back = b.timing()["draws"][-1]["ms"]
        b.click_scale()
        scale = b.timing()["draws"][-1]["ms"]
        all_read = b.wait_for("return window.psTiming.allDecoded", 120)
        print(f"\n  {n} locations x {years} years: first heatmap drawn {first:.0f} ms after opening "
              f"(script started {t['script']:.0f} ms, first year read {t['decoded']['1']:.0f} ms, all years read "
              f"{all_read:.0f} ms); redraws: zoom {zoom:.1f} ms, another year {year:.1f} ms, back to the first "
              f"{back:.1f} ms, scale switch {scale:.1f} ms; load average {os.getloadavg()[0]:.1f} "
              f"on {os.cpu_count()} cores", file=sys.stderr)
        self.assertEqual(b.console_errors(), [])

    def test_timings_and_screenshots(self):
        SHOTS.mkdir(exist_ok=True)
        with tempfile.TemporaryDirectory(prefix="ps-page-") as d, page_driver.Browser(width=1400, height=1100) as b:
            for n, years, measure in ((6, 3, "sed"), (681, 10, "sed"), (2000, 3, "r")):
                model, text = page_harness.build(n, years, measure, n)
                path = pathlib.Path(d) / f"page-{n}.html"
                path.write_text(text, encoding="utf-8")
                if n == 6:
                    b.open(path)
                    b.search("Wagga")
                    b.pick_year(1)
                    b.compare(3)
                    b.hover_cell(1, 2, panel=1)
                    b.screenshot(SHOTS / "page-6.png")
                    continue
                self.measure(n, years, b, path)
                if n == 681:
                    b.reset_zoom()
                    b.search("Moree")
                    b.js("document.getElementById('ps-legend').scrollIntoView()")
                    b.screenshot(SHOTS / "page-681.png")
                    b.drag((300, 300), (330, 330))
                    b.hover_cell(310, 312)
                    b.screenshot(SHOTS / "page-681-zoomed.png")
                    b.pick_view("years")
                    b.screenshot(SHOTS / "page-681-years.png")
                else:
                    b.reset_zoom()
                    b.js("document.getElementById('ps-legend').scrollIntoView()")
                    b.screenshot(SHOTS / "page-2000.png")


if __name__ == "__main__":
    if WHY_NOT:
        print(f"SKIPPED: {WHY_NOT}", file=sys.stderr)  # ctest counts the whole file as skipped
    unittest.main()
