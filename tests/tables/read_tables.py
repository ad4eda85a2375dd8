#!/usr/bin/python3
"""Reads a job's CSV tables (version 3) as an analyst would, with
pandas.read_csv, and checks what can be checked: column types, row counts,
missing values, that the tables agree with each other, and that each block's
matrix file, read as R's read.csv(row.names = 1, check.names = FALSE) and
pandas' read_csv(index_col=0) read it, is the pivot of that block's rows of
the pairs table, and that each block's eliminations come out of the tables
alone by the rule the README states, that each block's matrix labels are
the label column, and that the evidence columns hold together (r NA
exactly for empty cells, r within its interval, a similar pair with its
interval at 0.8 or above and two years or more, the similar-pairs table
the pairs flagged similar, the drop order a step for each retained site of
the last block but one). With SciPy, the group column of a block without
empty cells between its retained locations is checked against
fcluster(linkage(1 - r, 'average'), 0.2, 'distance'). Given the
job's EMA file as well, checks every in_reduced flag, every status and every
reduced value against it; given its ELM file, every decided_* against the
listing's line of that elimination.

    read_tables.py BASE [EMA_FILE [ELM_FILE]]

BASE is the path of the tables without ".pairs.csv" / ".locations.csv".
Exits 0 when every check passes, 1 with the failures listed otherwise.
"""

import math
import os
import sys

import numpy as np
import pandas as pd

PAIRS_COLUMNS = [
    "year", "year_index", "block", "loc1", "loc1_name", "loc2", "loc2_name", "measure", "value",
    "n_genotypes", "n_locations", "n_years", "in_reduced", "r", "r_low", "r_high", "year_r", "loo_min_r", "similar",
]
LOCATIONS_COLUMNS = [
    "year", "year_index", "block", "loc", "loc_name", "status", "elimination_order", "empty_cells",
    "decided_g_com", "decided_l_com", "decided_y_com", "reason", "g_com", "l_com", "y_com", "years_tested",
    "own_r", "partners", "mean_value", "min_value", "max_value", "nearest", "nearest_name", "label", "group",
]
SIMILAR_COLUMNS = [
    "year", "year_index", "block", "loc1", "loc1_name", "loc2", "loc2_name", "measure", "value", "r", "r_low",
    "r_high", "n_genotypes", "n_locations", "n_years", "year_r", "loo_min_r", "in_reduced",
]
DROP_COLUMNS = [
    "year", "year_index", "block", "step", "loc", "loc_name", "nearest", "nearest_name", "r", "r_low", "r_high",
    "n_genotypes", "n_years", "similar", "coverage", "smallest_cover", "sites_kept",
]
SIMILAR_R = 0.8
NAME_COLUMNS = ["year", "loc1_name", "loc2_name", "loc_name", "nearest_name", "reason", "label"]
STATUS_CODES = {1: "retained", 0: "eliminated", -1: "no_comparisons"}
# What R and pandas read as missing by default: such a label takes the number.
MISSING_WORDS = {"NA", "N/A", "n/a", "NaN", "nan", "-NaN", "-nan", "NULL", "null", "None", "<NA>", "#N/A", "#NA",
                 "1.#IND", "1.#QNAN", "-1.#IND", "-1.#QNAN", "#N/A N/A"}

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def read(path, columns):
    # Names are text even when they look like numbers (a year named 1994).
    names = {c: str for c in NAME_COLUMNS if c in columns}
    frame = pd.read_csv(path, dtype=names, encoding="utf-8")
    check(list(frame.columns) == columns, f"{path}: columns {list(frame.columns)}")
    return frame


def check_types(frame, ints, reals, what):
    for c in ints:
        check(pd.api.types.is_integer_dtype(frame[c]), f"{what}.{c}: {frame[c].dtype}, not integer")
    for c in reals:
        check(pd.api.types.is_float_dtype(frame[c]) or frame[c].isna().all()
              or pd.api.types.is_integer_dtype(frame[c]),
              f"{what}.{c}: {frame[c].dtype}, not numeric")


