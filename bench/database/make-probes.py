#!/usr/bin/env python3
"""Probes for the database benchmark.

rrna8: eight published rRNA probes (EUB338, its complement NON338 and six
group probes), at m = 1. random1000: 1,000 probes of 20 nt cut at random
places of random records of the database (a fixed seed), at m = 2: probes as a
design tool proposes them, many in conserved stretches that bind thousands of
records.
Usage: make-probes.py rrna8 > probes.fa
       make-probes.py random1000 db.fa > probes.fa
"""
import random
import sys

RRNA8 = [
    ("EUB338", "GCTGCCTCCCGTAGGAGT"),
    ("ARCH915", "GTGCTCCCCCGCCAATTCCT"),
    ("NON338", "ACTCCTACGGGAGGCAGC"),
    ("UNIV1390", "GACGGGCGGTGTGTACAA"),
    ("ALF968", "GGTAAGGTTCTGCGCGTT"),
    ("GAM42a", "GCCTTCCCACATCGTTT"),
    ("BET42a", "GCCTTCCCACTTCGTTT"),
    ("EUK516", "ACCAGACTTGCCCTCC"),
]


def records(path, limit):
    bases = []
    with open(path) as f:
        for line in f:
            if line.startswith(">"):
                if bases:
                    yield "".join(bases)
                    bases = []
                    limit -= 1
                    if limit == 0:
                        return
            else:
                bases.append(line.strip().upper())
    if bases:
        yield "".join(bases)


def main():
    if sys.argv[1] == "rrna8":
        for name, probe in RRNA8:
            print(">%s\n%s" % (name, probe))
        return
    rng = random.Random(1)
    pool = [r for r in records(sys.argv[2], 20000) if len(r) >= 100]
    made = 0
    while made < 1000:
        record = rng.choice(pool)
        start = rng.randrange(0, len(record) - 20)
        probe = record[start:start + 20]
        if set(probe) <= set("ACGT"):
            print(">p%d\n%s" % (made, probe))
            made += 1


main()
