#!/usr/bin/python3
"""A report page read as a client reads it, with Python's own HTML parser,
json, base64, zlib and hashlib: the page's elements, the policy's hash of
its one script, the viewer's data and every year's cells. Prints what it
found, one fact a line, for the C++ tests to compare with the job they
wrote; exits non-zero, saying why, where the page breaks its contract.

    read_page.py PAGE.html PAGE_SCRIPT.js [--cells]
"""

import base64
import hashlib
import html.parser
import json
import re
import struct
import sys
import zlib


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.scripts = []  # (attributes, text)
        self.metas = []
        self.tags = {}
        self.data_locs = 0
        self._script = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags[tag] = self.tags.get(tag, 0) + 1
        if "data-loc" in a:
            self.data_locs += 1
        if tag == "meta":
            self.metas.append(a)
        if tag == "script":
            self._script = (a, [])

    def handle_endtag(self, tag):
        if tag == "script" and self._script is not None:
            self.scripts.append((self._script[0], "".join(self._script[1])))
            self._script = None

    def handle_data(self, data):
        if self._script is not None:
            self._script[1].append(data)


def fail(why):
    print(f"read_page.py: {why}", file=sys.stderr)
    sys.exit(1)


def main(argv):
    path, script_path = argv[0], argv[1]
    cells_wanted = "--cells" in argv
    text = open(path, encoding="utf-8").read()
    page = Page()
    page.feed(text)
    page.close()

    # The one script that may run: the page script, verbatim, named by its
    # hash in the policy.
    own = open(script_path, encoding="utf-8").read()
    policy = [m["content"] for m in page.metas if m.get("http-equiv") == "Content-Security-Policy"]
    if len(policy) != 1:
        fail("no Content-Security-Policy")
    digest = base64.b64encode(hashlib.sha256(own.encode("utf-8")).digest()).decode("ascii")
    runnable = [s for a, s in page.scripts if "type" not in a]
    print("csp", "ok" if f"script-src 'sha256-{digest}'" in policy[0] and "default-src 'none'" in policy[0] else "bad")
    print("runnable", len(runnable), "verbatim" if runnable == [own] else "changed")

    data_elements = [s for a, s in page.scripts if a.get("id") == "ps-data" and a.get("type") == "application/json"]
    if len(data_elements) != 1:
        fail("no single ps-data element")
    raw_json = data_elements[0]
    print("json_lt", raw_json.count("<"))
    d = json.loads(raw_json)
    print("format", d["format"], "measure", d["measure"])
    print("title", json.dumps(d["title"]))
    print("names", json.dumps(d["locations"]))
    pal = d["palette"]
    print("palette", len(pal["scale"]), len(pal["counts"]), pal["empty"], pal["diagonal"], pal["outside"], pal["highlight"])
    print("warnings", json.dumps(d["warnings"]))
    cells = {a.get("id"): (a, s) for a, s in page.scripts if (a.get("id") or "").startswith("ps-cells-")}
    order = [a.get("id") for a, s in page.scripts]
    last = len(order) - 1
    print("order", "ok" if order[last] is None and order[0] == "ps-data"
          and order[1:last] == [f"ps-cells-{y['block']}" for y in d["years"]] else "bad")
    for y in d["years"]:
        m = len(y["retained"])
        n = m * (m + 1) // 2
        leaves_ok = sorted(y["leaves"]) == list(range(m))
        merges = y["merges"]
        ids_ok = all(0 <= a < m + k and 0 <= b < m + k and a != b for k, (a, b, h, s) in enumerate(merges))
        print("year", y["block"], "index", y["index"], "name", json.dumps(y["name"]),
              "status", json.dumps(y["status"]), "retained", json.dumps(y["retained"]),
              "leaves", "ok" if leaves_ok else "bad", "merges", len(merges), "ok" if ids_ok else "bad",
              "widths", json.dumps(y["widths"]), "max", json.dumps(y["max"]), "threshold", json.dumps(y["threshold"]),
              "groups", json.dumps(y["groups"]), "uncompared", json.dumps(y.get("uncompared")))
        for e in y["eliminations"]:
            print("elim", y["block"], e["loc"], e["order"], e["g"], e["l"], e["y"], e["empty_cells"], json.dumps(e["reason"]))
        a, body = cells[f"ps-cells-{y['block']}"]
        payload = base64.b64decode(re.sub(r"\s", "", body), validate=True)
        if a.get("data-encoding") == "deflate":
            payload = zlib.decompress(payload)
        wg, wl, wy = y["widths"]
        if len(payload) != n * (4 + wg + wl + wy):
            fail(f"year {y['block']}: {len(payload)} bytes of cells where {n} cells need {n * (4 + wg + wl + wy)}")
        print("cells", y["block"], n, a.get("data-encoding"))
        if not cells_wanted:
            continue
        planes = [payload[k * n:(k + 1) * n] for k in range(4)]
        # Each value as the bits of its float32, most significant first.
        values = ["%08x" % struct.unpack("<I", bytes(p[i] for p in planes))[0] for i in range(n)]
        code = {1: "b", 2: "h", 4: "i"}
        at = 4 * n
        counts = []
        for w in (wg, wl, wy):
            counts.append(struct.unpack(f"<{n}{code[w]}", payload[at:at + w * n]))
            at += w * n
        i = 0
        for pa in range(m):
            for pb in range(pa + 1):
                print("cell", y["block"], y["retained"][pa], y["retained"][pb], values[i],
                      counts[0][i], counts[1][i], counts[2][i])
                i += 1
    print("data_loc", page.data_locs)
    print("tags", json.dumps(page.tags, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1:])