def name(value):
    return "" if isinstance(value, float) and math.isnan(value) else value


def quantile(values, p):
    """x[lo] + (h - lo) (x[lo + 1] - x[lo]) with h = p (n - 1), as the README
    states the SED threshold."""
    v = sorted(values)
    if not v:
        return float("nan")
    h = p * (len(v) - 1)
    lo = int(math.floor(h))
    if lo + 1 >= len(v) or h == lo:
        return v[lo]
    return v[lo] + (h - lo) * (v[lo + 1] - v[lo])


def check_evidence(pairs, sed):
    """The evidence columns hold together: r is NA for an empty cell, an
    interval's ends hold r between them, a pair flagged similar has its
    interval at the threshold or above and two years of comparisons or
    more, and its r with one year left out is not below the threshold."""
    empty = pairs["n_years"] == 0
    check(not pairs.loc[empty, ["r", "r_low", "r_high", "year_r", "loo_min_r"]].notna().any().any(),
          "evidence shown for an empty cell")
    if pairs["r"].isna().all() and not empty.all():
        # Values as read are SEDs: no r, and no similar pair without a
        # threshold for the SED.
        check(pairs["similar"].isna().all() or set(pairs["similar"]) <= {0, 1}, "similar neither NA nor 0 or 1")
        return
    check(not pairs.loc[~empty, "r"].isna().any(), "r missing for a filled cell")
    has = pairs["r_low"].notna()
    check(((pairs.loc[has, "r_low"] <= pairs.loc[has, "r"]) & (pairs.loc[has, "r"] <= pairs.loc[has, "r_high"])).all(),
          "r outside its interval")
    check((pairs["r_low"].notna() == pairs["r_high"].notna()).all(), "an interval with one end")
    check(set(pairs["similar"]) <= {0, 1}, f"similar holds {set(pairs['similar'])}")
    sim = pairs[pairs["similar"] == 1]
    check((sim["r_low"] >= SIMILAR_R).all() and (sim["n_years"] >= 2).all(),
          "a similar pair below the threshold or on one year")
    check(not (sim["loo_min_r"] < SIMILAR_R).any(), "a similar pair that one year carries")
    if not sed:
        filled = pairs[~empty]
        check((filled["r"] == filled["value"]).all(), "r differs from the value of a correlation")


def check_similar_and_drops(base, pairs, locs):
    """The similar-pairs table is the pairs flagged similar, with the same
    fields; the drop order has a step for each retained site of the last
    block but one, each site dropped once, with the sites kept after it."""
    try:
        similar = read(base + ".similar.csv", SIMILAR_COLUMNS)
        drops = read(base + ".drop-order.csv", DROP_COLUMNS)
    except FileNotFoundError as e:
        check(False, f"missing table {e.filename}")
        return
    flagged = pairs[pairs["similar"] == 1]
    keys = ["block", "loc1", "loc2"]
    check(list(zip(*(similar[k] for k in keys))) == list(zip(*(flagged[k] for k in keys))),
          f"similar.csv holds {len(similar)} rows, the pairs table flags {len(flagged)}")
    if len(similar) == len(flagged):
        for c in ("value", "r", "r_low", "r_high", "n_genotypes", "n_locations", "n_years", "year_r", "loo_min_r",
                  "in_reduced"):
            a, b = similar[c].to_numpy(dtype=float), flagged[c].to_numpy(dtype=float)
            check(np.array_equal(a, b, equal_nan=True), f"similar.csv {c} differs from the pairs table")
    if not len(locs) or pairs["r"].isna().all():
        check(len(drops) == 0, "a drop order without r")
        return
    last = locs["block"].max()
    kept = set(locs.loc[(locs["block"] == last) & (locs["status"] == "retained"), "loc"])
    check(list(drops["step"]) == list(range(1, max(len(kept) - 1, 0) + 1)), f"drop steps {list(drops['step'])[:5]}")
    check(set(drops["block"]) <= {last}, "a drop step of another block than the last")
    check(set(drops["loc"]) <= kept and drops["loc"].is_unique, "drop order: a site not retained or dropped twice")
    check((drops["sites_kept"] == len(kept) - drops["step"]).all(), "drop order: sites_kept is not |S| - step")
    check(((drops["nearest"].isna()) | drops["nearest"].isin(kept)).all(), "drop order: a nearest site not retained")
    check((drops["coverage"] <= 1).all() and (drops["smallest_cover"] <= drops["coverage"]).all(),
          "drop order: coverage above 1 or below the smallest cover")


