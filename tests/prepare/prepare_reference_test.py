#!/usr/bin/python3
"""The prepared job against a second implementation of its definition.

pandas and NumPy work out, from the table alone, what the PRX file, the NAQ
file and names.csv must hold: the genotype means of each trial by
groupby().mean(), each pair's correlation by numpy.corrcoef over the common
genotypes, atanh by numpy.arctanh, the codes by the rules of the NAQ names.
Nothing here follows the program's own formulas or order of sums.

Tables: the bundled California table (with the default options and with
the others), and tables this script writes: trials at one location,
replicates, missing cells, a year with one location, pairs below
--min-genotypes, a trial whose genotypes are all equal and one equal only
over the genotypes it shares, long and clashing UTF-8 names, quoted names,
years as text; one of them again with semicolons and decimal commas, with
tabs, CR LF and a byte-order mark, which must give the same bytes. Every
PRX value is held to 1e-10 (relative), every count exactly, the NAQ file
byte for byte; each job is then screened by the program, which must read
it without a warning, and its tables read back agree with the counts.

Run as: prepare_reference_test.py PROXSCREEN EXAMPLES_DIR WORK_DIR
"""

import math
import os
import shutil
import subprocess
import sys

try:
    import numpy as np
    import pandas as pd
except ImportError as e:  # the suite says why and goes on
    print(f"SKIPPED: {e}")
    sys.exit(0)

MISSING = {"", "NA", "NaN", "."}
CLIP = 0.999
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what)


# ---------------------------------------------------------------------------
# The definition, from the table.

def read_table(path, delimiter):
    """Every field as text, as the table writes it."""
    return pd.read_csv(path, sep=delimiter, dtype=str, keep_default_na=False, na_filter=False,
                       encoding="utf-8-sig", quotechar='"')


def value_of(text, decimal_comma):
    if text in MISSING:
        return math.nan
    return float(text.replace(",", ".") if decimal_comma else text)


def year_order(years):
    def integer(y):
        s = y[1:] if y[:1] in "+-" else y
        return s.isdigit()
    if all(integer(y) for y in years):
        return sorted(years, key=int)  # sorted() keeps equal numbers in order
    return list(years)


def expected_job(table, cols, options):
    """The header, the option letters and the cumulative blocks."""
    year, loc, gen, val = cols["year"], cols["location"], cols["genotype"], cols["value"]
    trial = cols.get("trial")
    years = year_order(list(pd.unique(table[year])))
    locations = list(pd.unique(table[loc]))
    genotypes = list(pd.unique(table[gen]))
    t = table.copy()
    t["_v"] = [value_of(v, options["decimal_comma"]) for v in t[val]]
    t["_trial"] = t[trial] if trial else ""
    means = t.dropna(subset=["_v"]).groupby([year, loc, "_trial", gen], sort=False)["_v"].mean()
    L = len(locations)
    li = {name: k for k, name in enumerate(locations)}
    pii, eii, zii, kii = np.zeros((L, L)), np.zeros((L, L), int), np.zeros((L, L), int), np.zeros((L, L), int)
    own_z = np.arctanh(options["own_r"])
    tally = {"comparisons": 0, "too_few": 0, "constant": 0}
    blocks = []
    for y in years:
        compared = np.zeros((L, L), bool)
        if y in means.index.get_level_values(0):
            wide = means.loc[y].unstack([0, 1])  # genotypes x (location, trial)
            trials = list(wide.columns)
            for a in range(len(trials)):
                for b in range(a):
                    la, lb = li[trials[a][0]], li[trials[b][0]]
                    if la == lb:
                        continue
                    both = wide.iloc[:, a].notna() & wide.iloc[:, b].notna()
                    n = int(both.sum())
                    if n < options["min_genotypes"]:
                        tally["too_few"] += 1
                        continue
                    xa = wide.iloc[:, a][both].to_numpy()
                    xb = wide.iloc[:, b][both].to_numpy()
                    if np.all(xa == xa[0]) or np.all(xb == xb[0]):
                        tally["constant"] += 1
                        continue
                    r = np.clip(np.corrcoef(xa, xb)[0, 1], -CLIP, CLIP)
                    z = np.arctanh(r)
                    i, j = max(la, lb), min(la, lb)
                    pii[i, j] += n * z if options["weighted"] else z
                    eii[i, j] += n
                    zii[i, j] += 1
                    compared[i, j] = True
                    tally["comparisons"] += 1
            for k, (lname, _) in enumerate(trials):
                n = int(wide.iloc[:, k].notna().sum())
                if n >= options["min_genotypes"]:
                    i = li[lname]
                    pii[i, i] += n * own_z if options["weighted"] else own_z
                    eii[i, i] += n
                    zii[i, i] += 1
                    compared[i, i] = True
        kii += compared
        blocks.append((pii.copy(), eii.copy(), zii.copy(), kii.copy()))
    return {"years": years, "locations": locations, "genotypes": genotypes, "blocks": blocks, "tally": tally}


