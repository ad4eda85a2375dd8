"""The drop order and the cover of a kept set, worked out from their
definitions with NumPy, apart from the program: shared by the checks of the
sites layer (tests/sites/evidence_check.py) and of whole jobs' tables
(tests/tables/evidence_reference_test.py).

R is the matrix of r by site number (NaN where a pair has no r), S the
retained sites, K a kept set, g_com each site's genotype comparisons.
"""

import math

import numpy as np


def covers(R, S, K):
    """Each site of S covered by K: 1 when kept, else its largest r with a
    kept site, -1 without one."""
    kept_sites = sorted(K)
    kept = np.array([s in K for s in S])
    if not kept_sites:
        return np.where(kept, 1.0, -1.0)
    M = R[np.ix_(S, kept_sites)].copy()
    M[np.array(S)[:, None] == np.array(kept_sites)[None, :]] = np.nan
    with np.errstate(all="ignore"):
        best = np.where(np.isnan(M).all(axis=1), -1.0, np.nanmax(np.where(np.isnan(M), -np.inf, M), axis=1))
    return np.where(kept, 1.0, best)


def nearest(R, s, K):
    """The kept site of the largest r with s; the lowest number of a tie."""
    best = None
    for k in sorted(K):
        if k != s and not math.isnan(R[s, k]) and (best is None or R[s, k] > R[s, best]):
            best = k
    return best


def drop_order(R, S, g_com):
    """Each step from K = S: the site whose loss leaves the largest coverage
    (a tie to the smaller g_com, then the higher number), its nearest kept
    site, the coverage and smallest cover after it, and the sites kept."""
    K, steps = set(S), []
    while len(K) > 1:
        after = {d: covers(R, S, K - {d}).mean() for d in K}
        most = max(after.values())
        tied = [d for d in K if most - after[d] <= 1e-12 * abs(most)]
        d = min(tied, key=lambda x: (g_com[x], -x))
        K.remove(d)
        cv = covers(R, S, K)
        steps.append((d, nearest(R, d, K), cv.mean(), cv.min(), len(K)))
    return steps