def check_tables(pairs, locs):
    check_types(pairs, ["year_index", "block", "loc1", "loc2", "n_genotypes", "n_locations", "n_years",
                        "in_reduced"], ["value", "r", "r_low", "r_high", "year_r", "loo_min_r", "similar"], "pairs")
    check_types(locs, ["year_index", "block", "loc", "g_com", "l_com", "y_com", "years_tested", "partners"],
                ["elimination_order", "empty_cells", "decided_g_com", "decided_l_com",
                 "decided_y_com", "own_r", "mean_value", "min_value", "max_value", "nearest", "group"],
                "locations")
    measures = set(pairs["measure"].unique())
    check(measures <= {"r", "sed"} and len(measures) <= 1, f"measure column holds {measures}")
    sed = measures == {"sed"}

    blocks = list(dict.fromkeys(locs["block"]))
    check(blocks == list(range(1, len(blocks) + 1)), f"blocks {blocks} are not 1, 2, ...")
    check(blocks == list(dict.fromkeys(pairs["block"])) or len(pairs) == 0, "the two tables hold different blocks")
    n_loc = len(locs) // len(blocks) if blocks else 0
    check(len(locs) == len(blocks) * n_loc, f"{len(locs)} location rows for {len(blocks)} blocks")
    check(len(pairs) == len(blocks) * n_loc * (n_loc - 1) // 2,
          f"{len(pairs)} pair rows for {len(blocks)} blocks of {n_loc} locations")
    # One year name and index a block, the same in both tables.
    year_of = {}
    for b, y, i in zip(locs["block"], locs["year"], locs["year_index"]):
        check(year_of.setdefault(b, (name(y), i)) == (name(y), i), f"block {b}: two years")
    for b, y, i in zip(pairs["block"], pairs["year"], pairs["year_index"]):
        check(year_of.get(b) == (name(y), i), f"block {b}: the pairs table names another year")

    # Each block: every location once, every cell between two different
    # locations once with loc1 < loc2.
    all_cells = {(j, i) for i in range(1, n_loc + 1) for j in range(1, i)}
    for b in blocks:
        lb = locs[locs["block"] == b]
        pb = pairs[pairs["block"] == b]
        check(sorted(lb["loc"]) == list(range(1, n_loc + 1)), f"block {b}: locations {list(lb['loc'])}")
        check(set(zip(pb["loc1"], pb["loc2"])) == all_cells and len(pb) == len(all_cells),
              f"block {b}: the cells are not those between {n_loc} locations")

    # Missing values: exactly the empty cells.
    empty = pairs["n_years"] == 0
    check((pairs["value"].isna() == empty).all(), "value is not NA exactly where n_years is 0")

    # Names: one per location, the same in both tables.
    loc_name = {}
    for loc, nm in zip(locs["loc"], locs["loc_name"]):
        check(loc_name.setdefault(loc, name(nm)) == name(nm), f"location {loc} has two names")
    for col, key in (("loc1_name", "loc1"), ("loc2_name", "loc2")):
        bad = [(l, n) for l, n in zip(pairs[key], pairs[col]) if loc_name.get(l) != name(n)]
        check(not bad, f"pairs.{col} differs from locations.loc_name: {bad[:3]}")

    check(set(locs["status"]) <= set(STATUS_CODES.values()), f"status words {set(locs['status'])}")
    status = {(b, l): s for b, l, s in zip(locs["block"], locs["loc"], locs["status"])}
    retained = {k for k, s in status.items() if s == "retained"}

    # in_reduced: both locations retained.
    both = [((b, a) in retained and (b, c) in retained) for b, a, c in
            zip(pairs["block"], pairs["loc1"], pairs["loc2"])]
    check(list(pairs["in_reduced"] == 1) == both, "in_reduced differs from the statuses of the two locations")
    check(set(pairs["in_reduced"]) <= {0, 1}, "in_reduced not 0 or 1")

    # The elimination: order 1, 2, ... k, the counts that decided it and a
    # reason for the eliminated alone; groups of two or more retained
    # locations, numbered 1, 2, ... in the order of the groups' first
    # locations; a label for the retained alone.
    for b in blocks:
        lb = locs[locs["block"] == b]
        elim = lb["status"] == "eliminated"
        for c in ("elimination_order", "empty_cells", "decided_g_com", "decided_l_com",
                  "decided_y_com", "reason"):
            check((lb[c].notna() == elim).all(), f"block {b}: {c} not set exactly for the eliminated")
        check(sorted(lb.loc[elim, "elimination_order"]) == list(range(1, int(elim.sum()) + 1)),
              f"block {b}: elimination orders {sorted(lb.loc[elim, 'elimination_order'])}")
        check((lb.loc[elim, "decided_y_com"] != 0).all(), f"block {b}: an elimination decided on no year comparisons")
        kept = lb["status"] == "retained"
        check(not (lb["group"].notna() & ~kept).any(), f"block {b}: a group for a location not retained")
        check((lb["label"].notna() == kept).all(), f"block {b}: label not set exactly for the retained")
        seen = []
        for g in lb.loc[lb["group"].notna(), "group"]:
            if int(g) not in seen:
                seen.append(int(g))
        check(seen == list(range(1, len(seen) + 1)), f"block {b}: groups {seen} not numbered by first location")
        sizes = lb["group"].value_counts()
        check((sizes >= 2).all(), f"block {b}: groups of one site {[int(g) for g in sizes[sizes < 2].index]}")

    check_evidence(pairs, sed)

    # Partners, recomputed from the pairs: the retained locations other than
    # itself with which a location shares a non-empty cell.
    off = pairs[pairs["n_years"] != 0]
    both_ways = pd.concat([
        off.rename(columns={"loc1": "a", "loc2": "b"})[["block", "a", "b", "value"]],
        off.rename(columns={"loc2": "a", "loc1": "b"})[["block", "a", "b", "value"]],
    ])
    keep = [(y, b) in retained for y, b in zip(both_ways["block"], both_ways["b"])]
    part = both_ways[keep]
    order = part.sort_values(["block", "a", "value", "b"], ascending=[True, True, sed, True])
    nearest = order.groupby(["block", "a"]).first()["b"]
    stats = part.groupby(["block", "a"])["value"].agg(["count", "mean", "min", "max"])
    for y, loc, n, mean, lo, hi, near, near_name in zip(
            locs["block"], locs["loc"], locs["partners"], locs["mean_value"], locs["min_value"],
            locs["max_value"], locs["nearest"], locs["nearest_name"]):
        key = (y, loc)
        if key not in stats.index:
            check(n == 0 and all(pd.isna(v) for v in (mean, lo, hi, near, near_name)),
                  f"block {y} location {loc}: partners shown where there are none")
            continue
        s = stats.loc[key]
        check(n == s["count"], f"block {y} location {loc}: {n} partners, pairs give {s['count']}")
        check(math.isclose(mean, s["mean"], rel_tol=1e-12, abs_tol=1e-300),
              f"block {y} location {loc}: mean {mean}, pairs give {s['mean']}")
        check(lo == s["min"] and hi == s["max"], f"block {y} location {loc}: min/max {lo}/{hi}")
        check(near == nearest.loc[key], f"block {y} location {loc}: nearest {near}, pairs give {nearest.loc[key]}")
        check(name(near_name) == loc_name.get(int(near)), f"block {y} location {loc}: nearest_name {near_name}")
    return blocks, n_loc, status, sed, loc_name


