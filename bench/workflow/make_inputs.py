#!/usr/bin/env python3
"""Inputs of the workflow benchmark: a genome cut into N consecutive pieces,
each its own FASTA file listed in targets.txt, and P probes drawn (seeded)
from random windows of either strand with up to two substitutions.
Usage: make_inputs.py GENOME(.gz) OUT_DIR PIECES PROBES"""
import gzip
import os
import random
import sys

COMPLEMENT = str.maketrans("ACGT", "TGCA")


def read_genome(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        seq = []
        for line in f:
            if line.startswith(">"):
                if seq:  # the chromosome only: the first record
                    break
                continue
            seq.append(line.strip())
    return "".join(seq).upper()


def main():
    genome_path, out, pieces, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    genome = read_genome(genome_path)
    os.makedirs(os.path.join(out, "pieces"), exist_ok=True)
    size = -(-len(genome) // pieces)
    with open(os.path.join(out, "targets.txt"), "w") as listing:
        for i in range(pieces):
            name = f"pieces/piece-{i + 1:04d}.fa"
            part = genome[i * size:(i + 1) * size]
            with open(os.path.join(out, name), "w") as f:
                f.write(f">piece {i + 1} of {pieces}\n")
                for j in range(0, len(part), 70):
                    f.write(part[j:j + 70] + "\n")
            listing.write(name + "\n")
    rng = random.Random(11)
    with open(os.path.join(out, "probes.txt"), "w") as f:
        for _ in range(count):
            length = rng.randint(18, 25)
            while True:
                start = rng.randrange(0, len(genome) - length + 1)
                window = genome[start:start + length]
                if set(window) <= set("ACGT"):
                    break
            if rng.random() < 0.5:
                window = window.translate(COMPLEMENT)[::-1]
            probe = list(window)
            for _ in range(rng.randint(0, 2)):
                k = rng.randrange(length)
                probe[k] = rng.choice([b for b in "ACGT" if b != probe[k]])
            f.write("".join(probe) + "\n")


if __name__ == "__main__":
    main()
