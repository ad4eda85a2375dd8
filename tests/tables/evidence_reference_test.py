#!/usr/bin/python3
"""The evidence tables of whole jobs against a second implementation.

The program runs each job with --tables (and --keep); this script reads the
job's PRX file itself, works out every pair's evidence from the definitions
with NumPy, and compares it with the CSV files as pandas reads them:

- r of each filled cell (its sums averaged as WEIGHT says, z turned back to
  r as CORTYP says), the 95 % interval tanh(atanh(r) -+ 1.96 / sqrt(n - 3c)),
  the year's own r from the increments of a cumulative file, loo_min_r (the
  smallest r of the block's sums less one year), the similar rule: pairs.csv
  and similar.csv;
- the groups of every block: average linkage over compared pairs on 1 - r,
  one merge of the nearest two clusters at a time up to 0.2, worked out from
  the sums and counts of distances between clusters; on blocks without
  empty cells between their retained sites, SciPy's
  fcluster(linkage(1 - r, 'average'), 0.2, 'distance') as well: locations.csv;
- the drop order of the last block, each step worked out from scratch (the
  coverage of the network less each candidate in turn), and the rows of a
  kept set: drop-order.csv and keep.csv.

Jobs: the bundled example, the bundled network, the California table as
prepared, and jobs this script writes with planted twin sites (the second of
each pair resembles the first in every year: similar, and dropped first),
sites compared in one year only with a strong partner (never similar), sites
that leave and join (empty cells in the last block), in three option sets,
one whose blocks stop being cumulative (the warning, and no year's values
from there) and one of SEDs as read with --similar-sed.

Run as: evidence_reference_test.py PROXSCREEN EXAMPLES_DIR WORK_DIR
"""

import math
import os
import random
import shutil
import subprocess
import sys

try:
    import numpy as np
    import pandas as pd
    from scipy.cluster.hierarchy import fcluster, linkage
    from scipy.spatial.distance import squareform
except ImportError as e:  # the suite says why and goes on
    print(f"SKIPPED: {e}")
    sys.exit(0)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from drop_order_reference import covers, drop_order, nearest  # noqa: E402

T = 0.8  # --similar-r by default
TOL = 1e-12
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        if len(FAILURES) <= 40:
            print("FAIL:", what)
    return ok


def near(got, want, what):
    if want is None or (isinstance(want, float) and math.isnan(want)):
        return check(got is None or (isinstance(got, float) and math.isnan(got)), f"{what}: {got}, want NA")
    if got is None or (isinstance(got, float) and math.isnan(got)):
        return check(False, f"{what}: NA, want {want}")
    return check(abs(got - want) <= TOL * max(1.0, abs(want)), f"{what}: {got!r}, want {want!r}")


# ---------------------------------------------------------------------------
# The PRX file, read in free form: a read takes as many records as it needs
# and skips the rest of the record on which its last value stood.

class Records:
    def __init__(self, path):
        with open(path, encoding="latin-1") as f:
            self.lines = f.read().replace("\r\n", "\n").split("\n")
        self.at = 0

    def more(self):
        while self.at < len(self.lines) and not self.lines[self.at].strip():
            self.at += 1
        return self.at < len(self.lines)

    def read(self, n, conv=float):
        out = []
        while len(out) < n:
            tokens = self.lines[self.at].replace(",", " ").split()
            self.at += 1
            out += tokens
        return [conv(t.replace("D", "E").replace("d", "e")) for t in out[:n]]