def replay(pairs, locs, blocks, loc_name):
    """Each block's eliminations worked out again from the tables alone, as
    the README's rule says: the first pass on the marginals of the file
    (here the sums of the cells, 0 year comparisons for a location without
    comparisons), then on the sums of the cells with the locations not yet
    eliminated. The order, the decided counts and the start and end of each
    reason must come out as the tables give them."""
    for b in blocks:
        lb = locs[locs["block"] == b]
        pb = pairs[pairs["block"] == b]
        n = len(lb)
        g, y = {}, {}
        for a, c, ng, ny in zip(pb["loc1"], pb["loc2"], pb["n_genotypes"], pb["n_years"]):
            g[(a, c)] = g[(c, a)] = int(ng)
            y[(a, c)] = y[(c, a)] = int(ny)
        status = dict(zip(lb["loc"], lb["status"]))
        alive = set(range(1, n + 1))
        retained = sum(1 for s in status.values() if s != "no_comparisons")
        taken = []
        first_pass = True
        while True:
            def marginal(m, i):
                return sum(m.get((i, j), 0) for j in alive if j != i)
            ym = {i: (0 if first_pass and status[i] == "no_comparisons" else marginal(y, i)) if i in alive else 0
                  for i in range(1, n + 1)}
            gm = {i: marginal(g, i) if i in alive else 0 for i in range(1, n + 1)}
            cands = [i for i in range(1, n + 1) if ym[i] != 0 and ym[i] <= n + 1 and gm[i] <= 132000]
            held = None
            for i in cands:
                if held is None or (ym[i] <= ym[held] and gm[i] <= gm[held]):
                    held = i
            if held is None or ym[held] >= retained - 1:
                break
            fewest = min(ym[i] for i in cands)
            taken.append((held, gm[held], ym[held], fewest, retained))
            if status[held] != "no_comparisons":
                retained -= 1
            alive.discard(held)
            first_pass = False
        elim = lb[lb["status"] == "eliminated"].sort_values("elimination_order")
        table = [(int(l), int(dg), int(dy)) for l, dg, dy in zip(elim["loc"], elim["decided_g_com"],
                                                                   elim["decided_y_com"])]
        check(table == [t[:3] for t in taken], f"block {b}: the rule replayed takes {[t[:3] for t in taken][:3]}, "
                                                f"the table {table[:3]}")
        for (loc, _, yc, fewest, kept), why in zip(taken, elim["reason"]):
            start = (f"fewest year comparisons ({yc})" if yc == fewest else
                     "not the fewest year comparisons among the candidates:")
            check(why.startswith(start), f"block {b} location {loc}: reason {why!r} does not start {start!r}")
            check(f"the {kept - 1} other locations then retained" in why or f"less one ({kept - 1})" in why,
                  f"block {b} location {loc}: reason {why!r} does not say {kept - 1} others")