def codes_of(names):
    """The NAQ codes: whole names of at most 8 bytes, then cuts and tails."""
    def cut(text, size):
        out = ""
        for ch in text:
            if len((out + ch).encode()) > size:
                break
            out += ch
        return out

    def printable(s):
        return "".join("?" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in s)

    codes, taken = [None] * len(names), set()
    for k, name in enumerate(names):
        if len(name.encode()) <= 8 and printable(name) == name and name.rstrip(" ") not in taken:
            codes[k] = name
            taken.add(name.rstrip(" "))
    for k, name in enumerate(names):
        if codes[k] is not None:
            continue
        base = printable(name)
        code, tail = cut(base, 8), 2
        while code.rstrip(" ") in taken:
            code = cut(base, 8 - len(f"~{tail}")) + f"~{tail}"
            tail += 1
        codes[k] = code
        taken.add(code.rstrip(" "))
    return codes


# ---------------------------------------------------------------------------
# What the program wrote.

def read_prx(path, L):
    """The header, the option record and the blocks; each matrix row must
    begin a new record and hold at most 10 values to a record."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    check(lines[-1] == "", f"{path}: ends in a line end")
    lines = lines[:-1]
    check(all(len(line.split()) <= 10 for line in lines), f"{path}: at most 10 values a record")
    header = [int(v) for v in lines[0].split()]
    options = lines[1]
    pos = 2

    def row(count, kind):
        nonlocal pos
        values = []
        while len(values) < count:
            values += [kind(v) for v in lines[pos].split()]
            pos += 1
        check(len(values) == count, f"{path}: a row of {count} values ends on its record")
        return values

    blocks = []
    while pos < len(lines):
        index = row(1, int)[0]
        pii = np.zeros((L, L))
        counts = [np.zeros((L, L), int) for _ in range(3)]
        margins = [np.zeros(L, int) for _ in range(3)]
        for i in range(L):
            pii[i, : i + 1] = row(i + 1, float)
        for m in range(3):
            for i in range(L):
                r = row(i + 2, int)
                margins[m][i] = r[0]
                counts[m][i, : i + 1] = r[1:]
        blocks.append((index, pii, counts, margins))
    return header, options, blocks


def compare_prx(name, path, want, options):
    L = len(want["locations"])
    header, letters, blocks = read_prx(path, L)
    years = len(want["years"])
    check(header == [years, L, len(want["genotypes"]), 1, years], f"{name}: header {header}")
    check(letters == "     {}     {}     C     Z".format("W" if options["weighted"] else "U",
                                                     "C" if options["correlations"] else "R"),
          f"{name}: option record {letters!r}")
    check(len(blocks) == years, f"{name}: {len(blocks)} blocks for {years} years")
    worst = 0.0
    for k, ((index, pii, counts, margins), (wp, we, wz, wk)) in enumerate(zip(blocks, want["blocks"])):
        check(index == k + 1, f"{name}: block {k + 1} has year index {index}")
        tri = np.tril(np.ones((L, L), bool))
        got, exp = pii[tri], wp[tri]
        zero = exp == 0
        check(np.all(got[zero] == 0), f"{name}: block {k + 1}: a cell without comparisons is not 0")
        rel = np.abs(got[~zero] - exp[~zero]) / np.maximum(np.abs(got[~zero]), np.abs(exp[~zero]))
        if rel.size:
            worst = max(worst, float(rel.max()))
        for m, (mine, theirs) in enumerate(zip(counts, (we, wz, wk))):
            check(np.array_equal(mine[tri], theirs[tri]), f"{name}: block {k + 1}: count matrix {m + 1}")
            full = theirs + theirs.T - 2 * np.diag(np.diag(theirs))
            check(np.array_equal(margins[m], full.sum(axis=1)), f"{name}: block {k + 1}: marginals {m + 1}")
    check(worst <= 1e-10, f"{name}: PRX values within 1e-10, the worst {worst:.3g}")
    print(f"{name}: {years} blocks of {L} locations, worst relative difference {worst:.3g}")


def naq_text(want, title):
    out = [title, f"{len(want['years'])} {len(want['locations'])} {len(want['genotypes'])}"]
    for table in ("years", "locations", "genotypes"):
        out += codes_of(want[table])
    return "\n".join(out) + "\n"


def compare_names(name, path, want):
    got = pd.read_csv(path, dtype=str, keep_default_na=False, na_filter=False)
    check(list(got.columns) == ["table", "number", "code", "name"], f"{name}: names.csv header")
    rows = []
    for table, key in (("year", "years"), ("location", "locations"), ("genotype", "genotypes")):
        rows += [(table, str(k + 1), c, n) for k, (c, n) in enumerate(zip(codes_of(want[key]), want[key]))]
    check([tuple(r) for r in got.itertuples(index=False)] == rows, f"{name}: names.csv rows")


# ---------------------------------------------------------------------------
# Running the program.

def run(program, args, cwd):
    return subprocess.run([program] + args, cwd=cwd, capture_output=True, text=True, encoding="utf-8")


def prepare_and_check(program, work, name, table_file, cols, options, flags=()):
    """Prepares `table_file` (in `work`) as job `name` and checks every file."""
    args = ["prepare"] + list(flags) + [table_file, name]
    r = run(program, args, work)
    check(r.returncode == 0 and r.stderr == "", f"{name}: prepare {args}: {r.returncode} {r.stderr}")
    if r.returncode != 0:
        return None
    table = read_table(os.path.join(work, table_file), options["delimiter"])
    want = expected_job(table, cols, options)
    t = want["tally"]
    check(f"; {t['comparisons']} comparison" in r.stdout and f", {t['too_few']} pair" in r.stdout
          and f", {t['constant']} pair" in r.stdout, f"{name}: summary line {r.stdout!r} for {t}")
    compare_prx(name, os.path.join(work, name + ".PRX"), want, options)
    title = options.get("title", "Prepared from " + table_file)
    with open(os.path.join(work, name + ".NAQ"), encoding="utf-8") as f:
        check(f.read() == naq_text(want, title), f"{name}: NAQ file")
    compare_names(name, os.path.join(work, name + ".names.csv"), want)
    return want


def screen_and_read_back(program, work, name, want):
    """The program screens the prepared job without a warning, and its
    tables hold the counts of the PRX file."""
    r = run(program, ["-q", "--workspace", "auto", "--tables", "--report", name], work)
    check(r.returncode == 0 and r.stderr == "", f"{name}: screening: {r.returncode} {r.stderr!r}")
    for ext in (".ELM", ".EMA", ".MAE", ".html", ".pairs.csv", ".locations.csv"):
        check(os.path.exists(os.path.join(work, name + ext)), f"{name}: {name}{ext} written")
    pairs = pd.read_csv(os.path.join(work, name + ".pairs.csv"), keep_default_na=False, na_values=["NA"])
    L = len(want["locations"])
    check(len(pairs) == len(want["blocks"]) * L * (L - 1) // 2, f"{name}: pairs.csv rows")
    for (block, loc1, loc2, n) in pairs[["block", "loc1", "loc2", "n_genotypes"]].itertuples(index=False):
        eii = want["blocks"][block - 1][1]
        if eii[loc2 - 1, loc1 - 1] != n:
            check(False, f"{name}: pairs.csv block {block} ({loc1},{loc2}) n_genotypes {n}")
            break


# ---------------------------------------------------------------------------
# The tables this script writes.

def trial_table(rng):
    """Years 2012 to 2015 given out of order; locations with long, clashing
    and UTF-8 names; trials at one location; replicates; missing cells."""
    locations = ["Davis, CA", "Frankish", "FrankishBrewing", "Z\u00fcrich-Nord", "Z\u00fcrich-S\u00fcd",
                 "K\u00f6ln", "Roseworthy", "Rosewort", "Wagga"]
    genotypes = [f"G{k:02d}" for k in range(1, 19)] + ["Frankish Pale Ale", "Frankish Porter"]
    effect = rng.normal(0, 2, len(genotypes))
    rows = []
    for year in (2014, 2012, 2015, 2013):
        sites = ["Wagga"] if year == 2015 else locations  # a year with one location
        for loc in sites:
            groups = ["early", "late"] if loc in ("Wagga", "K\u00f6ln") else ["main"]
            for group in groups:
                level = rng.normal(50, 10)
                kept = rng.random(len(genotypes)) >= 1 / 3
                if loc == "Rosewort" and year == 2013:
                    kept[:] = False
                    kept[:3] = True  # three genotypes: every pair of it too few
                for g, name in enumerate(genotypes):
                    if not kept[g]:
                        continue
                    mean = level + effect[g] + rng.normal(0, 1)
                    if loc == "Frankish" and year == 2012:
                        mean = 7.25  # every mean of the trial equal
                    reps = 2 if rng.random() < 0.3 else 1
                    for rep in range(reps):
                        v = round(mean + (rng.normal(0, 0.5) if loc != "Frankish" or year != 2012 else 0), 3)
                        text = f"{v}" if rng.random() > 0.05 else rng.choice(["", "NA", "NaN", "."])
                        rows.append((str(year), loc, group, name, str(rep + 1), text))
    # A trial equal over the genotypes it shares with the others, not over
    # its own: its one other genotype no other trial of the year has.
    for g, name in enumerate(genotypes[:10]):
        rows.append(("2013", "Outlier", "main", name, "1", "3.5"))
    rows.append(("2013", "Outlier", "main", "Only here", "1", "99"))
    return rows


def write_table(path, header, rows, delimiter=",", decimal_comma=False, line_end="\n", bom=False):
    def field(s):
        if any(c in s for c in (delimiter, '"', "\n", "\r")):
            return '"' + s.replace('"', '""') + '"'
        return s

    with open(path, "w", encoding="utf-8", newline="") as f:
        if bom:
            f.write("\ufeff")
        f.write(delimiter.join(header) + line_end)
        for r in rows:
            r = list(r)
            if decimal_comma:
                r[-1] = r[-1].replace(".", ",") if r[-1] != "." else r[-1]
            f.write(delimiter.join(field(x) for x in r) + line_end)
        f.write(line_end)  # an empty line at the end


def text_years_table(rng):
    """Years that are not all integers: as they first appear."""
    rows = []
    for year in ("2019b", "2019a", "2020"):
        for loc in ("North", "South", "East", "West"):
            level = rng.normal(10, 2)
            for g in range(12):
                if rng.random() < 0.2:
                    continue
                rows.append((year, loc, f"line {g}", f"{level + g % 5 + rng.normal(0, 1):.4f}"))
    return rows


def main():
    program, examples, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    base = {"delimiter": ",", "decimal_comma": False, "min_genotypes": 5, "own_r": 0.999, "weighted": True,
            "correlations": False}

    shutil.copy(os.path.join(examples, "california-wheat.csv"), work)
    cols = {"year": "year", "location": "loc", "genotype": "gen", "value": "yield"}
    want = prepare_and_check(program, work, "wheat", "california-wheat.csv", cols, base)
    if want:
        screen_and_read_back(program, work, "wheat", want)
    other = dict(base, min_genotypes=20, own_r=0.9, weighted=False, correlations=True, title="California")
    prepare_and_check(program, work, "wheat-r", "california-wheat.csv", cols, other,
                      ["--min-genotypes", "20", "--own-r=0.9", "--unweighted", "--measure", "r",
                       "--title", "California"])

    rng = np.random.default_rng(2024)
    rows = trial_table(rng)
    header = ["Season", "Site", "group", "Cultivar", "rep", "kg_plot"]
    cols = {"year": "Season", "location": "Site", "genotype": "Cultivar", "value": "kg_plot", "trial": "group"}
    flags = ["--year", "season", "--location=site", "--genotype", "Cultivar", "--value", "KG_PLOT", "--trial",
             "group"]
    write_table(os.path.join(work, "trials.csv"), header, rows)
    want = prepare_and_check(program, work, "trials", "trials.csv", cols, base, flags)
    if want:
        t = want["tally"]
        check(t["too_few"] > 0 and t["constant"] > 0, f"trials: pairs below the fewest and constant, {t}")
        screen_and_read_back(program, work, "trials", want)
    # The same table with semicolons and decimal commas, and with tabs,
    # CR LF and a byte-order mark: the same job, byte for byte.
    write_table(os.path.join(work, "trials-semicolon.csv"), header, rows, ";", decimal_comma=True)
    write_table(os.path.join(work, "trials-tab.csv"), header, rows, "\t", line_end="\r\n", bom=True)
    for variant, delimiter in (("trials-semicolon", ";"), ("trials-tab", "\t")):
        opts = dict(base, delimiter=delimiter, decimal_comma=True)
        if prepare_and_check(program, work, variant, variant + ".csv", cols, opts, flags):
            with open(os.path.join(work, "trials.PRX"), "rb") as a, open(os.path.join(work, variant + ".PRX"), "rb") as b:
                check(a.read() == b.read(), f"{variant}: the same PRX bytes as trials")

    write_table(os.path.join(work, "text-years.csv"), ["year", "site", "line", "value"], text_years_table(rng))
    cols = {"year": "year", "location": "site", "genotype": "line", "value": "value"}
    want = prepare_and_check(program, work, "text-years", "text-years.csv", cols, dict(base, min_genotypes=4),
                             ["--min-genotypes", "4"])
    if want:
        check(want["years"] == ["2019b", "2019a", "2020"], "text-years: years as they first appear")

    if FAILURES:
        print(f"{len(FAILURES)} failures")
        sys.exit(1)
    print("every prepared job agrees with the definition")


if __name__ == "__main__":
    main()