class Job:
    """The blocks as read: symmetric matrices over locations 1..L, per block."""

    def __init__(self, prx):
        rec = Records(prx)
        maxy, L, _, _, _ = rec.read(5, int)
        options = rec.lines[rec.at].ljust(24)
        rec.at += 1
        self.weighted = options[5] == "W"
        self.to_sed = options[11] == "R"
        self.back = options[23] == "Z"
        self.correlations = self.to_sed or not (options[11] == "S" and not self.back)
        self.L = L
        self.s, self.e, self.z, self.k, self.index = [], [], [], [], []
        while rec.more():
            self.index.append(rec.read(1, int)[0])
            mats = [np.zeros((L + 1, L + 1)) for _ in range(4)]
            for i in range(1, L + 1):
                row = rec.read(i)
                for j, v in enumerate(row, 1):
                    mats[0][i, j] = mats[0][j, i] = v
            for m in mats[1:]:
                for i in range(1, L + 1):
                    row = rec.read(i + 1, int)[1:]
                    for j, v in enumerate(row, 1):
                        m[i, j] = m[j, i] = v
            for target, m in zip((self.s, self.e, self.z, self.k), mats):
                target.append(m)
        self.B = len(self.s)

    def r_of(self, s, e, z):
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

    def evidence(self):
        """Per block: r (NaN for empty cells), year_r and loo_min_r."""
        cum = self.cumulative()
        out, increments = [], []
        for b in range(self.B):
            filled = self.k[b] != 0
            r = np.where(filled, self.r_of(self.s[b], self.e[b], self.z[b]), np.nan)
            nan = np.full_like(r, np.nan)
            if not cum[b]:
                out.append((r, nan, nan))
                continue
            inc = tuple(m[b] - (m[b - 1] if b > 0 else 0) for m in (self.s, self.e, self.z, self.k))
            increments.append(inc)
            year_r = np.where(inc[3] > 0, self.r_of(*inc[:3]), np.nan)
            loo, added = np.full_like(r, np.inf), np.zeros(r.shape, dtype=int)
            for t in increments:
                rest = self.r_of(self.s[b] - t[0], self.e[b] - t[1], self.z[b] - t[2])
                loo = np.where(t[3] > 0, np.fmin(loo, rest), loo)
                added += t[3] > 0
            loo = np.where((added >= 2) & np.isfinite(loo), loo, np.nan)
            out.append((r, year_r, loo))
        return out


def interval(r, n, c):
    dof = n - 3 * c
    if math.isnan(r) or dof < 1 or not abs(r) < 1:
        return math.nan, math.nan
    z, h = math.atanh(r), 1.96 / math.sqrt(dof)
    return math.tanh(z - h), math.tanh(z + h)


def similar_r(low, y, loo, cumulative):
    if not low >= T or y < 2:
        return False
    return (not cumulative) or loo >= T


def near_threshold(*values):
    return any(not math.isnan(v) and abs(v - T) < 1e-9 for v in values)


# ---------------------------------------------------------------------------
# Groups, the drop order and a kept set, from a block's r.

def groups_of(D, sites, cut):
    """Average linkage over compared pairs (D NaN where a pair was not
    compared): the sums and counts of the distances between clusters, the
    nearest two merged while their mean is at most the cut. Groups of two
    or more, numbered by their first site."""
    n = len(sites)
    d = D[np.ix_(sites, sites)]
    compared = ~np.isnan(d)
    np.fill_diagonal(compared, False)
    total = np.where(compared, d, 0.0)
    count = compared.astype(float)
    members = [[s] for s in sites]
    alive = list(range(n))
    while len(alive) > 1:
        sub_t, sub_c = total[np.ix_(alive, alive)], count[np.ix_(alive, alive)]
        with np.errstate(divide="ignore", invalid="ignore"):
            mean = np.where(sub_c > 0, sub_t / np.where(sub_c > 0, sub_c, 1), np.inf)
        np.fill_diagonal(mean, np.inf)
        a, b = np.unravel_index(np.argmin(mean), mean.shape)
        if not mean[a, b] <= cut:
            break
        x, y = alive[a], alive[b]
        total[x, :] += total[y, :]
        total[:, x] += total[:, y]
        count[x, :] += count[y, :]
        count[:, x] += count[:, y]
        total[x, x] = count[x, x] = 0
        members[x] += members[y]
        alive.remove(y)
    groups = sorted((sorted(members[a]) for a in alive if len(members[a]) > 1), key=lambda g: g[0])
    return {s: k for k, g in enumerate(groups, 1) for s in g}


# ---------------------------------------------------------------------------
# The checks of one job's tables.

def read_table(path):
    text_columns = ["year", "loc1_name", "loc2_name", "loc_name", "nearest_name", "reason", "label"]
    return pd.read_csv(path, dtype={c: str for c in text_columns}, encoding="utf-8")


def value(x):
    return math.nan if pd.isna(x) else float(x)