def labels_of(kept, loc_name):
    """The labels a matrix file gives its retained locations."""
    plain = []
    for loc in kept:
        n = loc_name[loc]
        plain.append(str(loc) if n == "" else f"{n} ({loc})" if n in MISSING_WORDS else n)
    for _ in range(4):
        dup = {p for p in plain if plain.count(p) > 1}
        if not dup:
            break
        plain = [f"{p} ({loc})" if p in dup else p for p, loc in zip(plain, kept)]
    return plain


def check_matrices(base, pairs, locs, blocks, sed, loc_name):
    try:
        from scipy.cluster.hierarchy import fcluster, linkage
        from scipy.spatial.distance import squareform
    except ImportError:
        fcluster = None
    for b in blocks:
        path = f"{base}.matrix-{b}.csv"
        m = pd.read_csv(path, index_col=0)
        lb = locs[locs["block"] == b]
        kept = list(lb.loc[lb["status"] == "retained", "loc"])
        labels = labels_of(kept, loc_name)
        label_column = [name(x) for x in lb.loc[lb["status"] == "retained", "label"]]
        check(label_column == labels, f"block {b}: label column {label_column[:5]}, want {labels[:5]}")
        # As R reads it: row names unique and none missing, the header as is.
        index = [str(x) for x in m.index]
        check(not m.index.isna().any() and len(set(index)) == len(index), f"{path}: row labels {index[:5]}")
        check(index == labels and list(m.columns) == labels, f"{path}: labels {index[:5]}, want {labels[:5]}")
        # The pivot of the block's pairs, symmetric, 0 or 1 on the diagonal.
        pb = pairs[(pairs["block"] == b) & (pairs["in_reduced"] == 1)]
        want = pb.pivot(index="loc1", columns="loc2", values="value").reindex(index=kept, columns=kept)
        want = want.combine_first(want.T)
        for k in kept:
            want.loc[k, k] = 0.0 if sed else 1.0
        got = m.to_numpy(dtype=float)
        check(got.shape == want.shape and np.array_equal(got, want.to_numpy(dtype=float), equal_nan=True),
              f"matrix of block {b} differs from the pairs table")
        if fcluster is None or len(kept) < 2 or pb["r"].isna().all():
            continue
        # The groups on 1 - r where every pair of retained locations was
        # compared (with empty cells the linkage over compared pairs is no
        # SciPy method).
        r = pb.pivot(index="loc1", columns="loc2", values="r").reindex(index=kept, columns=kept)
        r = r.combine_first(r.T).to_numpy(dtype=float)
        np.fill_diagonal(r, 1.0)
        if np.isnan(r).any():
            continue
        found = fcluster(linkage(squareform(1.0 - r, checks=False), "average"), 1 - SIMILAR_R, "distance")
        sizes = {g: list(found).count(g) for g in found}
        first = {}
        groups = [first.setdefault(g, len(first) + 1) if sizes[g] > 1 else None for g in found]
        table = [None if pd.isna(g) else int(g) for g in lb.loc[lb["status"] == "retained", "group"]]
        check(groups == table, f"block {b}: groups {table[:10]}, scipy gives {groups[:10]}")


