#!/usr/bin/env bash
# The example pipeline: kef searches the probes of probes.txt in three real
# target sequences (phage lambda, the fin whale mitochondrion and a lower-case
# pax6 cDNA), then sorvel reads kef's results file, prints the summary report
# and writes the global table and its heatmap. kef-compressed.txt and kef-detailed.txt in this
# folder are kef's output for these inputs, in the two forms of the file.
# Usage: run-demo.sh BIN_DIR
set -euo pipefail
bin="$(cd "${1:?usage: run-demo.sh BIN_DIR}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(dirname "$bin")/demo"
mkdir -p "$out"
cd "$here"

results="$out/kef-compressed.txt"
table="$out/global.csv"
plot="$out/heatmap.svg"
echo "=== kef: the probes of probes.txt in the targets of targets.txt ==="
"$bin/kef" -TARGETLIST targets.txt -PROBEFILE probes.txt -RESULTSFILE "$results"
echo
echo "=== sorvel: report on $results ==="
"$bin/sorvel" -KEFDATAFILE "$results" -PROBEFILE probes.txt -TARGETLIST targets.txt \
    -GLOBALFILE "$table" -SITESGLOBAL sites -PLOTFILE "$plot"
echo
echo "Global table (sites per probe and target) written to $table:"
cat "$table"
echo
echo "Heatmap of the table (fewest mismatches, sites per cell) written to $plot"
echo

# The detailed form of the results file must give the same table.
"$bin/kef" -TARGETLIST targets.txt -PROBEFILE probes.txt -RESULTSFILE "$out/kef-detailed.txt" \
    -FORMAT DETAILED >/dev/null
"$bin/sorvel" -KEFDATAFILE "$out/kef-detailed.txt" -PROBEFILE probes.txt -TARGETLIST targets.txt \
    -GLOBALFILE "$out/global-detailed.csv" -SITESGLOBAL sites >/dev/null
if cmp -s "$table" "$out/global-detailed.csv"; then
    echo "The detailed form of the results file ($out/kef-detailed.txt) gives the same table."
else
    echo "The two forms of the results file gave different tables." >&2
    exit 1
fi
