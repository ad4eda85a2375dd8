"""The decision of a job's last block worked out again from its PRX file,
apart from the program, for the tests that read it off the report page:
each pair's r and 95 % interval, the years' own values and the smallest r
with one year left out, the similar pairs, and the drop order. The
definitions are tests/sites/evidence_check.py's and, for the drop order,
tests/support/drop_order_reference.py's (every candidate's coverage from
scratch for a few sites); for many sites the drop order takes each
site's best and second-best kept partner in NumPy, step by step.

    raw = read_prx("job.PRX", threshold=0.8)
    pairs = similar_pairs(raw)            # {(i, j): Pair}, i < j
    steps = drop_order(raw, retained, g_com)  # [(site, nearest, coverage, smallest)]
"""

import math
import pathlib
import sys
from dataclasses import dataclass

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "sites"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))

import drop_order_reference  # noqa: E402
import evidence_check  # noqa: E402


class PrxBlocks(evidence_check.Raw):
    """The blocks of a PRX file as read: full symmetric matrices a block.
    Every value stands on its own in the file's free form (blanks, tabs or
    commas between them), as the job generator and prepare write it."""

    def __init__(self, path, threshold):
        lines = pathlib.Path(path).read_text(encoding="utf-8-sig").splitlines()
        header = [int(v) for v in lines[0].replace(",", " ").split()]
        self.L = L = header[1]
        options = lines[1].ljust(24)
        self.weighted = options[5] == "W"
        self.back = options[23] == "Z"
        self.T = threshold
        values = np.array(" ".join(lines[2:]).replace(",", " ").split(), dtype=float)
        rows, cols = np.tril_indices(L)  # row by row, the diagonal last
        cells = len(rows)
        # A block: the year index, the triangle, then three count triangles
        # each row led by its marginal.
        with_marginal = np.arange(cells) + rows + 1
        size = 1 + cells + 3 * (cells + L)
        self.B = len(values) // size
        shape = (self.B, L + 1, L + 1)
        self.s = np.zeros(shape)
        self.e, self.z, self.k = (np.zeros(shape, dtype=np.int64) for _ in range(3))
        for b in range(self.B):
            at = b * size + 1
            tri = values[at:at + cells]
            self.s[b, rows + 1, cols + 1] = self.s[b, cols + 1, rows + 1] = tri
            at += cells
            for m in (self.e, self.z, self.k):
                counts = values[at:at + cells + L][with_marginal].astype(np.int64)
                m[b, rows + 1, cols + 1] = m[b, cols + 1, rows + 1] = counts
                at += cells + L
        self._years = None

    def years(self):
        """evidence_check.years_values, worked out once."""
        if self._years is None:
            self._years = evidence_check.years_values(self)
        return self._years


def read_prx(path, threshold=0.8):
    return PrxBlocks(path, threshold)


def last_r(raw):
    """The last block's r, NaN where the cell has no year comparisons."""
    b = raw.B - 1
    with np.errstate(invalid="ignore", divide="ignore"):
        r = raw.r_of(raw.s[b], raw.e[b], raw.z[b])
    r = np.where(raw.k[b] != 0, r, np.nan)
    np.fill_diagonal(r, np.nan)
    return r


@dataclass
class Pair:
    r: float
    low: float
    high: float
    n: int
    y: int
    loo: float


def similar_pairs(raw):
    """The last block's similar pairs, whether or not both are retained."""
    b = raw.B - 1
    R = last_r(raw)
    loo = raw.years()[b][1]
    cumulative = raw.cumulative()[b]
    out = {}
    for i in range(1, raw.L + 1):
        for j in range(1, i):
            if raw.k[b, i, j] == 0 or math.isnan(R[i, j]):
                continue
            n, c, y = int(raw.e[b, i, j]), int(raw.z[b, i, j]), int(raw.k[b, i, j])
            low, high = evidence_check.interval(R[i, j], n, c)
            if evidence_check.similar(raw, low, y, loo[i, j], cumulative):
                out[(j, i)] = Pair(float(R[i, j]), low, high, n, y, float(loo[i, j]))
    return out


def is_similar(raw, i, j):
    b = raw.B - 1
    r = raw.r_of(raw.s[b, i, j], raw.e[b, i, j], raw.z[b, i, j])
    low, _ = evidence_check.interval(float(r), int(raw.e[b, i, j]), int(raw.z[b, i, j]))
    loo = raw.years()[b][1][i, j]
    return evidence_check.similar(raw, low, int(raw.k[b, i, j]), loo, raw.cumulative()[b])


def drop_order(raw, retained, g_com):
    """(site, nearest kept site, coverage, smallest cover) for each step."""
    R = last_r(raw)
    if len(retained) <= 30:
        return [step[:4] for step in drop_order_reference.drop_order(R, list(retained), g_com)]
    return _drop_order_by_partners(R, sorted(retained), g_com)


def _drop_order_by_partners(R, S, g_com):
    n = len(S)
    M = R[np.ix_(S, S)]
    M = np.where(np.isnan(M), -np.inf, M)
    np.fill_diagonal(M, -np.inf)
    kept = np.ones(n, dtype=bool)
    g = np.array([g_com[s] for s in S])
    steps = []
    while kept.sum() > 1:
        cols = np.nonzero(kept)[0]
        sub = M[:, cols]
        # Each site's best kept partner (the first of equals: the smaller
        # number) and the best one left without it.
        a1 = cols[np.argmax(sub, axis=1)]
        b1 = np.max(sub, axis=1)
        masked = sub.copy()
        masked[np.arange(n), np.argmax(sub, axis=1)] = -np.inf
        b2 = np.max(masked, axis=1) if len(cols) > 1 else np.full(n, -np.inf)
        cover = np.where(kept, 1.0, np.maximum(b1, -1.0))
        loss = np.zeros(n)
        dropped_rows = ~kept
        np.add.at(loss, a1[dropped_rows], cover[dropped_rows] - np.maximum(b2[dropped_rows], -1.0))
        after = np.full(n, -np.inf)
        after[cols] = (cover.sum() - 1.0 + np.maximum(b1[cols], -1.0) - loss[cols]) / n
        most = after[cols].max()
        tied = [k for k in cols if most - after[k] <= 1e-12 * abs(most)]
        d = min(tied, key=lambda k: (g[k], -S[k]))
        kept[d] = False
        left = np.nonzero(kept)[0]
        row = M[d, left]
        near = S[left[np.argmax(row)]] if np.isfinite(row.max()) else None
        cv = np.where(kept, 1.0, np.maximum(np.max(np.where(kept[None, :], M, -np.inf), axis=1), -1.0))
        steps.append((S[d], near, float(cv.mean()), float(cv.min())))
    return steps
