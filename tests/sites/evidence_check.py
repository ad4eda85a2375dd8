"""The evidence for dropping sites worked out again, apart from the program.

Run as: evidence_check.py DIR, where DIR holds the raw blocks of a generated
job (raw.csv, job.csv, planted.csv) and the program's results (cells.csv,
sites.csv, drop.csv, keep.csv). Everything is derived here from the
definitions with NumPy: each pair's r and 95 % interval, the years' own r
from the increments of a cumulative file, the smallest r with one year left
out, the similar rule, the groups by average linkage over compared pairs
(merging the nearest two clusters one merge at a time), the drop order (every
candidate's coverage from scratch) and the rows of a kept set. Prints each
disagreement and exits 1 if there is any.
"""

import csv
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from drop_order_reference import covers, drop_order, nearest  # noqa: E402

TOL = 1e-12


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


class Raw:
    """The blocks as read: full symmetric matrices per block."""

    def __init__(self, folder):
        facts = read_csv(folder + "/job.csv")[0]
        self.L = int(facts["locations"])
        self.weighted = facts["weighted"] == "1"
        self.back = facts["back_transformed"] == "1"
        self.T = float(facts["threshold"])
        rows = read_csv(folder + "/raw.csv")
        self.B = max(int(r["block"]) for r in rows)
        shape = (self.B, self.L + 1, self.L + 1)
        self.s = np.zeros(shape)
        self.e, self.z, self.k = (np.zeros(shape, dtype=np.int64) for _ in range(3))
        for r in rows:
            b, i, j = int(r["block"]) - 1, int(r["i"]), int(r["j"])
            for m, key, conv in ((self.s, "sums", float), (self.e, "e", int), (self.z, "z", int), (self.k, "k", int)):
                m[b, i, j] = m[b, j, i] = conv(r[key])

    def r_of(self, s, e, z):
        """r of sums and counts: averaged, then tanh where CORTYP is Z."""
        d = e if self.weighted else z
        with np.errstate(divide="ignore", invalid="ignore"):
            avg = np.where(d != 0, s / np.where(d != 0, d, 1), s)
        if self.back:
            avg = np.where(z != 0, np.tanh(avg), avg)
        return avg

    def cumulative(self):
        flags, still = [], True
        for b in range(self.B):
            if b > 0:
                still = still and all((m[b] >= m[b - 1]).all() for m in (self.e, self.z, self.k))
            flags.append(still)
        return flags


def interval(r, n, c):
    dof = n - 3 * c
    if dof < 1 or not abs(r) < 1:
        return math.nan, math.nan
    z, h = math.atanh(r), 1.96 / math.sqrt(dof)
    return math.tanh(z - h), math.tanh(z + h)


def years_values(raw):
    """year_r and loo_min_r per block, NaN once the file is not cumulative."""
    cum = raw.cumulative()
    inc = []
    out = []
    for b in range(raw.B):
        nan = np.full_like(raw.s[0], np.nan)
        if not cum[b]:
            out.append((nan, nan))
            continue
        # The first block's own values are the block's.
        d = tuple(m[b] - (m[b - 1] if b > 0 else 0) for m in (raw.s, raw.e, raw.z, raw.k))
        inc.append(d)
        year_r = np.where(d[3] > 0, raw.r_of(d[0], d[1], d[2]), np.nan)
        loo = np.full_like(raw.s[0], np.inf)
        added = np.zeros(raw.s[0].shape, dtype=int)
        for t in inc:
            rest = raw.r_of(raw.s[b] - t[0], raw.e[b] - t[1], raw.z[b] - t[2])
            loo = np.where(t[3] > 0, np.fmin(loo, rest), loo)
            added += t[3] > 0
        loo = np.where(added >= 2, loo, np.nan)
        out.append((year_r, loo))
    return out


class Report:
    def __init__(self):
        self.faults = []

    def check(self, ok, what):
        if not ok:
            self.faults.append(what)

    def near(self, got, want, what, tol=TOL):
        if math.isnan(want) or math.isnan(got):
            self.check(math.isnan(want) and math.isnan(got), f"{what}: {got} != {want}")
        else:
            self.check(abs(got - want) <= tol * max(1.0, abs(want)), f"{what}: {got} != {want}")