def ema_records(path):
    with open(path, "rb") as f:
        data = f.read()
    check(data.endswith(b"\r\n"), "EMA file does not end with CR LF")
    return data.split(b"\r\n")[:-1]


def text(field):
    return field.decode("utf-8", "replace").rstrip(" ")


def reals(record):
    body = record[16:]
    return [float(body[k:k + 16].replace(b"D", b"E")) for k in range(0, len(body), 16)]


def check_ema(path, pairs, locs, blocks, n_loc, status, sed):
    recs = ema_records(path)
    maxl = int(recs[0][6:12])
    check(maxl == n_loc, f"EMA MAXL {maxl}, tables have {n_loc} locations")
    at = 3  # header, title and option records
    year_names = dict(zip(locs["block"], locs["year"]))
    year_index = dict(zip(locs["block"], locs["year_index"]))
    for b in blocks:
        label = recs[at]
        check(int(label[0:6]) == year_index[b], f"EMA year {int(label[0:6])} where block {b} has {year_index[b]}")
        check(text(label[10:18]) == name(year_names[b]), f"block {b}: EMA year name {label[10:18]!r}")
        nlc = int(recs[at + 1])
        at += 2
        codes = []
        while len(codes) < maxl:
            rec = recs[at]
            codes += [int(rec[k:k + 4]) for k in range(0, len(rec), 4)]
            at += 1
        for loc, code in enumerate(codes, start=1):
            check(STATUS_CODES.get(code) == status[(b, loc)],
                  f"block {b} location {loc}: EMA status {code}, table {status[(b, loc)]}")
        kept = [loc for loc, code in enumerate(codes, start=1) if code == 1]
        check(len(kept) == nlc, f"block {b}: EMA count {nlc} with {len(kept)} retained")
        pb = pairs[pairs["block"] == b]
        flagged = pb[pb["in_reduced"] == 1]
        check(len(flagged) == nlc * (nlc - 1) // 2,
              f"block {b}: {len(flagged)} cells in_reduced, the EMA matrix has {nlc * (nlc - 1) // 2} below its diagonal")
        value = {(a, c): v for a, c, v in zip(flagged["loc1"], flagged["loc2"], flagged["value"])}
        lb = locs[locs["block"] == b]
        own = dict(zip(lb["loc"], lb["own_r"]))
        loc_names = dict(zip(lb["loc"], lb["loc_name"]))
        for p in range(1, nlc + 1):
            row_recs = recs[at:at + (p + 9) // 10]
            at += (p + 9) // 10
            check(int(row_recs[0][0:6]) == p, f"block {b}: EMA row {int(row_recs[0][0:6])} where {p} was due")
            check(text(row_recs[0][7:15]) == name(loc_names[kept[p - 1]]),
                  f"block {b} row {p}: EMA name {row_recs[0][7:15]!r}")
            row = [v for r in row_recs for v in reals(r)]
            check(len(row) == p, f"block {b} row {p}: {len(row)} values")
            for q, ema in enumerate(row, start=1):
                # The EMA diagonal is each location's own value, 0 when it
                # had no year comparisons.
                v = own[kept[p - 1]] if q == p else value.get((kept[q - 1], kept[p - 1]))
                if q == p and pd.isna(v):
                    v = 0.0
                elif q != p and pd.isna(v):
                    v = 0.0  # an empty cell is 0 in the EMA file
                # E16.8 keeps eight significant digits.
                check(v is not None and abs(ema - v) <= 5.0000001e-8 * abs(v),
                      f"block {b} cell ({kept[p - 1]}, {kept[q - 1]}): EMA {ema}, table {v}")
    check(at == len(recs), f"EMA file has {len(recs) - at} records after the last year")


def check_elm(path, locs, blocks):
    """Each elimination's decided_* against its line of the ELM listing, block
    by block and in the order taken."""
    with open(path, "rb") as f:
        recs = f.read().split(b"\r\n")
    listed, k = [], 0
    while k < len(recs):
        if recs[k] == b" Locations eliminated because they have empty cells":
            k += 2  # the title and the captions
            block = []
            while k < len(recs) and len(recs[k]) >= 26 and recs[k][0:6].strip().isdigit() and recs[k][6:11] == b"     ":
                r = recs[k]
                block.append((int(r[0:6]), int(r[20:26]), int(r[30:36]), int(r[40:46])))
                k += 1
            listed.append(block)
        else:
            k += 1
    check(len(listed) == len(blocks), f"ELM lists eliminations for {len(listed)} blocks, the tables have {len(blocks)}")
    for b, block in zip(blocks, listed):
        lb = locs[(locs["block"] == b) & (locs["status"] == "eliminated")].sort_values("elimination_order")
        table = [(int(l), int(g), int(z), int(y)) for l, g, z, y in zip(
            lb["loc"], lb["decided_g_com"], lb["decided_l_com"], lb["decided_y_com"])]
        check(table == block, f"block {b}: decided counts {table[:3]}, the ELM listing has {block[:3]}")


def main(argv):
    if len(argv) not in (2, 3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    base = argv[1]
    pairs = read(base + ".pairs.csv", PAIRS_COLUMNS)
    locs = read(base + ".locations.csv", LOCATIONS_COLUMNS)
    if not failures:
        blocks, n_loc, status, sed, loc_name = check_tables(pairs, locs)
        # Once the tables agree with themselves, each other source is checked
        # against them on its own.
        if not failures:
            replay(pairs, locs, blocks, loc_name)
            check_matrices(base, pairs, locs, blocks, sed, loc_name)
            if os.path.exists(base + ".similar.csv"):
                check_similar_and_drops(base, pairs, locs)
            if len(argv) >= 3:
                check_ema(argv[2], pairs, locs, blocks, n_loc, status, sed)
            if len(argv) == 4:
                check_elm(argv[3], locs, blocks)
    for f in failures[:20]:
        print("read_tables:", f)
    if failures:
        print(f"read_tables: {len(failures)} failures")
        return 1
    print(f"read_tables: {len(pairs)} pair rows, {len(locs)} location rows: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
