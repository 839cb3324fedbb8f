#!/usr/bin/env bash
# Agreement of kef's sites table with `seqkit locate -m m` on a bacterial
# genome read straight from its .fa.gz: both give 1-based, inclusive,
# forward-strand coordinates and a strand, so every site is one row
# (record, probe name, strand, start, end) on either side. kef runs with a
# free-energy cutoff that keeps every site, so both sides should list every
# placement with at most m mismatches. Only probes of A, C, G and T are
# compared: seqkit counts a probe's IUPAC letter as a mismatch whenever
# m > 0, kef pairs it with every base it stands for (compare-fuzznuc.sh
# compares those).
# Usage: bench/engine/compare-seqkit.sh [bin folder, default build/bin] [m, default 2]
# Genome: $QUINTREL_GENOME, else the E. coli 536 genome (NC_008253) that
# Debian's bowtie-examples package installs. Probes: the named rRNA probes of
# examples/rrna_probes.fa made of A, C, G, T. Nothing outside the repository and Debian's
# packages is read.
# Exit status 0 when every row agrees.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
m="${2:-2}"
[ -x "$bin/kef" ] || { echo "kef not found in $bin: build first (make build)"; exit 1; }
command -v seqkit >/dev/null || { echo "seqkit not found: apt-get install seqkit"; exit 1; }

genome="${QUINTREL_GENOME:-/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz}"
[ -f "$genome" ] || { echo "genome $genome not found: set QUINTREL_GENOME or apt-get install bowtie-examples"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Names up to the first blank, as both tools take them; probes of A, C, G, T only.
awk '/^>/ { name = $1; next } /^[ACGT]+$/ { print name; print }' "$root/examples/rrna_probes.fa" >"$work/probes.fa"
echo "$genome" >"$work/targets.txt"
echo "genome: $genome; $(grep -c '>' "$work/probes.fa") named probes; at most $m mismatches"

"$bin/kef" -TARGETLIST "$work/targets.txt" -PROBEFILE "$work/probes.fa" \
    -RESULTSFILE "$work/run.kef" -SITESFILE "$work/sites.tsv" \
    -MISMATCHES "$m" -GCUTOFF 1000 >/dev/null
seqkit locate -j 1 -m "$m" -f "$work/probes.fa" "$genome" >"$work/seqkit.tsv"

# record, probe name, strand, start, end
awk -F'\t' 'NR > 1 { print $2 "\t" $4 "\t" $6 "\t" $7 "\t" $8 }' "$work/sites.tsv" |
    sort -u >"$work/kef.rows"
awk -F'\t' 'NR > 1 { split($1, id, " "); print id[1] "\t" $2 "\t" $4 "\t" $5 "\t" $6 }' \
    "$work/seqkit.tsv" | sort -u >"$work/seqkit.rows"

kef_rows=$(($(wc -l <"$work/sites.tsv") - 1))
seqkit_rows=$(($(wc -l <"$work/seqkit.tsv") - 1))
agree=$(comm -12 "$work/kef.rows" "$work/seqkit.rows" | wc -l)
kef_only=$(comm -23 "$work/kef.rows" "$work/seqkit.rows" | wc -l)
seqkit_only=$(comm -13 "$work/kef.rows" "$work/seqkit.rows" | wc -l)
echo "kef sites table rows:  $kef_rows"
echo "seqkit locate rows:    $seqkit_rows"
echo "rows that agree:       $agree"
echo "only in kef:           $kef_only"
echo "only in seqkit:        $seqkit_only"
if [ "$kef_only" -ne 0 ] || [ "$seqkit_only" -ne 0 ] || [ "$agree" -ne "$kef_rows" ]; then
    comm -3 "$work/kef.rows" "$work/seqkit.rows" | head -20
    exit 1
fi
echo "every row agrees"