def check_pairs(name, job, ev, pairs, similar_rows, similar_sed):
    cum = job.cumulative()
    want_similar = []
    for row in pairs.itertuples(index=False):
        b, i, j = row.block - 1, row.loc1, row.loc2
        n, c, y = int(job.e[b][i, j]), int(job.z[b][i, j]), int(job.k[b][i, j])
        what = f"{name} block {b + 1} ({i}, {j})"
        check((row.n_genotypes, row.n_locations, row.n_years) == (n, c, y), f"{what}: counts")
        r, year_r, loo = ev[b][0][i, j], ev[b][1][i, j], ev[b][2][i, j]
        if not job.correlations:
            check(all(pd.isna(getattr(row, col)) for col in ("r", "r_low", "r_high", "year_r", "loo_min_r")),
                  f"{what}: evidence shown for SEDs as read")
            sim = y != 0 and similar_sed is not None and row.value <= similar_sed and y >= 2
            if similar_sed is None:
                check(pd.isna(row.similar), f"{what}: similar judged without --similar-sed")
            else:
                check(row.similar == int(sim), f"{what}: similar {row.similar}, want {int(sim)}")
        else:
            near(value(row.r), r, what + " r")
            low, high = interval(r, n, c) if y else (math.nan, math.nan)
            near(value(row.r_low), low, what + " r_low")
            near(value(row.r_high), high, what + " r_high")
            near(value(row.year_r), year_r if y else math.nan, what + " year_r")
            near(value(row.loo_min_r), loo if y else math.nan, what + " loo_min_r")
            sim = y != 0 and similar_r(low, y, loo, cum[b])
            if not near_threshold(low, loo):
                check(row.similar == int(sim), f"{what}: similar {row.similar}, want {int(sim)}")
            else:
                sim = bool(row.similar)
        if sim:
            want_similar.append((b + 1, i, j))
    got = list(zip(similar_rows["block"], similar_rows["loc1"], similar_rows["loc2"]))
    check(got == want_similar, f"{name}: similar.csv holds {len(got)} pairs, {len(want_similar)} are similar")
    return want_similar


def check_groups(name, job, ev, locs, similar_sed):
    scipy_blocks = 0
    for b in range(job.B):
        lb = locs[locs["block"] == b + 1]
        S = [int(l) for l in lb.loc[lb["status"] == "retained", "loc"]]
        got = {int(l): int(g) for l, g in zip(lb["loc"], lb["group"]) if not pd.isna(g)}
        if not job.correlations:
            # SEDs as read: on the SED up to --similar-sed, or none.
            sed = np.where(job.k[b] != 0, job.r_of(job.s[b], job.e[b], job.z[b]), np.nan)
            want = groups_of(sed, S, similar_sed) if S and similar_sed is not None else {}
            check(got == want, f"{name} block {b + 1}: groups {sorted(got.items())[:8]}, want {sorted(want.items())[:8]}")
            continue
        want = groups_of(1.0 - ev[b][0], S, 1 - T) if S else {}
        check(got == want, f"{name} block {b + 1}: groups {sorted(got.items())[:8]}, want {sorted(want.items())[:8]}")
        sub = ev[b][0][np.ix_(S, S)] if S else np.zeros((0, 0))
        if len(S) > 1 and not np.isnan(sub).any():
            d = 1.0 - sub
            np.fill_diagonal(d, 0.0)
            found = fcluster(linkage(squareform(d, checks=False), "average"), 1 - T, "distance")
            size = {g: list(found).count(g) for g in found}
            first = {}
            scipy = {s: first.setdefault(g, len(first) + 1) for s, g in zip(S, found) if size[g] > 1}
            check(got == scipy, f"{name} block {b + 1}: groups differ from SciPy's fcluster")
            scipy_blocks += 1
    return scipy_blocks


