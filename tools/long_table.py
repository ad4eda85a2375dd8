#!/usr/bin/python3
"""Writes a long table of trial results, the input of proxscreen prepare.

One row per plot mean: year, location, genotype, yield. Each location has
its own level each year, each genotype its own effect, each genotype and
location an interaction that holds over the years, and each plot its own
noise; a share of the cells (genotype, location, year) is left out.

  long_table.py --locations 1000 --years 5 --genotypes 200 --missing 0.333 \
                --seed 1 --out table.csv
"""

import argparse

import numpy as np


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--locations", type=int, default=1000)
    p.add_argument("--years", type=int, default=5)
    p.add_argument("--genotypes", type=int, default=200)
    p.add_argument("--missing", type=float, default=1 / 3, help="share of the cells left out")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    rng = np.random.default_rng(a.seed)
    genotype = rng.normal(0, 2, a.genotypes)
    interaction = rng.normal(0, 1, (a.locations, a.genotypes))
    with open(a.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("year,location,genotype,yield\n")
        for y in range(a.years):
            kept = rng.random((a.locations, a.genotypes)) >= a.missing
            level = rng.normal(50, 10, a.locations)
            plots = level[:, None] + genotype[None, :] + interaction + rng.normal(0, 1, (a.locations, a.genotypes))
            for l in range(a.locations):
                cells = np.nonzero(kept[l])[0]
                f.writelines(f"{2001 + y},L{l + 1},G{g + 1},{plots[l, g]:.4f}\n" for g in cells)


if __name__ == "__main__":
    main()
