#!/usr/bin/python3
"""Coverage of a probe set per group of targets, with quintrel.

For every probe and every group of targets: the share of the group's targets
in which the probe has at least one site with at most M mismatches. Printed
as a table; drawn as a heatmap (probes x groups) when matplotlib is installed.

    PYTHONPATH=build/python docs/coverage_per_group.py [PROBES] [GROUPS.tsv] [-m M] [-o PNG]
    PYTHONPATH=build/python docs/coverage_per_group.py PROBES --database DB.fa \
        [--taxonomy MAP.tsv] [--rank R] [-m M] [-o PNG]

PROBES: a probe file (plain list or FASTA; default examples/probes.txt).
GROUPS.tsv: one target per line, its path and its group separated by a tab;
relative paths open from the file's folder (default: the three example
targets, each a group of its own).
--database: every record of a FASTA file a target, grouped by its lineage at
rank R (default 1: the domains) as kef's coverage table gives it
(quintrel.coverage), from the headers or from a taxonomy map.
"""
import argparse
import os
import sys

import quintrel

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")
EXAMPLE_GROUPS = {"targets/lambda_phage.fa": "phage",
                  "targets/fin_whale_mito.fa": "mitochondrion",
                  "targets/pax6_cdna.fa": "cDNA"}


def read_groups(path):
    if path is None:
        return {os.path.join(EXAMPLES, t): g for t, g in EXAMPLE_GROUPS.items()}
    groups = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 2:
                sys.exit(f"{path}:{number}: expected a path, a tab and a group")
            groups[os.path.join(os.path.dirname(path), fields[0])] = fields[1]
    return groups


def probe_labels(path):
    """The probes' labels in file order: FASTA names, or the sequences."""
    with open(path) as f:
        lines = [line.strip() for line in f]
    if any(line.startswith(">") for line in lines[:1] if line):
        return [line[1:].split()[0] for line in lines if line.startswith(">")]
    return lines


def coverage(sites, groups, probes):
    """{probe index: {group: share of the group's targets hit}}"""
    rows = sites.to_dict("records") if hasattr(sites, "to_dict") else sites
    hit = {(row["probe_index"], row["target_file"]) for row in rows}
    members = {}
    for target, group in groups.items():
        members.setdefault(group, []).append(target)
    return {p: {g: sum((p, t) in hit for t in ts) / len(ts) for g, ts in members.items()}
            for p in range(len(probes))}


def database_coverage(args, probes):
    """{probe index: {group: share}} of the groups of rank R in kef's coverage table."""
    table = quintrel.coverage(args.probes, args.database, taxonomy=args.taxonomy,
                              mismatches=args.mismatches)
    rows = table.to_dict("records") if hasattr(table, "to_dict") else table
    shares = {p: {} for p in range(len(probes))}
    for row in rows:
        if row["rank"] == args.rank:
            shares[row["probe_index"]][row["group"]] = row["coverage"]
    return shares


def draw(shares, probes, picture):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no picture")
        return
    groups = sorted({g for row in shares.values() for g in row})
    values = [[shares[p].get(g, 0.0) for g in groups] for p in range(len(probes))]
    fig, ax = plt.subplots(figsize=(2 + len(groups), 1 + 0.3 * len(probes)))
    image = ax.imshow(values, vmin=0, vmax=1, cmap="viridis", aspect="auto")
    ax.set_xticks(range(len(groups)), groups, rotation=45, ha="right")
    ax.set_yticks(range(len(probes)), probes)
    fig.colorbar(image, label="share of the group's targets with a site")
    fig.tight_layout()
    fig.savefig(picture, dpi=150)
    print(f"picture: {picture}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("probes", nargs="?", default=os.path.join(EXAMPLES, "probes.txt"))
    parser.add_argument("groups", nargs="?")
    parser.add_argument("-m", "--mismatches", type=int, default=2)
    parser.add_argument("-o", "--picture", default="coverage_per_group.png")
    parser.add_argument("--database")
    parser.add_argument("--taxonomy")
    parser.add_argument("--rank", type=int, default=1)
    args = parser.parse_args()
    probes = probe_labels(args.probes)
    if args.database:
        shares = database_coverage(args, probes)
        names = sorted({g for groups in shares.values() for g in groups})
    else:
        groups = read_groups(args.groups)
        sites = quintrel.search(args.probes, list(groups), mismatches=args.mismatches)
        shares = coverage(sites, groups, probes)
        names = list(dict.fromkeys(groups.values()))
    if not names:
        sys.exit("no group to show")
    width = max(len(p) for p in probes)
    print(f"{'probe':<{width}}  " + "  ".join(f"{g:>13}" for g in names))
    for p, label in enumerate(probes):
        print(f"{label:<{width}}  " + "  ".join(f"{shares[p].get(g, 0.0):>12.0%} " for g in names))
    draw(shares, probes, args.picture)


if __name__ == "__main__":
    main()