def check_cover_rows(name, job, ev, rows, want, steps):
    """Rows of the drop order or a kept set against (site, nearest, coverage,
    smallest cover, sites kept)."""
    b = job.B - 1
    R, loo = ev[b][0], ev[b][2]
    check(len(rows) == len(want), f"{name}: {len(rows)} rows, want {len(want)}")
    for k, (row, (site, near_site, coverage, smallest, kept)) in enumerate(zip(rows.itertuples(index=False), want), 1):
        what = f"{name} row {k}"
        if steps:
            check(row.step == k, f"{what}: step {row.step}")
        check(row.loc == site, f"{what}: site {row.loc}, want {site}")
        check((0 if pd.isna(row.nearest) else int(row.nearest)) == (near_site or 0),
              f"{what}: nearest {row.nearest}, want {near_site}")
        near(row.coverage, coverage, what + " coverage")
        near(row.smallest_cover, smallest, what + " smallest cover")
        check(row.sites_kept == kept, f"{what}: sites_kept {row.sites_kept}, want {kept}")
        if near_site is None:
            continue
        n, c, y = int(job.e[b][site, near_site]), int(job.z[b][site, near_site]), int(job.k[b][site, near_site])
        near(value(row.r), R[site, near_site], what + " r")
        low, high = interval(R[site, near_site], n, c)
        near(value(row.r_low), low, what + " r_low")
        near(value(row.r_high), high, what + " r_high")
        check((row.n_genotypes, row.n_years) == (n, y), f"{what}: n, y")
        if not near_threshold(low, loo[site, near_site]):
            sim = similar_r(low, y, loo[site, near_site], job.cumulative()[b])
            check(row.similar == int(sim), f"{what}: similar {row.similar}, want {int(sim)}")


def check_job(name, folder, base, keep=None, similar_sed=None):
    """The tables of a job run already, against its PRX file."""
    job = Job(os.path.join(folder, base + ".PRX"))
    ev = job.evidence()
    path = lambda t: os.path.join(folder, f"{base}.{t}.csv")
    pairs, locs = read_table(path("pairs")), read_table(path("locations"))
    similar_rows, drops = read_table(path("similar")), read_table(path("drop-order"))
    similar = check_pairs(name, job, ev, pairs, similar_rows, similar_sed)
    scipy_blocks = check_groups(name, job, ev, locs, similar_sed)
    last = locs[locs["block"] == job.B]
    S = [int(l) for l in last.loc[last["status"] == "retained", "loc"]]
    g_com = {int(l): int(g) for l, g in zip(last["loc"], last["g_com"])}
    steps = []
    if job.correlations:
        steps = drop_order(ev[-1][0], S, g_com)
        check_cover_rows(name + " drop order", job, ev, drops, steps, True)
    else:
        check(len(drops) == 0, f"{name}: a drop order for SEDs as read")
    if keep is not None:
        rows = read_table(path("keep"))
        K = set(keep) & set(S)
        want = []
        if job.correlations:
            cv = covers(ev[-1][0], S, K)
            want = [(s, nearest(ev[-1][0], s, K), cv.mean(), cv.min(), len(K)) for s in S if s not in K]
        check_cover_rows(name + " keep", job, ev, rows, want, False)
    empty = sum(1 for a in S for b in S if a < b and job.k[-1][a, b] == 0)
    print(f"{name}: {len(pairs)} pairs ({len(similar)} similar), {job.B} blocks, cumulative {job.cumulative()}, "
          f"last block {len(S)} retained with {empty} empty cells, {len(steps)} drop steps, "
          f"groups checked against SciPy in {scipy_blocks} blocks")
    return job, ev, pairs, drops, S


def run(prox, folder, job, *options):
    done = subprocess.run([prox, "-q", *options, job], cwd=folder, capture_output=True)
    return done.returncode, done.stderr.decode(errors="replace")


# ---------------------------------------------------------------------------
# Generated jobs with planted sites.

TWINS = [(3, 4), (11, 17), (22, 23)]
ONE_YEAR = [8, 31]


def tested(l, t):
    for a, b in TWINS:
        if l == b:
            l = a
    if l in ONE_YEAR:
        return t == 2
    joins = 2 if l % 9 == 0 else 0
    leaves = 2 if l % 7 == 6 else 1000
    return joins <= t < leaves


def year_r_of(i, j, rnd):
    for a, b in TWINS:
        if {i, j} == {a, b}:
            return 0.97 + rnd.uniform(-0.01, 0.01)
    for a, b in TWINS:
        i, j = (a if i == b else i), (a if j == b else j)
    if i == j:
        return 0.97
    if i % 5 == 0 and j % 5 == 0:
        return 0.75 + rnd.uniform(-0.1, 0.1)
    return (0.6 if i % 5 == j % 5 else 0.3) + rnd.uniform(-0.1, 0.1)


