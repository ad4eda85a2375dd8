#!/usr/bin/python3
"""Reads a job's CSV tables as an analyst would, with pandas.read_csv, and
checks what can be checked: column types, row counts, missing values, and
that the two tables agree with each other. Given the job's EMA file as well,
checks every in_reduced flag, every status and every reduced value against it.

    read_tables.py BASE [EMA_FILE]

BASE is the path of the tables without ".pairs.csv" / ".locations.csv".
Exits 0 when every check passes, 1 with the failures listed otherwise.
"""

import math
import sys

import pandas as pd

PAIRS_COLUMNS = [
    "year", "year_name", "loc1", "loc1_name", "loc2", "loc2_name", "measure", "value",
    "n_genotypes", "n_locations", "n_years", "in_reduced",
]
LOCATIONS_COLUMNS = [
    "year", "year_name", "loc", "loc_name", "status", "elimination_order", "empty_cells",
    "n_genotypes", "n_locations", "n_years", "partners", "mean_value", "min_value", "max_value",
    "nearest", "nearest_name",
]
NAME_COLUMNS = ["year_name", "loc1_name", "loc2_name", "loc_name", "nearest_name"]
STATUS_CODES = {1: "retained", 0: "eliminated", -1: "no_comparisons"}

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


def check_tables(pairs, locs):
    check_types(pairs, ["year", "loc1", "loc2", "n_genotypes", "n_locations", "n_years", "in_reduced"],
                ["value"], "pairs")
    check_types(locs, ["year", "loc", "n_genotypes", "n_locations", "n_years", "partners"],
                ["elimination_order", "empty_cells", "mean_value", "min_value", "max_value", "nearest"],
                "locations")
    measures = set(pairs["measure"].unique())
    check(measures <= {"r", "sed"} and len(measures) <= 1, f"measure column holds {measures}")
    sed = measures == {"sed"}

    years = list(dict.fromkeys(locs["year"]))
    check(years == list(dict.fromkeys(pairs["year"])), "the two tables hold different years")
    n_loc = len(locs) // len(years) if years else 0
    check(len(locs) == len(years) * n_loc, f"{len(locs)} location rows for {len(years)} years")
    check(len(pairs) == len(years) * n_loc * (n_loc + 1) // 2,
          f"{len(pairs)} pair rows for {len(years)} years of {n_loc} locations")

    # Each year: every location once, every cell once with loc1 <= loc2.
    all_cells = {(j, i) for i in range(1, n_loc + 1) for j in range(1, i + 1)}
    for y in years:
        ly = locs[locs["year"] == y]
        py = pairs[pairs["year"] == y]
        check(sorted(ly["loc"]) == list(range(1, n_loc + 1)), f"year {y}: locations {list(ly['loc'])}")
        check(set(zip(py["loc1"], py["loc2"])) == all_cells and len(py) == len(all_cells),
              f"year {y}: the cells are not those of a triangle of {n_loc}")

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
    status = {(y, l): s for y, l, s in zip(locs["year"], locs["loc"], locs["status"])}
    retained = {k for k, s in status.items() if s == "retained"}

    # in_reduced: both locations retained.
    both = [((y, a) in retained and (y, b) in retained) for y, a, b in
            zip(pairs["year"], pairs["loc1"], pairs["loc2"])]
    check(list(pairs["in_reduced"] == 1) == both, "in_reduced differs from the statuses of the two locations")
    check(set(pairs["in_reduced"]) <= {0, 1}, "in_reduced not 0 or 1")

    # The elimination order: 1, 2, ... k for the eliminated locations alone.
    for y in years:
        ly = locs[locs["year"] == y]
        elim = ly["status"] == "eliminated"
        check((ly["elimination_order"].notna() == elim).all(), f"year {y}: elimination_order not set exactly for the eliminated")
        check((ly["empty_cells"].notna() == elim).all(), f"year {y}: empty_cells not set exactly for the eliminated")
        check(sorted(ly.loc[elim, "elimination_order"]) == list(range(1, int(elim.sum()) + 1)),
              f"year {y}: elimination orders {sorted(ly.loc[elim, 'elimination_order'])}")

    # Partners, recomputed from the pairs: the retained locations other than
    # itself with which a location shares a non-empty cell.
    off = pairs[(pairs["loc1"] != pairs["loc2"]) & (pairs["n_years"] != 0)]
    both_ways = pd.concat([
        off.rename(columns={"loc1": "a", "loc2": "b"})[["year", "a", "b", "value"]],
        off.rename(columns={"loc2": "a", "loc1": "b"})[["year", "a", "b", "value"]],
    ])
    keep = [(y, b) in retained for y, b in zip(both_ways["year"], both_ways["b"])]
    part = both_ways[keep]
    order = part.sort_values(["year", "a", "value", "b"], ascending=[True, True, sed, True])
    nearest = order.groupby(["year", "a"]).first()["b"]
    stats = part.groupby(["year", "a"])["value"].agg(["count", "mean", "min", "max"])
    for y, loc, n, mean, lo, hi, near, near_name in zip(
            locs["year"], locs["loc"], locs["partners"], locs["mean_value"], locs["min_value"],
            locs["max_value"], locs["nearest"], locs["nearest_name"]):
        key = (y, loc)
        if key not in stats.index:
            check(n == 0 and all(pd.isna(v) for v in (mean, lo, hi, near, near_name)),
                  f"year {y} location {loc}: partners shown where there are none")
            continue
        s = stats.loc[key]
        check(n == s["count"], f"year {y} location {loc}: {n} partners, pairs give {s['count']}")
        check(math.isclose(mean, s["mean"], rel_tol=1e-12, abs_tol=1e-300),
              f"year {y} location {loc}: mean {mean}, pairs give {s['mean']}")
        check(lo == s["min"] and hi == s["max"], f"year {y} location {loc}: min/max {lo}/{hi}")
        check(near == nearest.loc[key], f"year {y} location {loc}: nearest {near}, pairs give {nearest.loc[key]}")
        check(name(near_name) == loc_name.get(int(near)), f"year {y} location {loc}: nearest_name {near_name}")
    return years, n_loc, status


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