def similar(raw, low, y, loo, cumulative):
    if not low >= raw.T or y < 2:
        return False
    return (not cumulative) or loo >= raw.T


def near_threshold(raw, *values):
    return any(not math.isnan(v) and abs(v - raw.T) < 1e-9 for v in values)


def check_cells(raw, rows, rep):
    cum = raw.cumulative()
    yv = years_values(raw)
    filled_count = similar_count = 0
    for row in rows:
        b, i, j = int(row["block"]) - 1, int(row["i"]), int(row["j"])
        n, c, y = raw.e[b, i, j], raw.z[b, i, j], raw.k[b, i, j]
        filled = y != 0
        r = raw.r_of(raw.s[b, i, j], n, c) if filled else math.nan
        what = f"block {b + 1} ({i}, {j})"
        rep.near(float(row["r"]), float(r), what + " r")
        low, high = interval(r, n, c) if filled else (math.nan, math.nan)
        rep.near(float(row["low"]), low, what + " low")
        rep.near(float(row["high"]), high, what + " high")
        year_r = yv[b][0][i, j] if filled else math.nan
        loo = yv[b][1][i, j] if filled else math.nan
        rep.near(float(row["year_r"]), float(year_r), what + " year_r")
        rep.near(float(row["loo_min_r"]), float(loo), what + " loo_min_r")
        rep.check(int(row["cumulative"]) == cum[b], what + " cumulative")
        want = filled and similar(raw, low, y, loo, cum[b])
        if not near_threshold(raw, low, loo):
            rep.check(int(row["similar"]) == want, f"{what} similar {row['similar']} != {int(want)}")
        filled_count += filled
        similar_count += want
    return filled_count, similar_count


def last_block_r(raw, cells):
    """The program's r of the last block (the analyses take it as given)."""
    R = np.full((raw.L + 1, raw.L + 1), np.nan)
    for row in cells:
        if int(row["block"]) == raw.B:
            i, j = int(row["i"]), int(row["j"])
            R[i, j] = R[j, i] = float(row["r"])
    return R


def brute_groups(R, sites, cut):
    """Average linkage over compared pairs, one merge of the nearest two at a time."""
    clusters = [[s] for s in sites]
    while True:
        best = None
        for a in range(len(clusters)):
            for b in range(a + 1, len(clusters)):
                d = [1 - R[p, q] for p in clusters[a] for q in clusters[b] if not math.isnan(R[p, q])]
                if d and (best is None or np.mean(d) < best[0]):
                    best = (np.mean(d), a, b)
        if best is None or best[0] > cut:
            break
        _, a, b = best
        clusters[a] += clusters.pop(b)
    groups = sorted((sorted(c) for c in clusters if len(c) > 1), key=lambda c: c[0])
    label = {}
    for number, c in enumerate(groups, 1):
        for s in c:
            label[s] = number
    return label


def check_row(raw, rep, R, row, want, what):
    """A row of the drop order or of a kept set against (site, nearest, coverage, smallest)."""
    site, near_site, coverage, smallest = want
    rep.check(int(row["site"]) == site, f"{what}: site {row['site']} != {site}")
    rep.check(int(row["nearest"]) == (near_site or 0), f"{what}: nearest {row['nearest']} != {near_site}")
    rep.near(float(row["coverage"]), coverage, what + " coverage")
    rep.near(float(row["smallest"]), smallest, what + " smallest cover")
    if near_site is None:
        return
    b = raw.B - 1
    n, c, y = raw.e[b, site, near_site], raw.z[b, site, near_site], raw.k[b, site, near_site]
    rep.near(float(row["r"]), R[site, near_site], what + " r")
    low, high = interval(R[site, near_site], n, c)
    rep.near(float(row["low"]), low, what + " low")
    rep.near(float(row["high"]), high, what + " high")
    rep.check(int(row["n"]) == n and int(row["y"]) == y, what + " n, y")
    loo = years_values(raw)[b][1][site, near_site]
    if not near_threshold(raw, low, loo):
        want = similar(raw, low, y, loo, raw.cumulative()[b])
        rep.check(int(row["similar"]) == want, f"{what}: similar {row['similar']} != {int(want)}")


