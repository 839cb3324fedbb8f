#!/usr/bin/env python3
"""Writes a large hybridization results file in both forms, with its probe
file and target list, for timing the results parser.

Usage: make_results.py OUT_DIR [SITE_LINES] [PROBES]

Probes are 20 to 25 nt; every site line holds 1 to 5 sites whose sequences
are the probe's reverse complement with 0 to 3 substitutions, so the parser
finds real mismatch counts. The random generator is seeded: the files are
the same on every run.
"""
import os
import random
import sys

PROBES = 1000  # default; the many-probe shape passes 100000
LINES_PER_TARGET_FRACTION = 0.8  # share of probes with a site line in a target
COMPLEMENT = str.maketrans("ACGT", "TGCA")


def reverse_complement(seq):
    return seq.translate(COMPLEMENT)[::-1]


def mutate(rng, seq, count):
    bases = list(seq)
    for i in rng.sample(range(len(bases)), count):
        bases[i] = rng.choice([b for b in "ACGT" if b != bases[i]])
    return "".join(bases)


def box_header(targets, probes, probe_file):
    frame = "#" * 63
    lines = [frame,
             "# Quintrel suite 1.0 2016".ljust(62) + "#",
             "# KEF version 3.5a  (KEF 3.5a)".ljust(62) + "#",
             "# Benchmark data for the results parser".ljust(62) + "#",
             frame,
             "# Number of sequences = %d" % targets,
             "# Number of probes = %d" % probes,
             "# Probe file = %s" % probe_file,
             "# Number of mismatches = 3",
             "# Free energy cutoff (kcal/mol) = -5.000",
             "# Strand = both",
             "# Mismatches = only results with 3 mismatches or less",
             "# Displayed sites per probe =  All"]
    return "\n".join(lines) + "\n"


def main():
    out_dir = sys.argv[1]
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    global PROBES
    PROBES = int(sys.argv[3]) if len(sys.argv) > 3 else PROBES
    rng = random.Random(20161)
    os.makedirs(out_dir, exist_ok=True)
    probes = ["".join(rng.choice("ACGT") for _ in range(rng.randint(20, 25)))
              for _ in range(PROBES)]
    # A few site variants per probe keep the generator quick.
    variants = [[mutate(rng, reverse_complement(p), rng.randint(0, 3)) for _ in range(8)]
                for p in probes]
    targets = max(1, round(wanted / (PROBES * LINES_PER_TARGET_FRACTION)))
    paths = ["genomes/target_%05d.fasta" % t for t in range(targets)]
    with open(os.path.join(out_dir, "probes.txt"), "w") as f:
        f.write("\n".join(probes) + "\n")
    with open(os.path.join(out_dir, "targets.txt"), "w") as f:
        f.write("\n".join(paths) + "\n")

    compressed = open(os.path.join(out_dir, "kef-compressed.txt"), "w")
    detailed = open(os.path.join(out_dir, "kef-detailed.txt"), "w")
    compressed.write(box_header(targets, PROBES, "probes.txt"))
    detailed.write("%d\n%d\nprobes.txt\n" % (targets, PROBES))
    written = 0
    for t, path in enumerate(paths):
        block = ">target_%05d synthetic genome\n%d\n%s\n" % (t, rng.randint(10**5, 10**7), path)
        c_lines, d_lines = [block], [block]
        for p, probe in enumerate(probes):
            if written >= wanted or rng.random() >= LINES_PER_TARGET_FRACTION:
                continue
            written += 1
            n = rng.randint(1, 5)
            sites = [("%d%s" % (rng.randint(1, 10**7), rng.choice("dc")),
                      rng.choice(variants[p]), "%5.2f" % -rng.uniform(5, 30)) for _ in range(n)]
            c_lines.append("%d\\%d\\%s\\" % (n, p, probe)
                           + "".join("%s\\%s\\%s\\" % s for s in sites) + "\n")
            d_lines.append("%d\\" % n
                           + "".join("%d\\%s\\%s\\%s\\%s\\" % ((p, probe) + s) for s in sites)
                           + "\n")
        compressed.write("".join(c_lines))
        detailed.write("".join(d_lines))
    compressed.close()
    detailed.close()
    print("%d site lines, %d targets, %d probes" % (written, targets, PROBES))


if __name__ == "__main__":
    main()
