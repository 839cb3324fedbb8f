#!/usr/bin/env bash
# Size and cost of sorvel's heatmap on a table of 2,000 probes x 200 targets
# in which every probe has sites in every target (every cell coloured and
# numbered: the largest picture such a table gives). Reports the SVG's size,
# sorvel's time with and without -PLOTFILE in the same run, and checks that
# xmllint and rsvg-convert read the picture.
# Usage: bench/sorvel/heatmap-size.sh [BIN_DIR] [PROBES] [TARGETS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
probes="${2:-2000}"
targets="${3:-200}"
out="$root/bench/out/heatmap"
mkdir -p "$out"
cd "$out"

python3 - "$probes" "$targets" <<'PY'
import random, sys
probes, targets = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(2016)
comp = str.maketrans("ACGT", "TGCA")
seqs = ["".join(rng.choice("ACGT") for _ in range(22)) for _ in range(probes)]
def site(p, k):
    s = list(p.translate(comp)[::-1])
    for i in rng.sample(range(len(s)), k):
        s[i] = "A" if s[i] != "A" else "C"
    return "".join(s)
with open("probes.txt", "w") as f:
    f.write("\n".join(seqs) + "\n")
with open("targets.txt", "w") as f:
    f.write("".join("t/target_%04d.fa\n" % t for t in range(targets)))
with open("run.kef", "w") as f:
    frame = "#" * 63
    f.write("\n".join([frame, "# Quintrel suite 1.0 2016".ljust(62) + "#",
                       "# KEF version 3.5a  (KEF 3.5a)".ljust(62) + "#",
                       "# Heatmap size benchmark".ljust(62) + "#", frame,
                       "# Number of sequences = %d" % targets, "# Number of probes = %d" % probes,
                       "# Probe file = probes.txt", "# Number of mismatches = 3",
                       "# Free energy cutoff (kcal/mol) = 0.000", "# Strand = both",
                       "# Mismatches = only results with 3 mismatches or less",
                       "# Displayed sites per probe =  All"]) + "\n")
    for t in range(targets):
        f.write(">target_%04d some genome\n1000000\nt/target_%04d.fa\n" % (t, t))
        for i, p in enumerate(seqs):
            n = rng.choice([1, 2, 5, 12, 140])
            groups = "".join("%dd\\%s\\%5.2f\\" % (j + 1, site(p, rng.randint(0, 3)), -20.0)
                             for j in range(n))
            f.write("%d\\%d\\%s\\%s\n" % (n, i, p, groups))
PY

args=(-KEFDATAFILE run.kef -PROBEFILE probes.txt -TARGETLIST targets.txt -GLOBALFILE table.csv)
TIMEFORMAT='%R %U %S'
plain=$({ time "$bin/sorvel" "${args[@]}" >/dev/null; } 2>&1)
plot=$({ time "$bin/sorvel" "${args[@]}" -PLOTFILE heatmap.svg >/dev/null; } 2>&1)
bytes=$(stat -c %s heatmap.svg)
results=$(stat -c %s run.kef)
echo "table: $probes probes x $targets targets, results file $results bytes"
echo "heatmap.svg: $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1e6 }') MB)"
echo "sorvel wall/user/sys without -PLOTFILE: $plain"
echo "sorvel wall/user/sys with    -PLOTFILE: $plot"
awk -v a="$plain" -v b="$plot" 'BEGIN { split(a, x, " "); split(b, y, " ");
    printf "ratio with/without (cpu): %.2f\n", (y[2] + y[3]) / (x[2] + x[3]) }'
if command -v xmllint >/dev/null; then
    xmllint --noout --huge heatmap.svg && echo "xmllint: well-formed"
fi
if command -v rsvg-convert >/dev/null; then
    # A quarter of full size keeps the bitmap under cairo's limit of 32,767 pixels a side.
    t=$({ time rsvg-convert -z 0.25 -o heatmap.png heatmap.svg; } 2>&1)
    echo "rsvg-convert at zoom 0.25: $t (wall/user/sys), $(stat -c %s heatmap.png) bytes of PNG"
fi