def check_last_block(raw, folder, cells, rep):
    R = last_block_r(raw, cells)
    sites = read_csv(folder + "/sites.csv")
    S = [int(s["location"]) for s in sites if s["retained"] == "1"]
    K = {int(s["location"]) for s in sites if s["kept"] == "1"}
    g_com = {int(s["location"]): int(s["g_com"]) for s in sites}
    labels = {}
    for g in read_csv(folder + "/groups.csv"):
        t = float(g["threshold"])
        if t not in labels:
            labels[t] = brute_groups(R, S, 1 - t)
        loc, want = int(g["location"]), labels[t].get(int(g["location"]), 0)
        rep.check(int(g["group"]) == want, f"group of {loc} at {t}: {g['group']} != {want}")
    label = labels[raw.T]
    drop = read_csv(folder + "/drop.csv")
    want = [step[:4] for step in drop_order(R, S, g_com)]
    rep.check(len(drop) == len(want), f"drop order of {len(drop)} steps, not {len(want)}")
    for k, (row, step) in enumerate(zip(drop, want), 1):
        rep.check(int(row["step"]) == k, f"step {row['step']} != {k}")
        check_row(raw, rep, R, row, step, f"drop step {k}")
    keep = read_csv(folder + "/keep.csv")
    cv = covers(R, S, K)
    not_kept = [s for s in S if s not in K]
    rep.check([int(r["site"]) for r in keep] == not_kept, "the kept set's rows are the sites not kept")
    for row in keep:
        s = int(row["site"])
        check_row(raw, rep, R, row, (s, nearest(R, s, K), cv.mean(), cv.min()), f"keep row of {s}")
    empty = sum(1 for a in S for b in S if a > b and math.isnan(R[a, b]))
    grouped = ", ".join(f"{len(set(v.values()))} of {len(v)} sites at {t}" for t, v in labels.items())
    print(f"last block: {len(S)} retained, {empty} empty cells between them, groups {grouped}, "
          f"{len(keep)} rows of the kept set")
    return label, drop


def check_planted(raw, folder, cells, label, drop, rep):
    planted = read_csv(folder + "/planted.csv")
    twins = [(int(p["a"]), int(p["b"])) for p in planted if p["kind"] == "twin"]
    lone = [int(p["a"]) for p in planted if p["kind"] == "one_year"]
    last = {(int(r["i"]), int(r["j"])): r for r in cells if int(r["block"]) == raw.B}
    for a, b in twins:
        rep.check(last[(b, a)]["similar"] == "1", f"twins {a} and {b} are not similar")
        rep.check(label.get(a, 0) != 0 and label.get(a) == label.get(b), f"twins {a} and {b} not in one group")
    first = {int(r["site"]) for r in drop[: len(twins)]}
    shown = ", ".join(f"{r['site']} (by {r['nearest']} at {float(r['r']):.3f})" for r in drop[: len(twins) + 2])
    for a, b in twins:
        rep.check(len(first & {a, b}) == 1, f"one of twins {a} and {b} is not among the first dropped: {shown}")
    for row in cells:
        if int(row["i"]) in lone or int(row["j"]) in lone:
            rep.check(row["similar"] == "0", f"one-year site in ({row['i']}, {row['j']}) is similar")
    # The one-year site's partner has an interval that would pass: only the
    # years keep it out.
    for a in lone:
        low = float(last[(a, a - 1)]["low"])
        rep.check(low >= raw.T, f"one-year site {a}: low {low} does not test the rule on years")


def main():
    folder = sys.argv[1]
    raw = Raw(folder)
    rep = Report()
    cells = read_csv(folder + "/cells.csv")
    filled, n_similar = check_cells(raw, cells, rep)
    label, drop = check_last_block(raw, folder, cells, rep)
    check_planted(raw, folder, cells, label, drop, rep)
    print(f"{len(cells)} cells ({filled} filled, {n_similar} similar), {len(drop)} drop steps, "
          f"cumulative {raw.cumulative()}")
    for f in rep.faults[:40]:
        print("FAULT:", f)
    if rep.faults:
        print(f"{len(rep.faults)} disagreements")
        sys.exit(1)


if __name__ == "__main__":
    main()