def check_ema(path, pairs, locs, years, n_loc, status):
    recs = ema_records(path)
    maxl = int(recs[0][6:12])
    check(maxl == n_loc, f"EMA MAXL {maxl}, tables have {n_loc} locations")
    at = 3  # header, title and option records
    year_names = dict(zip(locs["year"], locs["year_name"]))
    for y in years:
        label = recs[at]
        check(int(label[0:6]) == y, f"EMA year {int(label[0:6])} where the tables have {y}")
        check(text(label[10:18]) == name(year_names[y]), f"year {y}: EMA year name {label[10:18]!r}")
        nlc = int(recs[at + 1])
        at += 2
        codes = []
        while len(codes) < maxl:
            rec = recs[at]
            codes += [int(rec[k:k + 4]) for k in range(0, len(rec), 4)]
            at += 1
        for loc, code in enumerate(codes, start=1):
            check(STATUS_CODES.get(code) == status[(y, loc)],
                  f"year {y} location {loc}: EMA status {code}, table {status[(y, loc)]}")
        kept = [loc for loc, code in enumerate(codes, start=1) if code == 1]
        check(len(kept) == nlc, f"year {y}: EMA count {nlc} with {len(kept)} retained")
        py = pairs[pairs["year"] == y]
        flagged = py[py["in_reduced"] == 1]
        check(len(flagged) == nlc * (nlc + 1) // 2,
              f"year {y}: {len(flagged)} cells in_reduced, the EMA matrix has {nlc * (nlc + 1) // 2}")
        value = {(a, b): v for a, b, v in zip(flagged["loc1"], flagged["loc2"], flagged["value"])}
        loc_names = dict(zip(locs["loc"], locs["loc_name"]))
        for p in range(1, nlc + 1):
            row_recs = recs[at:at + (p + 9) // 10]
            at += (p + 9) // 10
            check(int(row_recs[0][0:6]) == p, f"year {y}: EMA row {int(row_recs[0][0:6])} where {p} was due")
            check(text(row_recs[0][7:15]) == name(loc_names[kept[p - 1]]),
                  f"year {y} row {p}: EMA name {row_recs[0][7:15]!r}")
            row = [v for r in row_recs for v in reals(r)]
            check(len(row) == p, f"year {y} row {p}: {len(row)} values")
            for q, ema in enumerate(row, start=1):
                v = value.get((kept[q - 1], kept[p - 1]))
                # E16.8 keeps eight significant digits.
                check(v is not None and abs(ema - v) <= 5.0000001e-8 * abs(v),
                      f"year {y} cell ({kept[p - 1]}, {kept[q - 1]}): EMA {ema}, table {v}")
    check(at == len(recs), f"EMA file has {len(recs) - at} records after the last year")


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    base = argv[1]
    pairs = read(base + ".pairs.csv", PAIRS_COLUMNS)
    locs = read(base + ".locations.csv", LOCATIONS_COLUMNS)
    if not failures:
        years, n_loc, status = check_tables(pairs, locs)
        if len(argv) == 3 and not failures:
            check_ema(argv[2], pairs, locs, years, n_loc, status)
    for f in failures[:20]:
        print("read_tables:", f)
    if failures:
        print(f"read_tables: {len(failures)} failures")
        return 1
    print(f"read_tables: {len(pairs)} pair rows, {len(locs)} location rows: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
