#!/usr/bin/python3
"""The correlations of proxscreen prepare done the pandas way, for the
benchmark: pivot_table of the genotype means per year, DataFrame.corr with
min_periods.

  prepare_pandas.py time TABLE MIN       the seconds pandas takes, from
                                          read_csv to the last year's corr
  prepare_pandas.py check TABLE JOB MIN  pandas' r of the first year against
                                          the ones JOB.PRX holds, and every
                                          block's sums against pandas' r
"""

import sys
import time

import numpy as np
import pandas as pd


def correlations(table, min_genotypes):
    """Each year's r, n (common genotypes) and the location order."""
    d = pd.read_csv(table, dtype={"year": str, "location": str, "genotype": str})
    years = []
    for year, dy in d.groupby("year", sort=True):
        means = dy.pivot_table(index="genotype", columns="location", values="yield", aggfunc="mean")
        years.append((year, means.corr(min_periods=min_genotypes), means))
    return years


def read_blocks(job, locations):
    """The PRX blocks: PII and EII as full lower triangles."""
    with open(job + ".PRX") as f:
        f.readline()
        f.readline()
        values = np.fromstring(f.read(), sep=" ")
    ntm = locations * (locations + 1) // 2
    size = 1 + ntm + 3 * (locations + ntm)
    blocks = []
    rows, cols = np.tril_indices(locations)
    for start in range(0, values.size, size):
        b = values[start : start + size]
        pii = np.zeros((locations, locations))
        pii[rows, cols] = b[1 : 1 + ntm]
        eii_rows = b[1 + ntm : 1 + ntm + locations + ntm]
        eii = np.zeros((locations, locations))
        # Each count row is its marginal, then the row's cells.
        at = 0
        flat = []
        for i in range(locations):
            flat.append(eii_rows[at + 1 : at + 2 + i])
            at += i + 2
        eii[rows, cols] = np.concatenate(flat)
        blocks.append((pii, eii))
    return blocks


def check(table, job, min_genotypes):
    names = pd.read_csv(job + ".names.csv", dtype=str, keep_default_na=False)
    order = list(names[names.table == "location"].name)
    years = correlations(table, min_genotypes)
    blocks = read_blocks(job, len(order))
    worst_r, worst_sum, beyond, pairs = 0.0, 0.0, 0, 0
    cumulative = np.zeros((len(order), len(order)))
    lower = np.tril(np.ones((len(order), len(order)), bool), -1)
    for k, (year, r, means) in enumerate(years):
        r = r.reindex(index=order, columns=order).to_numpy()
        present = means.reindex(columns=order).notna().to_numpy().astype(float)
        n = present.T @ present
        ok = lower & np.isfinite(r)
        z = np.arctanh(np.clip(r, -0.999, 0.999))
        cumulative[ok] += (n * z)[ok]
        pii, eii = blocks[k]
        if k == 0:
            # The first block holds n atanh(r) of each pair: its r again.
            mine = np.tanh(pii[ok] / eii[ok])
            theirs = r[ok]
            inside = np.abs(theirs) < 0.999
            rel = np.abs(mine - theirs)[inside] / np.abs(theirs)[inside]
            worst_r = float(rel.max())
            beyond = int((rel > 1e-10).sum())
            pairs = int(inside.sum())
        got, want = pii[lower], cumulative[lower]
        nz = want != 0
        worst_sum = max(worst_sum, float((np.abs(got[nz] - want[nz]) / np.abs(want[nz])).max()))
    print(f"r of the first year: {pairs} pairs, largest relative difference {worst_r:.3g}, "
          f"{beyond} beyond 1e-10")
    print(f"sums of every block: largest relative difference {worst_sum:.3g}")
    return 0 if worst_sum <= 1e-10 and beyond == 0 else 1


def main():
    if sys.argv[1] == "time":
        start = time.perf_counter()
        correlations(sys.argv[2], int(sys.argv[3]))
        print(f"{time.perf_counter() - start:.3f}")
        return 0
    return check(sys.argv[2], sys.argv[3], int(sys.argv[4]))


if __name__ == "__main__":
    sys.exit(main())
