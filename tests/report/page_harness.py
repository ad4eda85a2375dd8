#!/usr/bin/python3
"""A report page built from made-up data, exactly as the report writer lays
it out (the contract stands at the top of src/report/page/opening.js): the
static part, the viewer's JSON, the cells of every year block and page.css
and the page's script, joined from its parts as the build joins them,
inlined. The tests of the page script drive such pages in a browser
and check what it shows against the data kept here.

    page_harness.py LOCATIONS YEARS r|sed SEED deflate|none OUT.html

The data: a hidden tree over all locations gives every pair a distance
(the height where the tree joins them), so each year's heatmap shows the
blocks of a clustered matrix; locations join in later years (no comparisons
before), some are eliminated, some cells are empty, a few values lie outside
the measure's domain, and the first names are hostile (markup, quotes,
`</script>`, an empty name, letters beyond ASCII).
"""

import argparse
import base64
import hashlib
import html
import json
import math
import pathlib
import random
import re
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGE_PARTS = ROOT / "src" / "report" / "page" / "parts.cmake"
PAGE_CSS = ROOT / "src" / "report" / "page.css"
COLOURS = ROOT / "src" / "report" / "colours.cpp"
COLOUR_HEADER = ROOT / "src" / "report" / "colours.hpp"

# Names that would run, break out of the page or vanish if a page took them
# as markup; each sets window.__pwned or raises an alert if it ever runs.
HOSTILE = [
    "</script><script>window.__pwned=1;alert(1)</script>",
    "",
    '<img src=x onerror="window.__pwned=2;alert(2)">',
    "Zürich 東京 🌾 שלום",
    "\"Quote's\" & <b>bold</b> &amp;",
    "<!--<script>",
]
# Elements a hostile name would add to the page if parsed as markup.
HOSTILE_TAGS = ("script", "img", "b")
PLAIN = ["Wagga", "Narrabri", "Moree", "Horsham", "Roseworth", "Esperance", "Dalby", "Emerald", "Kingaroy",
         "Biloela", "Gatton", "Warwick", "Goondiwindi", "Walgett", "Parkes", "Cowra", "Temora", "Junee",
         "Yanco", "Hay", "Mildura", "Ouyen", "Birchip", "Nhill", "Kaniva", "Minyip", "Longerenong"]

# Outside each measure's domain, for cells that are not empty.
OUTSIDE = {"sed": [-0.5, math.inf, math.nan], "r": [1.3, -math.inf, math.nan]}


def page_script():
    """The page's script as the build joins it: the parts that parts.cmake
    lists, in its order, each without its header (its opening "//" lines and
    the empty line after them), an empty line between two parts."""
    listing = re.search(r"set\(PROXSCREEN_PAGE_SCRIPT_PARTS(.*?)\)", PAGE_PARTS.read_text(encoding="utf-8"), re.S)
    if not listing:
        raise SystemExit(f"{PAGE_PARTS}: no list of the script's parts")
    texts = []
    for name in listing.group(1).split():
        path = PAGE_PARTS.parent / name
        text = path.read_bytes().decode("utf-8")
        header = re.match(r"(?://[^\n]*\n)+\n", text)
        if not header:
            raise SystemExit(f"{path}: no header")
        texts.append(text[header.end():])
    return "\n".join(texts)


def f32(v):
    """The value as float32 keeps it."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def tri(a, b):
    """Index of cell (a, b) of a packed lower triangle, diagonal included."""
    if b > a:
        a, b = b, a
    return a * (a + 1) // 2 + b


def anchors(name):
    """The colour scheme's anchors as the writer's colour functions hold them."""
    text = COLOURS.read_text(encoding="utf-8")
    found = re.search(r"k" + name + r"\{\{(.*?)\}\};", text, re.S)
    if not found:
        raise SystemExit(f"{COLOURS}: no k{name} anchors found")
    return [tuple(int(x, 16) for x in t) for t in re.findall(r"\{0x(\w\w), 0x(\w\w), 0x(\w\w)\}", found.group(1))]


def named_colour(name):
    found = re.search(r"k" + name + r"\{0x(\w\w), 0x(\w\w), 0x(\w\w)\}", COLOUR_HEADER.read_text(encoding="utf-8"))
    if not found:
        raise SystemExit(f"{COLOUR_HEADER}: no k{name} colour found")
    return "#" + "".join(found.groups())


def along(points, t):
    """Linear between the anchors, as the writer's colour functions run."""
    if not t > 0:
        return points[0]
    if t >= 1:
        return points[-1]
    pos = t * (len(points) - 1)
    k = int(pos)
    f = pos - k
    return tuple(int(math.floor(a + f * (b - a) + 0.5)) for a, b in zip(points[k], points[k + 1]))