def write_generated(folder, base, kind, seed, L=40, years=4):
    """A PRX and NAQ file of L sites over `years` cumulative years. `kind`:
    "WZ" weighted z values turned back (correlations), "RZ" the same
    converted to SEDs, "UN" unweighted correlations averaged as they are,
    "break" WZ with a block whose year comparisons fall, "sed" SEDs as read."""
    rnd = random.Random(seed)
    letters = {"WZ": "W C C Z", "RZ": "W R C Z", "UN": "U C C N", "break": "W C C Z", "sed": "U S C N"}[kind]
    S = np.zeros((L + 1, L + 1))
    E, Z, K = (np.zeros((L + 1, L + 1), dtype=int) for _ in range(3))
    blocks = []
    for t in range(years):
        for i in range(1, L + 1):
            for j in range(1, i + 1):
                if not (tested(i, t) and tested(j, t)):
                    continue
                strong = j == i - 1 and i in ONE_YEAR
                planted = strong or any({i, j} == {a, b} for a, b in TWINS)
                if i != j and not planted and rnd.random() < 1 / 6:
                    continue
                g = 400 if strong else rnd.randint(20, 60)
                c = 1 if strong else rnd.randint(1, 3)
                r = 0.95 if strong else max(-0.99, min(0.99, year_r_of(i, j, rnd)))
                if kind == "sed":
                    v = 0.0 if i == j else 2 - 2 * r
                    S[i, j] += c * v
                elif kind == "UN":
                    S[i, j] += c * r
                else:
                    S[i, j] += g * math.atanh(r)
                E[i, j] += g
                Z[i, j] += c
                K[i, j] += 1
        blocks.append((S.copy(), E.copy(), Z.copy(), K.copy()))
    if kind == "break":
        blocks[2][3][5, 1] = max(blocks[1][3][5, 1] - 1, 0)
    lines = [f"{years} {L} 50 1 {years}", "     " + "     ".join(letters.split())]
    for t, (s, e, z, k) in enumerate(blocks, 1):
        lines.append(str(t))
        for i in range(1, L + 1):
            lines.append(" ".join(repr(float(s[i, j])) for j in range(1, i + 1)))
        for m in (e, z, k):
            for i in range(1, L + 1):
                marginal = sum(int(m[i, j]) if j <= i else int(m[j, i]) for j in range(1, L + 1) if j != i)
                lines.append(" ".join([str(marginal)] + [str(int(m[i, j])) for j in range(1, i + 1)]))
    with open(os.path.join(folder, base + ".PRX"), "w") as f:
        f.write("\n".join(lines) + "\n")
    names = [f"S{l:02d}" for l in range(1, L + 1)]
    names[4] = "=5+5"  # a name a spreadsheet would run
    naq = [f"Planted sites {kind}", f"{years} {L} 50"] + [str(2000 + t) for t in range(years)] + names
    naq += [f"G{g}" for g in range(1, 51)]
    with open(os.path.join(folder, base + ".NAQ"), "w") as f:
        f.write("\n".join(naq) + "\n")


def check_planted(name, job, ev, pairs, drops, S, locs_path):
    b = job.B
    last = pairs[pairs["block"] == b]
    flagged = {(a, c) for a, c, s in zip(last["loc1"], last["loc2"], last["similar"]) if s == 1}
    locs = read_table(locs_path)
    lb = locs[locs["block"] == b]
    group = {int(l): g for l, g in zip(lb["loc"], lb["group"])}
    for a, c in TWINS:
        check((a, c) in flagged, f"{name}: twins {a} and {c} not similar")
        check(not pd.isna(group.get(a)) and group.get(a) == group.get(c), f"{name}: twins {a} and {c} not one group")
    first = set(drops["loc"][: len(TWINS)])
    for a, c in TWINS:
        check(len(first & {a, c}) == 1, f"{name}: twins {a}, {c} are not among the first dropped: {list(drops['loc'][:5])}")
    for l in ONE_YEAR:
        lone = pairs[(pairs["loc1"] == l) | (pairs["loc2"] == l)]
        check((lone["similar"] == 0).all(), f"{name}: one-year site {l} similar")
        strong = pairs[(pairs["block"] == 3) & (pairs["loc1"] == l - 1) & (pairs["loc2"] == l)]
        check(len(strong) == 1 and strong["r_low"].iloc[0] >= T,
              f"{name}: one-year site {l}: its interval does not test the rule on years")
    names = dict(zip(lb["loc"], lb["loc_name"]))
    check(names.get(5) == "'=5+5", f"{name}: the name =5+5 shows as {names.get(5)!r}")


