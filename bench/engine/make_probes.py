#!/usr/bin/env python3
"""Benchmark probes: random windows of a genome (either strand) with a few
random substitutions, seeded, written one per line and as FASTA."""
import random
import sys

COMPLEMENT = str.maketrans("ACGT", "TGCA")


def read_fasta(path):
    with open(path) as f:
        f.readline()
        return "".join(line.strip() for line in f).upper()


def draw(genome, rng, length, max_subs):
    while True:
        start = rng.randrange(0, len(genome) - length + 1)
        window = genome[start:start + length]
        if set(window) <= set("ACGT"):
            break
    if rng.random() < 0.5:
        window = window.translate(COMPLEMENT)[::-1]
    probe = list(window)
    for _ in range(rng.randint(0, max_subs)):
        i = rng.randrange(length)
        probe[i] = rng.choice([b for b in "ACGT" if b != probe[i]])
    return "".join(probe)


def main():
    genome_path, length, count, max_subs, seed, out_txt, out_fa = sys.argv[1:8]
    genome = read_fasta(genome_path)
    rng = random.Random(int(seed))
    probes = [draw(genome, rng, int(length), int(max_subs)) for _ in range(int(count))]
    with open(out_txt, "w") as f:
        f.writelines(p + "\n" for p in probes)
    with open(out_fa, "w") as f:
        f.writelines(">p%d\n%s\n" % (i, p) for i, p in enumerate(probes))


if __name__ == "__main__":
    main()