def palette(measure):
    rdbu, ylgnbu = anchors("RdBu"), anchors("YlGnBu")
    scale = rdbu if measure == "r" else ylgnbu
    stops = lambda pts: "".join("%02x%02x%02x" % along(pts, k / 255) for k in range(256))
    return {
        "scale": stops(scale),
        "counts": stops(ylgnbu),
        "empty": named_colour("Missing"),
        "diagonal": named_colour("OwnValue"),
        "outside": "#000000",
        "highlight": "#e6007e",
    }


class Year:
    """One year block as the page holds it, and the cells behind it."""

    def __init__(self, block):
        self.block = block
        self.index = block
        self.name = ""
        self.status = []
        self.retained = []
        self.leaves = []
        self.merges = []
        self.values = []  # float32 values, packed lower triangle over retained
        self.g, self.l, self.y = [], [], []
        self.eliminations = []
        self.groups = []
        self.uncompared = []
        self.threshold = None
        self.max = None

    def pos(self, loc):
        return self.retained.index(loc) if loc in self.retained else -1

    def loc_at_row(self, row):
        return self.retained[self.leaves[row]]

    def row_of(self, loc):
        p = self.pos(loc)
        return self.leaves.index(p) if p >= 0 else -1

    def cell(self, loc_a, loc_b):
        """(value, g, l, y) of a pair of retained locations."""
        i = tri(self.pos(loc_a), self.pos(loc_b))
        return self.values[i], self.g[i], self.l[i], self.y[i]

    def widths(self):
        def width(values):
            top = max([abs(v) for v in values] + [0])
            return 1 if top <= 127 else 2 if top <= 32767 else 4
        return [width(self.g), width(self.l), width(self.y)]