# ---------------------------------------------------------------------------

def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    prox, examples, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # The example, with a proposed network of three sites.
    for f in ("trial.PRX", "trial.NAQ", "network.PRX", "network.NAQ"):
        shutil.copy(os.path.join(examples, f), work)
    with open(os.path.join(work, "kept.txt"), "w") as f:
        f.write("Wagga\n3\n4\n")
    status, err = run(prox, work, "trial", "--tables", "--keep", "kept.txt")
    check(status == 0, f"trial: exit {status}: {err}")
    check_job("example", work, "trial", keep=[1, 3, 4])

    # The network, with every third retained site of its last block kept.
    status, err = run(prox, work, "network", "--tables")
    check(status == 0, f"network: exit {status}: {err}")
    _, _, _, _, S = check_job("network", work, "network")
    with open(os.path.join(work, "kept.txt"), "w") as f:
        f.write("".join(f"{s}\n" for s in S[::3]))
    status, err = run(prox, work, "network", "--tables", "--keep", "kept.txt")
    check(status == 0, f"network with --keep: exit {status}: {err}")
    check_job("network", work, "network", keep=S[::3])

    # The California table, prepared and screened.
    done = subprocess.run([prox, "prepare", os.path.join(examples, "california-wheat.csv"), "wheat"], cwd=work,
                          capture_output=True)
    check(done.returncode == 0, f"prepare: {done.stderr.decode(errors='replace')}")
    with open(os.path.join(work, "kept-wheat.txt"), "w") as f:
        f.write("1\n2\n5\n")
    status, err = run(prox, work, "wheat", "--tables", "--keep", "kept-wheat.txt")
    check(status == 0, f"wheat: exit {status}: {err}")
    check_job("california", work, "wheat", keep=[1, 2, 5])

    # Generated jobs with planted sites.
    for kind, seed in (("WZ", 1), ("RZ", 2), ("UN", 3), ("break", 4)):
        base = f"planted-{kind}"
        write_generated(work, base, kind, seed)
        status, err = run(prox, work, base, "--tables")
        check(status == 0, f"{base}: exit {status}: {err}")
        # Once, for the job whose blocks stop being cumulative (besides the
        # warnings of the screening about empty cells left).
        said = err.count("the blocks are not cumulative from here on")
        check(said == (1 if kind == "break" else 0), f"{base}: {said} warnings about blocks not cumulative: {err}")
        if kind == "break":
            check("warning: year 3 (2002), block 3: the year comparisons (KII) of cell (5,1)" in err,
                  f"{base}: the warning does not name the block and the cell: {err}")
        job, ev, pairs, drops, S = check_job(base, work, base)
        check_planted(base, job, ev, pairs, drops, S, os.path.join(work, base + ".locations.csv"))
        if kind == "break":
            # The report opens with the job's warnings, this one among them.
            status, err = run(prox, work, base, "--report")
            with open(os.path.join(work, base + ".html"), encoding="utf-8") as f:
                page = f.read()
            check(status == 0 and "(5,1), between locations 5 &quot;=5+5&quot; and 1 &quot;S01&quot;, are 0 where the "
                  "block before had 1: the blocks are not cumulative from here on" in page,
                  f"{base}: the report does not show the warning")
            later = pairs[pairs["block"] >= 3]
            check(later["year_r"].isna().all() and later["loo_min_r"].isna().all(),
                  f"{base}: year's values shown after the blocks stopped being cumulative")
    write_generated(work, "planted-sed", "sed", 5)
    for threshold in (None, "0.5"):
        options = ["--tables"] + (["--similar-sed", threshold] if threshold else [])
        status, err = run(prox, work, "planted-sed", *options)
        check(status == 0, f"planted-sed: exit {status}: {err}")
        check_job(f"planted-sed {threshold}", work, "planted-sed", similar_sed=float(threshold) if threshold else None)

    if FAILURES:
        print(f"{len(FAILURES)} failures")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