class Model:
    def __init__(self, n, years, measure, seed, keep=None):
        """`keep` maps a block to how many locations at most stay retained in
        it (the others eliminated): 1 and 0 give the years with one cell and
        with none."""
        self.measure = measure
        self.rnd = random.Random(seed)
        self.title = 'Made-up trials <&> "hostile" names'
        # Every second location from the second on has a hostile name.
        plain = iter(PLAIN)
        self.names = [HOSTILE[k // 2] if k % 2 == 1 and k // 2 < len(HOSTILE) else next(plain, f"Site {k + 1}")
                      for k in range(n)]
        self.warnings = ['location 5 "Roseworthy" has 10 characters; it is cut to "Rosewort" <b>not bold</b>']
        self.palette = palette(measure)
        self.tree = self._hidden_tree(n)
        self.years = [self._year(n, b + 1, years, (keep or {}).get(b + 1)) for b in range(years)]

    def display(self, loc):
        return self.names[loc - 1].rstrip() or f"#{loc}"

    # ---- the hidden tree ----
    def _hidden_tree(self, n):
        """Random merges of neighbours in a random line of the locations;
        a parent stands higher than its children. Returns the children and
        heights of the internal nodes (ids n, n+1, ...) and the root."""
        line = list(range(1, n + 1))
        self.rnd.shuffle(line)
        kids, heights = {}, {}
        nodes = [(-loc, 0.0) for loc in line]  # (id, height): -loc for a location, 1, 2, ... for merges
        next_id = 1
        while len(nodes) > 1:
            i = self.rnd.randrange(len(nodes) - 1)
            (a, ha), (b, hb) = nodes[i], nodes[i + 1]
            h = max(ha, hb) + self.rnd.uniform(0.02, 0.12) * (1.0 + 0.25 * math.log(len(nodes)))
            kids[next_id], heights[next_id] = (a, b), h
            nodes[i:i + 2] = [(next_id, h)]
            next_id += 1
        top = max(heights.values(), default=1.0)
        for k in heights:
            heights[k] /= top  # the root at 1
        return kids, heights, nodes[0][0] if nodes else None

    def _year(self, n, block, years, keep):
        rnd = self.rnd
        y = Year(block)
        y.name = ["1994", "1995", "<i>1996</i>", ""][block - 1] if block <= 4 else str(1993 + block)
        # Joining: a sixth of the locations join one a year; before that
        # they have no comparisons. Some are eliminated in some years.
        status = []
        for loc in range(1, n + 1):
            joins = 1 if loc <= n - n // 6 else 1 + (loc % years)
            if block < joins:
                status.append(-1)
            elif rnd.random() < (0.08 if block == joins else 0.02):
                status.append(0)
            else:
                status.append(1)
        if n >= 4 and block == 1:
            status[n - 1] = -1  # a location without comparisons
            status[n - 2] = 0  # an eliminated location
        if all(s != 1 for s in status):
            status[0] = 1
        if keep is not None:
            for loc in [k for k in range(1, n + 1) if status[k - 1] == 1][keep:]:
                status[loc - 1] = 0
        y.status = status
        y.retained = [loc for loc in range(1, n + 1) if status[loc - 1] == 1]
        m = len(y.retained)
        self._cluster(y)
        # The cells: the distance in the hidden tree, with noise.
        # Counts near a year's own level, as genotypes tested in common are:
        # one, two and four bytes wide in the first three years.
        base_g = [40, 3000, 40000][min(block - 1, 2)]
        base_l = 3 if block == 1 else 200
        nn = m * (m + 1) // 2
        values, g, l, yc = [0.0] * nn, [0] * nn, [0] * nn, [0] * nn
        dist = self._distances(y)
        for a in range(m):
            base = a * (a + 1) // 2
            for b in range(a + 1):
                i = base + b
                if a == b:
                    v = 1.0 if self.measure == "r" else rnd.uniform(0.55, 1.0)
                else:
                    d = dist[i]
                    v = (2.0 * d * (1.0 + 0.08 * rnd.gauss(0, 1))) if self.measure == "sed" else 1.0 - 1.7 * d + 0.05 * rnd.gauss(0, 1)
                    v = max(v, 0.0) if self.measure == "sed" else min(max(v, -1.0), 1.0)
                values[i] = f32(v)
                yc[i] = block if rnd.random() < 0.8 else rnd.randint(1, block)
                g[i] = base_g + rnd.randrange(0, 80, 8)
                l[i] = base_l + rnd.randrange(0, 4)
        # Empty cells between retained locations, and values outside the
        # domain in cells that are not.
        off = [tri(a, b) for a in range(m) for b in range(a)] if m > 1 else []
        for i in self._emptied(y, off, block):
            values[i], g[i], l[i], yc[i] = 0.0, 0, 0, 0
        full = [i for i in off if yc[i] > 0]
        for v, i in zip(OUTSIDE[self.measure], rnd.sample(full, min(len(full), 3))):
            values[i] = f32(v)
        y.values, y.g, y.l, y.y = values, g, l, yc
        y.uncompared = self._uncompared(y)
        if self.measure == "sed":
            ok = [values[tri(a, b)] for a in range(m) for b in range(a)
                  if yc[tri(a, b)] > 0 and math.isfinite(values[tri(a, b)]) and values[tri(a, b)] >= 0]
            y.max = max(ok) if ok else None
            y.threshold = sorted(ok)[len(ok) // 10] if ok else None
        else:
            y.threshold = 0.9
        # Eliminations, in an order of their own.
        taken = [loc for loc in range(1, n + 1) if status[loc - 1] == 0]
        rnd.shuffle(taken)
        for k, loc in enumerate(taken):
            others = m + len(taken) - k - 1
            e = {"loc": loc, "order": k + 1, "g": rnd.randint(0, 50), "l": rnd.randint(0, 9), "y": rnd.randint(0, block),
                 "empty_cells": rnd.randint(1, max(1, others))}
            e["reason"] = f"empty cells: y_com {e['y']} below the {others} other locations then retained"
            y.eliminations.append(e)
        # Groups: the pairs the hidden tree joins first.
        y.groups = [sorted(self.retained_pair(y, p)) for p in y.merges[: min(3, len(y.merges))] if p[3] == 2]
        return y

    @staticmethod
    def retained_pair(y, merge):
        return [y.retained[int(merge[0])], y.retained[int(merge[1])]]

    def _cluster(self, y):
        """The hidden tree cut down to the year's retained locations, as
        SciPy's linkage rows over positions into retained, and its leaf
        order (a before b from the root)."""
        kids, heights, root = self.tree
        where = {loc: p for p, loc in enumerate(y.retained)}
        m = len(y.retained)
        kept = {}  # hidden node -> ('leaf', position) or ('node', index into found)
        found = []  # (height, child, child) with children as keys of kept
        # Children before parents: node ids grow with their merge.
        for node in sorted(kids):
            parts = []
            for c in kids[node]:
                if c < 0:
                    if -c in where:
                        parts.append(("leaf", where[-c]))
                elif c in kept:
                    parts.append(kept[c])
            if len(parts) == 2:
                found.append((heights[node], parts[0], parts[1]))
                kept[node] = ("node", len(found) - 1)
            elif len(parts) == 1:
                kept[node] = parts[0]
        # Merge ids by height (children are always lower, so before).
        order = sorted(range(len(found)), key=lambda k: (found[k][0], k))
        ident = {k: m + r for r, k in enumerate(order)}
        size = {}
        for r, k in enumerate(order):
            h, a, b = found[k]
            ia = a[1] if a[0] == "leaf" else ident[a[1]]
            ib = b[1] if b[0] == "leaf" else ident[b[1]]
            ia, ib = min(ia, ib), max(ia, ib)
            s = size.get(ia, 1) + size.get(ib, 1)
            size[m + r] = s
            y.merges.append([ia, ib, round(h, 6), s])
        # Leaves: from the root, a before b.
        leaves, stack = [], [2 * m - 2] if m > 1 else ([0] if m == 1 else [])
        while stack:
            c = stack.pop()
            if c < m:
                leaves.append(c)
            else:
                a, b = y.merges[c - m][:2]
                stack += [b, a]
        y.leaves = leaves

    def _emptied(self, y, off, block):
        """The cells of a year left empty: a few at random and, in the first
        year, every pair across the tree's root, never compared with each
        other, as in a network whose early and late sites never met."""
        out = set(self.rnd.sample(off, min(len(off), max(1, len(off) // 60)))) if off else set()
        if block == 1 and len(y.retained) > 3:
            a, b = self.sides_of_root(y)
            out |= {tri(x, z) for x in a for z in b}
        return sorted(out)

    @staticmethod
    def sides_of_root(y):
        """The positions in retained under each side of the year's root."""
        m = len(y.retained)
        members = {p: [p] for p in range(m)}
        for k, (a, b, _, _) in enumerate(y.merges[:-1]):
            members[m + k] = members.pop(a) + members.pop(b)
        a, b = y.merges[-1][:2]
        return members[a], members[b]

    @staticmethod
    def _uncompared(y):
        """The merges whose two clusters have no pair with year comparisons."""
        m = len(y.retained)
        members = {p: [p] for p in range(m)}
        out = []
        for k, (a, b, _, _) in enumerate(y.merges):
            if not any(y.y[tri(x, z)] > 0 for x in members[a] for z in members[b]):
                out.append(k)
            members[m + k] = members.pop(a) + members.pop(b)
        return out

    def _distances(self, y):
        """The packed lower triangle of the height at which the year's tree
        joins each pair."""
        m = len(y.retained)
        dist = [0.0] * (m * (m + 1) // 2)
        members = {p: [p] for p in range(m)}
        for k, (a, b, h, _) in enumerate(y.merges):
            for x in members[a]:
                for z in members[b]:
                    dist[tri(x, z)] = h
            members[m + k] = members.pop(a) + members.pop(b)
        return dist

    # ---- the page ----
    def cells_bytes(self, y):
        m = len(y.retained)
        n = m * (m + 1) // 2
        raw = struct.pack(f"<{n}f", *y.values)
        planes = b"".join(raw[k::4] for k in range(4))
        wg, wl, wy = y.widths()
        code = {1: "b", 2: "h", 4: "i"}
        return (planes + struct.pack(f"<{n}{code[wg]}", *y.g) + struct.pack(f"<{n}{code[wl]}", *y.l)
                + struct.pack(f"<{n}{code[wy]}", *y.y))

    def data(self):
        return {
            "format": 1,
            "title": self.title,
            "measure": self.measure,
            "locations": self.names,
            "palette": self.palette,
            "years": [{
                "block": y.block, "index": y.index, "name": y.name, "status": y.status, "retained": y.retained,
                "leaves": y.leaves, "merges": y.merges, "uncompared": y.uncompared, "widths": y.widths(), "max": y.max,
                "eliminations": y.eliminations, "groups": y.groups, "threshold": y.threshold,
            } for y in self.years],
            "warnings": self.warnings,
        }

    def static_picture(self, y):
        """One pixel a cell in the leaf order, as a PNG with the palette's
        colours (256 stops of the year's own scale and the three others)."""
        m = len(y.retained)
        pal = self.palette
        stops = [pal["scale"][6 * s:6 * s + 6] for s in (round(k * 255 / 251) for k in range(252))]
        specials = [pal["empty"][1:], pal["diagonal"][1:], pal["outside"][1:]]
        plte = bytes.fromhex("".join(stops + specials))
        lo, hi = (0.0, y.max or 1.0) if self.measure == "sed" else (-1.0, 1.0)
        sed = self.measure == "sed"
        codes = []
        for i, v in enumerate(y.values):
            a = int((math.isqrt(8 * i + 1) - 1) // 2)
            diagonal = i == a * (a + 1) // 2 + a
            if y.y[i] == 0:
                codes.append(252)
            elif sed and diagonal:
                codes.append(253)
            elif not math.isfinite(v) or (sed and v < 0) or (not sed and abs(v) > 1):
                codes.append(254)
            else:
                codes.append(min(251, max(0, round(251 * (v - lo) / (hi - lo)))))
        rows = []
        starts = [p * (p + 1) // 2 for p in range(m)]
        for a in y.leaves:
            rows.append(b"\x00" + bytes(codes[starts[a] + b] if b <= a else codes[starts[b] + a] for b in y.leaves))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", m, m, 8, 3, 0, 0, 0)) + chunk(b"PLTE", plte)
               + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))
        return base64.b64encode(png).decode("ascii")

    def page(self, compress=True, csp=True):
        e = html.escape
        css = PAGE_CSS.read_text(encoding="utf-8")
        js = page_script()
        # Inlined verbatim, so neither may end its element early, nor may the
        # script open an HTML comment (inside it, a later "<script" would keep
        # the element from ending at all).
        for text, what in ((css, "</style"), (js, "</script"), (js, "<!--")):
            if what in text.lower():
                raise SystemExit(f"the page's own text holds {what}")
        out = ['<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n']
        if csp:
            digest = base64.b64encode(hashlib.sha256(js.encode("utf-8")).digest()).decode("ascii")
            out.append('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; img-src data:; '
                       f"style-src 'unsafe-inline'; script-src 'sha256-{digest}'; require-trusted-types-for 'script'\">\n")
        out.append('<link rel="icon" href="data:,">\n')
        out.append(f"<title>{e(self.title)} — proxscreen report</title>\n<style>\n{css}</style>\n</head>\n<body>\n")
        out.append(f"<h1>{e(self.title)}</h1>\n")
        if self.warnings:
            out.append('<section class="warnings" id="warnings"><h2>Warnings</h2><ul>')
            out += [f"<li>{e(w)}</li>" for w in self.warnings]
            out.append("</ul></section>\n")
        out.append(f"<p>Measure: {'SED' if self.measure == 'sed' else 'r'}; {len(self.names)} locations, "
                   f"{len(self.years)} year blocks.</p>\n")
        out.append('<table class="years"><thead><tr><th class="n">Year</th><th>Name</th><th class="n">Retained</th>'
                   "</tr></thead><tbody>\n")
        for y in self.years:
            out.append(f'<tr><td class="n">{y.index}</td><td><a href="#year-{y.block}">{e(y.name)}</a></td>'
                       f'<td class="n">{len(y.retained)}</td></tr>\n')
        out.append("</tbody></table>\n")
        out.append('<div id="ps-app" hidden></div>\n')
        out.append(self._grid())
        for y in self.years:
            out.append(f'<section id="year-{y.block}">\n<h2>Year {y.index}: {e(y.name)}</h2>\n')
            if y.retained:
                m = len(y.retained)
                side = max(1, min(880 // m, 24)) * m
                out.append(f'<div class="ps-static"><img alt="heatmap of year {y.index}" width="{side}" height="{side}" '
                           f'style="image-rendering:pixelated" src="data:image/png;base64,{self.static_picture(y)}"></div>\n')
            out.append("<h3>Eliminated locations</h3>\n")
            if y.eliminations:
                out.append('<table class="elim"><thead><tr><th class="n">Order</th><th class="n">Location</th><th>Name</th>'
                           "<th>Reason</th></tr></thead><tbody>\n")
                for x in y.eliminations:
                    out.append(f'<tr data-loc="{x["loc"]}"><td class="n">{x["order"]}</td><td class="n">{x["loc"]}</td>'
                               f'<td>{e(self.display(x["loc"]))}</td><td>{e(x["reason"])}</td></tr>\n')
                out.append("</tbody></table>\n")
            else:
                out.append("<p>None.</p>\n")
            out.append("</section>\n")
        out.append('<section id="pairs"><h2>Pairs</h2><table class="similar"><tbody>\n')
        for a, b in self.pairs_listed():
            out.append(f'<tr data-pair="{min(a, b)} {max(a, b)}"><td data-loc="{a}">{e(self.display(a))}</td>'
                       f'<td data-loc="{b}">{e(self.display(b))}</td></tr>\n')
        out.append("</tbody></table></section>\n")
        out.append('<section id="groups"><h2>Groups of similar sites</h2><ul>\n')
        for y in self.years:
            for grp in y.groups:
                names = ", ".join(f'<span data-loc="{loc}">{e(self.display(loc))}</span>' for loc in grp)
                out.append(f"<li>{e(y.name)}: {names}</li>\n")
        out.append("</ul></section>\n")
        data = json.dumps(self.data(), ensure_ascii=False, allow_nan=False).replace("<", "\\u003c")
        out.append(f'<script type="application/json" id="ps-data">{data}</script>\n')
        for y in self.years:
            raw = self.cells_bytes(y)
            body = zlib.compress(raw, 6) if compress else raw
            b64 = base64.b64encode(body).decode("ascii")
            wrapped = "\n".join(b64[k:k + 76] for k in range(0, len(b64), 76))
            out.append(f'<script type="application/octet-stream" id="ps-cells-{y.block}" '
                       f'data-encoding="{"deflate" if compress else "none"}">\n{wrapped}\n</script>\n')
        out.append(f"<script>{js}</script>\n</body>\n</html>\n")
        return "".join(out)

    def pairs_listed(self):
        """Pairs the static part names, as the decision names pairs: the
        last year's first three merges of two sites, and a pair of which one
        site is not retained in the last year."""
        last = self.years[-1]
        pairs = [self.retained_pair(last, mg) for mg in last.merges if mg[3] == 2][:3]
        gone = next((loc for loc in range(1, len(self.names) + 1) if last.status[loc - 1] != 1), None)
        if gone is not None and last.retained:
            pairs.append([last.retained[0], gone])
        return pairs

    def _grid(self):
        """The status grid: a row a location, a column a year."""
        e = html.escape
        n, ys = len(self.names), len(self.years)
        rh = 16 if n <= 150 else 2
        out = [f'<section id="status"><h2>Status of the locations, year by year</h2>\n<div class="fig">'
               f'<svg class="grid" width="{170 + 28 * ys}" height="{rh * n + 10}">\n']
        for loc in range(1, n + 1):
            top = (loc - 1) * rh
            if rh >= 12:
                out.append(f'<text data-loc="{loc}" x="160" y="{top + rh // 2}" text-anchor="end" '
                           f'dominant-baseline="central">{e(self.display(loc))} ({loc})</text>')
            for k, y in enumerate(self.years):
                cls = {1: "sr", 0: "se", -1: "sn"}[y.status[loc - 1]]
                out.append(f'<rect data-loc="{loc}" x="{170 + 28 * k}" y="{top}" width="26" height="{max(1, rh - 2)}" '
                           f'class="{cls}"><title>{e(self.display(loc))} ({loc}), {e(y.name)}</title></rect>')
            out.append("\n")
        out.append("</svg></div></section>\n")
        return "".join(out)


def build(locations, years, measure, seed, compress=True, csp=True, keep=None):
    """The model and the page's text."""
    model = Model(locations, years, measure, seed, keep)
    return model, model.page(compress=compress, csp=csp)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("locations", type=int)
    p.add_argument("years", type=int)
    p.add_argument("measure", choices=["r", "sed"])
    p.add_argument("seed", type=int)
    p.add_argument("encoding", choices=["deflate", "none"])
    p.add_argument("out")
    p.add_argument("--no-csp", action="store_true", help="leave out the Content-Security-Policy")
    a = p.parse_args(argv)
    if a.locations < 1 or a.years < 1:
        p.error("at least one location and one year")
    _, text = build(a.locations, a.years, a.measure, a.seed, a.encoding == "deflate", not a.no_csp)
    pathlib.Path(a.out).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
